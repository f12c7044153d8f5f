// Addendum files of any content, as the report's own file and as the DEFAULTS
// file it is refilled from: loading must keep every chain of the pool sound
// and every line within its 78 characters, and what is saved must load back
// undamaged with the same text in every section that has content.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addendum/sections.h"
#include "fuzz/fuzz_support.h"

namespace {

// Every section a proper chain of lines that belong to it alone.
void check_pool() {
    std::vector<int> owner(kPoolLines, -1);
    for (int s = 0; s < kSectionCount; ++s) {
        int prev = -1;
        int n = 0;
        for (int l = add.head[s]; l >= 0; l = add.line[size_t(l)].next) {
            if (l >= kPoolLines || owner[size_t(l)] != -1 || ++n > kPoolLines) __builtin_trap();
            owner[size_t(l)] = s;
            const addendum_line& line = add.line[size_t(l)];
            if (line.prev != prev || strnlen(line.text, kLineTextSize) > size_t(kLineTextMax))
                __builtin_trap();
            prev = l;
        }
    }
    int unused = 0;
    for (int l = 0; l < kPoolLines; ++l)
        if (owner[size_t(l)] == -1) ++unused;
    if (count_remaining_lines() != unused) __builtin_trap();
}

std::string section_dump(int s) {
    std::string d;
    for (int l = add.head[s]; l >= 0; l = add.line[size_t(l)].next) {
        const addendum_line& line = add.line[size_t(l)];
        d += line.text;
        d += '\0';
        d += char(line.flags);
        d += char(line.extra);
    }
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::put("R.KOA", data, size);
    fuzz::put("DEFAULTS.KOA", data, size);
    alloc_addendum_pool();
    set_addenda_report("R.KOR");
    load_addenda();
    check_pool();
    // One section taken from the file, as extraction does.
    load_addenda(true, int(size % kSectionCount), "C:\\R.KOA");
    check_pool();

    std::vector<uint8_t> out;
    const bool any = addenda_file_bytes(out);
    check_pool();
    std::string kept[kSectionCount];
    for (int s = 0; s < kSectionCount; ++s)
        if (first_content_line(s, true) >= 0) kept[s] = section_dump(s);
    // A full pool may have cut sections short that fit once empty ones hold
    // a single line: only a pool with room compares like for like.
    if (!any || count_remaining_lines() < kSectionCount) return 0;

    fuzz::put("R.KOA", out.data(), out.size());
    std::remove((fuzz::root() + "/DEFAULTS.KOA").c_str());
    alloc_addendum_pool();
    set_addenda_report("R.KOR");
    if (load_addenda() != addenda_loaded) __builtin_trap();
    check_pool();
    for (int s = 0; s < kSectionCount; ++s) {
        const int c = first_content_line(s, true);
        const bool content = c >= 0 && (add.line[size_t(c)].text[0] || add.line[size_t(c)].next >= 0);
        if (content && section_dump(s) != kept[s]) __builtin_trap();
    }
    return 0;
}
