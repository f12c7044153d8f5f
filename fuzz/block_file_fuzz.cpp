// Block files of any content read into a section: the pool stays whole
// (every line in one chain or free, links both ways, no line past 78
// characters), a refused read changes nothing, and what is read in holds
// exactly the file's characters up to its end mark, also after writing the
// block out and reading it again.
// The first byte of an input chooses the cursor and how full the pool is;
// the rest is the file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addendum/block_file.h"
#include "addendum/blocks.h"
#include "addendum/sections.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kSection = 1;

bool in_pool(int l) { return l >= 0 && l < kPoolLines; }

void build(int s, const std::vector<std::string>& texts, uint8_t flags) {
    int last = -1;
    for (const std::string& t : texts) {
        const int n = alloc_line();
        if (n < 0) __builtin_trap();
        addendum_line& a = add.line[size_t(n)];
        a = addendum_line{};
        std::memcpy(a.text, t.data(), std::min(t.size(), size_t(kLineTextMax)));
        a.flags = flags;
        if (last < 0) {
            add.head[s] = int16_t(n);
        } else {
            a.prev = int16_t(last);
            add.line[size_t(last)].next = int16_t(n);
        }
        last = n;
    }
}

// Every section's chain runs both ways and ends; every other line is free.
void check_pool() {
    std::vector<int> owner(kPoolLines, -1);
    for (int s = 0; s < kSectionCount; ++s) {
        int prev = -1;
        for (int l = add.head[s], g = 0; l >= 0; l = add.line[size_t(l)].next, ++g) {
            if (!in_pool(l) || g >= kPoolLines || owner[size_t(l)] >= 0) __builtin_trap();
            owner[size_t(l)] = s;
            const addendum_line& a = add.line[size_t(l)];
            if (a.prev != prev || strnlen(a.text, kLineTextSize) > size_t(kLineTextMax)) __builtin_trap();
            prev = l;
        }
    }
    int free_lines = 0;
    for (int l = 0; l < kPoolLines; ++l) {
        if (owner[size_t(l)] >= 0) continue;
        const addendum_line& a = add.line[size_t(l)];
        if (a.prev != -1 || a.next != -1 || a.text[0] || a.flags) __builtin_trap();
        ++free_lines;
    }
    if (free_lines != add.remaining_lines || count_remaining_lines() != free_lines) __builtin_trap();
}

std::string non_blank(const uint8_t* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == 0 || p[i] == 0x1A) break;
        if (p[i] != ' ' && p[i] != '\r' && p[i] != '\n') s += char(p[i]);
    }
    return s;
}

std::string non_blank_lines(int first, int last) {
    std::string s;
    for (int l = first, g = 0; in_pool(l) && g < kPoolLines; l = add.line[size_t(l)].next, ++g) {
        const std::string t = add.line[size_t(l)].text;
        s += non_blank(reinterpret_cast<const uint8_t*>(t.data()), t.size());
        if (l == last) break;
    }
    return s;
}

std::vector<std::string> texts_of(int s) {
    std::vector<std::string> v;
    for (int l = add.head[s], g = 0; in_pool(l) && g < kPoolLines; l = add.line[size_t(l)].next, ++g)
        v.push_back(std::string(add.line[size_t(l)].text) + char('0' + add.line[size_t(l)].flags));
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    fuzz::put("BLOCK.KOD", data + 1, size - 1);

    alloc_addendum_pool();
    if (control & 0x80) {
        // Only a few lines left.
        build(6, std::vector<std::string>(size_t(kPoolLines - 8 - (control & 7)), "x"), LINE_PARA_END);
    }
    build(kSection, {"first line of the section", "second one", "third"}, LINE_PARA_END);
    const std::vector<std::string> before = texts_of(kSection);

    int line = add.head[kSection];
    for (int i = 0; i < ((control >> 3) & 3) && add.line[size_t(line)].next >= 0; ++i)
        line = add.line[size_t(line)].next;
    int column = (control >> 5) & 3 ? int(std::strlen(add.line[size_t(line)].text)) / ((control >> 5) & 3) : 0;
    block_marks marks;
    const block_file_result r = read_block_path("C:\\BLOCK.KOD", kSection, line, column, marks);
    check_pool();
    if (r != block_file_done) {
        if (texts_of(kSection) != before) __builtin_trap();
        return 0;
    }
    if (marks.start_line < 0) return 0;   // an empty block
    const std::string want = size > 5 ? non_blank(data + 5, size - 5) : std::string();
    const std::string got = non_blank_lines(marks.start_line, marks.end_line);
    if (got != want) __builtin_trap();

    // Written out and read again, the block holds the same characters.
    const std::vector<uint8_t> bytes = block_file_bytes(marks);
    int first, last;
    if (block_file_lines(2, bytes.data(), bytes.size(), first, last) == block_read_ok) {
        if (non_blank_lines(first, last) != want) __builtin_trap();
        free_chain(first);
    }
    check_pool();
    return 0;
}
