// Library files of documents and scraps: a 2-byte version (511), a 2-byte
// count (0-512), then the entries one after the other, each 0-10 strings with
// their NULs and one 0x1A. Entries are numbered from 1.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int kDocVersion = 511;
constexpr int kMaxDocs = 512;
constexpr int kDocStrings = 10;
// A string longer than the edit buffer takes is cut.
constexpr size_t kDocStringMax = 999;
constexpr char kDocEnd = 0x1A;

using doc_entry = std::vector<std::string>;

// What the store says to the user goes through `show` (a row-24 message
// waiting for a key unless replaced).
// `in_use` tells the last write_doc refused because another program kept the
// library's write lock for longer than a save waits.
struct doc_store_state {
    void (*show)(const char* text);
    bool in_use;
};
extern doc_store_state doc_store;

// The entry, or none when the file cannot be read, is not a library of this
// version, or has no entry of that number (a wrong version is shown).
std::optional<doc_entry> read_doc(const char* path, int number);
// Every entry a reader can get, in number order; none as for read_doc.
std::optional<std::vector<doc_entry>> read_docs(const char* path);
// Replaces entry `number` (1 to the count) or appends (any other number).
// The index of the entry written (from 0); -1 refused, the file unchanged;
// -2 when a new library cannot be created. The new file replaces the old
// one whole, so a failed or interrupted write leaves the old library; a lock
// beside the library (JONES.KOD: JONES.KO#) keeps two programs from changing
// it at once.
int write_doc(const char* path, const doc_entry& entry, int number);
// The entries a reader can get, 0 for a missing or foreign file.
int count_docs(const char* path);
// Moves everything from `from` to the end by `diff` bytes (towards the end
// when positive); the data grows or shrinks by as much.
void move_data(std::string& data, size_t from, long diff);

// What rewrite_library did.
enum class doc_rewrite {
    done,          // the new library replaced the old one
    deleted,       // no entry was kept: the library is gone
    missing,       // no library there (or an empty file)
    unreadable,    // it cannot be opened or read
    short_header,  // too short for its header
    bad_version,   // not version 511
    damaged,       // its entries do not match its count
    in_use,        // another program kept the write lock
    failed,        // the new library could not be written; the old one stays
};
// Rebuilds a library whole under the write lock write_doc takes. `order` is
// given the bytes of every counted entry (its strings with their NULs and
// the closing 0x1A) and returns the indices (from 0) of the entries to keep,
// in their new order. The new library replaces the old one by rename, with
// what followed the counted entries kept after them; when nothing is kept,
// the library is deleted. On any failure the old library is left as it was.
using doc_order = std::function<std::vector<size_t>(const std::vector<std::string_view>&)>;
doc_rewrite rewrite_library(const char* path, const doc_order& order);
// A library's bytes read as read_docs reads them, without a message: every
// counted entry in `entries` (ok), else nothing. `count` is the count word.
enum class doc_library {
    ok,
    short_header,  // too short for its header
    bad_version,   // not version 511
    damaged,       // more than 512 counted, or fewer whole entries than counted
};
doc_library parse_library(std::string_view bytes, std::vector<doc_entry>& entries, unsigned& count);
// The strings of an entry's bytes (0x1A included or not) as read_doc gives
// them: at most 10, each cut at 999, a string without its NUL left out.
doc_entry parse_entry(std::string_view bytes);
