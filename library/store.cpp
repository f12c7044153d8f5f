#include "library/store.h"

#include <time.h>

#include <cstdio>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/whole_file.h"
#include "screen/util.h"
#include "screen/window.h"

doc_store_state doc_store = {show_message_wait, false};

namespace {

constexpr const char* kBadVersion = "Error...Bad Document Version Number.";
constexpr const char* kDamaged = "Error...Document library is damaged.";
constexpr const char* kFull = "Error...Document library is full.";

void say(const char* text) {
    if (doc_store.show) doc_store.show(text);
}

unsigned word_at(const std::string& d, size_t at) {
    return unsigned(uint8_t(d[at])) | unsigned(uint8_t(d[at + 1])) << 8;
}

void put_word(std::string& d, size_t at, unsigned v) {
    d[at] = char(v & 0xFF);
    d[at + 1] = char(v >> 8 & 0xFF);
}

enum class lib_status { ok, unreadable, missing, short_header, bad_version };

// A library read whole; `ends` holds the offset just past each whole entry
// of the count, so entry n runs from ends[n-2] (or 4) to ends[n-1].
struct lib_file {
    std::string data;
    unsigned count = 0;
    std::vector<size_t> ends;
    bool damaged() const { return count > unsigned(kMaxDocs) || ends.size() < count; }
    size_t start_of(size_t index) const { return index == 0 ? 4 : ends[index - 1]; }
};

// Finds the whole entries of the count in f.data.
lib_status index_entries(lib_file& f) {
    f.count = 0;
    f.ends.clear();
    if (f.data.size() < 4) return lib_status::short_header;
    if (word_at(f.data, 0) != unsigned(kDocVersion)) return lib_status::bad_version;
    f.count = word_at(f.data, 2);
    const unsigned wanted = f.count < unsigned(kMaxDocs) ? f.count : unsigned(kMaxDocs);
    const char* base = f.data.data();
    size_t at = 4;
    while (f.ends.size() < wanted && at < f.data.size()) {
        const void* hit = std::memchr(base + at, kDocEnd, f.data.size() - at);
        if (!hit) break;
        at = size_t(static_cast<const char*>(hit) - base) + 1;
        f.ends.push_back(at);
    }
    return lib_status::ok;
}

lib_status load(const char* path, lib_file& f, int& error) {
    std::string why;
    const plat::WholeFile r =
        plat::dos_read_whole_file(path, plat::whole_file_limit::kDocLibrary, false, f.data, why);
    error = plat::dos_last_error();
    if (r == plat::WholeFile::missing) return lib_status::missing;
    if (r != plat::WholeFile::ok) {
        if (error == plat::dos_ok) error = plat::dos_access_denied;
        return lib_status::unreadable;
    }
    return index_entries(f);
}

// The bytes of an entry: its first strings, each cut at a NUL and at the
// string limit, without 0x1A (which would end the entry early and shift
// every later number), each with its NUL, then 0x1A.
std::string entry_bytes(const doc_entry& entry) {
    std::string out;
    size_t n = 0;
    for (const std::string& s : entry) {
        if (n++ == size_t(kDocStrings)) break;
        size_t kept = 0;
        for (char c : s) {
            if (c == '\0' || kept == kDocStringMax) break;
            if (c == kDocEnd) continue;
            out += c;
            ++kept;
        }
        out += '\0';
    }
    out += kDocEnd;
    return out;
}

// The write lock is byte 1 of the lock file whose byte 0 is the in-use
// claim, so a program that holds its own claim can still save.
constexpr long kWriteLockByte = 1;
constexpr int kLockWaitMs = 2000;
constexpr int kLockPollMs = 10;

std::string lock_name(const std::string& full) {
    const size_t slash = full.rfind('\\');
    const size_t dot = full.find('.', slash == std::string::npos ? 0 : slash + 1);
    std::string name = full;
    if (dot == std::string::npos) return name + ".#";
    const char mark = full.back() == '#' ? '@' : '#';
    if (full.size() - dot - 1 >= 3)
        name.back() = mark;
    else
        name += mark;
    return name;
}

// The handle holding the write lock; -1 when the lock file cannot be had
// (the write goes on without it, as on a drive without locks), -2 when
// another program kept the lock past the wait.
int take_write_lock(const char* path) {
    std::string full;
    if (!plat::dos_full_path(path, full)) return -1;
    const std::string name = lock_name(full);
    int h = plat::dos_open(name, plat::dos_open_readwrite | plat::share_deny_none);
    if (h < 0 && plat::dos_last_error() == plat::dos_file_not_found) h = plat::dos_create(name);
    if (h < 0) return -1;
    for (int waited = 0;; waited += kLockPollMs) {
        if (plat::dos_lock(h, kWriteLockByte, 1)) return h;
        if (plat::dos_last_error() != plat::dos_lock_violation || waited >= kLockWaitMs) break;
        const timespec pause = {0, kLockPollMs * 1000000L};
        nanosleep(&pause, nullptr);
    }
    plat::dos_close(h);
    return -2;
}

void drop_write_lock(int h) {
    if (h < 0) return;
    plat::dos_unlock(h, kWriteLockByte, 1);
    plat::dos_close(h);
}

}  // namespace

