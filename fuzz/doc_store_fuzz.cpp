// Library files of any content: entries keep their limits, a write either
// is refused or changes exactly the entry it names, and renumbering or sorting
// either leaves the file as it was or keeps exactly its entries with a text.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "library/store.h"
#include "library/viewer_internal.h"

namespace {
// Installed as doc_store.show before the first input, so text the store hands to it is dropped.
void quiet(const char*) {}

// An entry with no strings at all counts as blank too, since all_of is true for an empty range.
bool blank(const doc_entry& e) {
    return std::all_of(e.begin(), e.end(), [](const std::string& s) { return s.empty(); });
}

// Reads the library through its host path under fuzz::root(), the file the store knows as
// C:\LIB.KOD. A file that cannot be opened gives an empty string, the same as one of 0 bytes.
std::string file_bytes() {
    std::string out;
    if (FILE* f = std::fopen((fuzz::root() + "/LIB.KOD").c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// Renumbering (sort false) or sorting the library as it is now.
void check_rewrite(const char* path, bool sort, const std::vector<doc_entry>& before) {
    // Taken before the rewrite, because a refused one must leave these exact bytes behind.
    const std::string old_bytes = file_bytes();
    const doc_rewrite r = rewrite_library(path, sort ? alphabetize_order : renumber_order);
    if (r != doc_rewrite::done && r != doc_rewrite::deleted) {
        if (file_bytes() != old_bytes) __builtin_trap();
        return;
    }
    std::vector<doc_entry> kept;
    for (const doc_entry& e : before)
        if (!blank(e)) kept.push_back(e);
    if (r == doc_rewrite::deleted) {
        // Deleting the library is right only when no entry had a text.
        if (!kept.empty() || count_docs(path) != 0) __builtin_trap();
        return;
    }
    const int count = count_docs(path);
    if (count != int(kept.size())) __builtin_trap();
    std::vector<doc_entry> now;
    for (int n = 1; n <= count; ++n) now.push_back(*read_doc(path, n));
    if (!sort) {
        // Renumbering must keep the order, so the lists are compared position by position.
        if (now != kept) __builtin_trap();
        return;
    }
    // Sorting moves entries, so both lists are put into one common order first. They then match
    // only if every entry, duplicates included, occurs equally often in both.
    std::vector<doc_entry> a = now, b = kept;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) __builtin_trap();
    // Sorting what is sorted changes nothing.
    const std::string sorted = file_bytes();
    if (rewrite_library(path, alphabetize_order) != doc_rewrite::done || file_bytes() != sorted)
        __builtin_trap();
}

// The limits are inclusive: kDocStrings strings of kDocStringMax bytes each still pass.
bool sane(const doc_entry& e) {
    if (e.size() > size_t(kDocStrings)) return false;
    for (const std::string& s : e)
        if (s.size() > kDocStringMax || s.find('\0') != std::string::npos ||
            s.find(kDocEnd) != std::string::npos)
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    doc_store.show = quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = "C:\\LIB.KOD";
    fuzz::put("LIB.KOD", data, size);
    const int count = count_docs(path);
    if (count < 0 || count > kMaxDocs) __builtin_trap();
    std::vector<doc_entry> before;
    for (int n = 1; n <= count; ++n) {
        auto e = read_doc(path, n);
        if (!e || !sane(*e)) __builtin_trap();
        before.push_back(*e);
    }
    // Entries count from 1, so 0 and count + 1 must both give nothing, also in an empty library.
    if (read_doc(path, count + 1) || read_doc(path, 0)) __builtin_trap();
    // The length chooses: a write, renumbering or sorting.
    if (size % 3 != 0) {
        // A size of 4 renumbers, 5 sorts, and 6 goes on to the write below, as does an empty
        // input.
        check_rewrite(path, size % 3 == 2, before);
        return 0;
    }

    // The literal is split because \x1A would otherwise take the b as a further hex digit.
    const doc_entry mine = {"fuzz", std::string("a\x1A" "b"), ""};
    // What must read back: the 0x1A byte is dropped, the empty last string stays.
    const doc_entry stored = {"fuzz", "ab", ""};
    const int number = size ? int(data[0] % 4) : 0;   // 0 appends
    const int r = write_doc(path, mine, number);
    if (r < 0) {
        if (count_docs(path) != count) __builtin_trap();
        return 0;
    }
    // A number past the end appends as well. With two entries, number 2 replaces and must return
    // index 1, while number 3 appends and must return 2.
    const bool replaced = number >= 1 && number <= count;
    if (r != (replaced ? number - 1 : count)) __builtin_trap();
    if (!replaced) before.push_back(stored);
    else before[size_t(r)] = stored;
    if (count_docs(path) != int(before.size())) __builtin_trap();
    // Every entry is read back, so a change to a neighbour of the written one traps, and so does
    // an entry that is no longer found.
    for (size_t i = 0; i < before.size(); ++i)
        if (read_doc(path, int(i) + 1) != before[i]) __builtin_trap();
    return 0;
}
