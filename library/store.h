// Library files of documents and scraps: a 2-byte version (511), a 2-byte
// count (0-512), then the entries one after the other, each 0-10 strings with
// their NULs and one 0x1A. Entries are numbered from 1.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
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