void move_data(std::string& data, size_t from, long diff) {
    if (from > data.size() || diff == 0) return;
    const size_t rest = data.size() - from;
    if (diff > 0) {
        data.resize(data.size() + size_t(diff));
        std::memmove(&data[from + size_t(diff)], &data[from], rest);
    } else {
        const size_t back = size_t(-diff) < from ? size_t(-diff) : from;
        std::memmove(&data[from - back], data.data() + from, rest);
        data.resize(data.size() - back);
    }
}

std::optional<doc_entry> read_doc(const char* path, int number) {
    lib_file f;
    int error = 0;
    const lib_status st = load(path, f, error);
    if (st == lib_status::bad_version) say(kBadVersion);
    if (st != lib_status::ok || number < 1 || size_t(number) > f.ends.size()) return std::nullopt;
    const size_t index = size_t(number) - 1;
    const size_t start = f.start_of(index);
    return parse_entry(std::string_view(f.data).substr(start, f.ends[index] - start));
}

namespace {

std::vector<doc_entry> entries_of(const lib_file& f) {
    std::vector<doc_entry> out;
    out.reserve(f.ends.size());
    for (size_t i = 0; i < f.ends.size(); ++i)
        out.push_back(parse_entry(std::string_view(f.data).substr(f.start_of(i), f.ends[i] - f.start_of(i))));
    return out;
}

}  // namespace

std::optional<std::vector<doc_entry>> read_docs(const char* path) {
    lib_file f;
    int error = 0;
    const lib_status st = load(path, f, error);
    if (st == lib_status::bad_version) say(kBadVersion);
    if (st != lib_status::ok) return std::nullopt;
    return entries_of(f);
}

doc_library parse_library(std::string_view bytes, std::vector<doc_entry>& entries, unsigned& count) {
    entries.clear();
    lib_file f;
    f.data.assign(bytes);
    const lib_status st = index_entries(f);
    count = f.count;
    if (st == lib_status::short_header) return doc_library::short_header;
    if (st == lib_status::bad_version) return doc_library::bad_version;
    if (f.damaged()) return doc_library::damaged;
    entries = entries_of(f);
    return doc_library::ok;
}

doc_entry parse_entry(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() == kDocEnd) bytes.remove_suffix(1);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    doc_entry out;
    while (out.size() < size_t(kDocStrings) && p < end) {
        const void* nul = std::memchr(p, '\0', size_t(end - p));
        if (!nul) break;   // a string without its NUL is no string
        const char* q = static_cast<const char*>(nul);
        const size_t len = size_t(q - p);
        out.emplace_back(p, len < kDocStringMax ? len : kDocStringMax);
        p = q + 1;
    }
    return out;
}

int count_docs(const char* path) {
    lib_file f;
    int error = 0;
    if (load(path, f, error) != lib_status::ok) return 0;
    return int(f.ends.size());
}

namespace {

int write_locked(const char* path, const doc_entry& entry, int number) {
    lib_file f;
    int error = 0;
    const lib_status st = load(path, f, error);
    bool created = false;
    switch (st) {
    case lib_status::ok: break;
    case lib_status::short_header:
        // An empty file holds nothing to lose: it becomes a new library.
        // A few bytes are what is left of one and stay as they are.
        if (!f.data.empty()) {
            say(kDamaged);
            return -1;
        }
        [[fallthrough]];
    case lib_status::missing:
        f.data.assign(4, '\0');
        put_word(f.data, 0, unsigned(kDocVersion));
        created = st == lib_status::missing;
        break;
    case lib_status::unreadable: {
        char text[40];
        std::snprintf(text, sizeof text, "write_doc - ERROR #%d", error);
        say(text);
        return -1;
    }
    case lib_status::bad_version: say(kBadVersion); return -1;
    }
    // Writing into a library whose entries do not match its count would
    // bury or renumber what is there.
    if (f.damaged()) {
        say(kDamaged);
        return -1;
    }
    const std::string bytes = entry_bytes(entry);
    size_t index;
    if (number >= 1 && unsigned(number) <= f.count) {
        index = size_t(number) - 1;
        const size_t start = f.start_of(index), old_end = f.ends[index];
        const long diff = long(bytes.size()) - long(old_end - start);
        move_data(f.data, old_end, diff);
        f.data.replace(start, bytes.size(), bytes);
    } else {
        if (f.count >= unsigned(kMaxDocs)) {
            say(kFull);
            return -1;
        }
        index = f.count;
        // After the last entry, not at the file's end: bytes that follow the
        // counted entries stay where they are instead of joining the new one.
        const size_t at = f.count == 0 ? 4 : f.ends[f.count - 1];
        f.data.insert(at, bytes);
        put_word(f.data, 2, f.count + 1);
    }
    if (!plat::dos_write_file_atomic(path, f.data.data(), f.data.size()))
        return created ? -2 : -1;
    if (created) {
        plat::DosPathParts parts;
        if (plat::dos_split_path(path, parts) && is_shared_drive(parts.drive))
            plat::dos_set_attr(path, plat::attr_hidden);
    }
    return int(index);
}

}  // namespace

int write_doc(const char* path, const doc_entry& entry, int number) {
    doc_store.in_use = false;
    const int lock = take_write_lock(path);
    if (lock == -2) {
        doc_store.in_use = true;
        return -1;
    }
    const int r = write_locked(path, entry, number);
    drop_write_lock(lock);
    return r;
}

namespace {

doc_rewrite rewrite_locked(const char* path, const doc_order& order) {
    lib_file f;
    int error = 0;
    switch (load(path, f, error)) {
    case lib_status::ok: break;
    case lib_status::missing: return doc_rewrite::missing;
    case lib_status::unreadable: return doc_rewrite::unreadable;
    case lib_status::short_header:
        return f.data.empty() ? doc_rewrite::missing : doc_rewrite::short_header;
    case lib_status::bad_version: return doc_rewrite::bad_version;
    }
    if (f.damaged()) return doc_rewrite::damaged;
    std::vector<std::string_view> entries;
    entries.reserve(f.count);
    for (size_t i = 0; i < f.count; ++i)
        entries.push_back(std::string_view(f.data).substr(f.start_of(i), f.ends[i] - f.start_of(i)));
    const std::vector<size_t> kept = order(entries);
    if (kept.empty()) {
        // Deleting is one step: the library is there whole or not at all.
        if (!plat::dos_delete(path)) return doc_rewrite::failed;
        return doc_rewrite::deleted;
    }
    std::string out = f.data.substr(0, 4);
    put_word(out, 2, 0);
    size_t n = 0;
    for (size_t i : kept) {
        if (i >= entries.size() || n == size_t(kMaxDocs)) continue;
        out.append(entries[i]);
        ++n;
    }
    put_word(out, 2, unsigned(n));
    out.append(f.data, f.count == 0 ? 4 : f.ends[f.count - 1], std::string::npos);
    if (!plat::dos_write_file_atomic(path, out.data(), out.size())) return doc_rewrite::failed;
    return doc_rewrite::done;
}

}  // namespace

doc_rewrite rewrite_library(const char* path, const doc_order& order) {
    doc_store.in_use = false;
    const int lock = take_write_lock(path);
    if (lock == -2) {
        doc_store.in_use = true;
        return doc_rewrite::in_use;
    }
    const doc_rewrite r = rewrite_locked(path, order);
    drop_write_lock(lock);
    return r;
}
