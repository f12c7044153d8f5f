#include "addendum/block_file.h"

#include <algorithm>
#include <cstring>

#include "addendum/sections.h"

namespace {

constexpr int kFilled = 77;   // a filled line holds at most this many characters
constexpr uint8_t kEndMark = 0x1A;

addendum_line& at(int l) { return add.line[size_t(l)]; }
bool in_pool(int l) { return l >= 0 && l < kPoolLines; }
int length(int l) { return int(strnlen(at(l).text, kLineTextMax)); }

void link_after(int at_line, int line) {
    addendum_line& a = at(at_line);
    addendum_line& n = at(line);
    n.prev = int16_t(at_line);
    n.next = a.next;
    if (a.next >= 0) at(a.next).prev = int16_t(line);
    a.next = int16_t(line);
}

int last_of(int l) {
    for (int guard = 0; in_pool(at(l).next) && guard < kPoolLines; ++guard) l = at(l).next;
    return l;
}

// A line that refilling left at 78 characters is broken as refilling breaks
// it: the longest start of at most 77 columns ending before a space (dropped)
// or after a hyphen, else the first 77 characters. The rest goes to a new
// line after it, which is returned; -1 when no line is free.
int break_long_line(int l) {
    char* t = at(l).text;
    const int n = length(l);
    int cut = kFilled, rest = kFilled;
    for (int i = kFilled; i > 0; --i) {
        if (i < n && t[i] == ' ') {
            cut = i;
            rest = i + 1;
            break;
        }
        if (t[i - 1] == '-') {
            cut = rest = i;
            break;
        }
    }
    const int m = alloc_line_keeping(-1);
    if (m < 0) return -1;
    std::memcpy(at(m).text, t + rest, size_t(n - rest));
    t[cut] = 0;
    link_after(l, m);
    return m;
}

void give_back(block_reader& r) {
    free_chain(r.anchor);
    r.anchor = r.line = -1;
    r.full = true;
}

// The line that follows the current one after a CR.
bool next_line(block_reader& r) {
    const int l = alloc_line_keeping(-1);
    if (l < 0) return false;
    link_after(r.line, l);
    r.line = l;
    return true;
}

// Refills the line being read once it passes 77 characters; reading goes on
// at the end of the line that took the overflow.
bool refill(block_reader& r) {
    block_marks none;
    const int l = reflow(r.section, r.line, 1, none);
    r.line = last_of(in_pool(l) ? l : r.line);
    while (length(r.line) > kFilled) {
        const int m = break_long_line(r.line);
        if (m < 0) return false;
        r.line = m;
    }
    return true;
}

}  // namespace

int alloc_line_keeping(int lone) {
    // alloc_line takes any line linked to nothing that is no section head.
    const bool hide = in_pool(lone) && at(lone).prev == -1 && at(lone).next == -1;
    if (hide) at(lone).next = int16_t(lone);
    const int l = alloc_line();
    if (hide) at(lone).next = -1;
    if (l >= 0) at(l) = addendum_line{};
    return l;
}

void free_chain(int first) {
    for (int l = first, guard = 0; in_pool(l) && guard < kPoolLines; ++guard) {
        const int next = at(l).next;
        free_line(l);
        l = next;
    }
}

std::vector<uint8_t> block_file_bytes(const block_marks& m) {
    std::vector<uint8_t> out = {uint8_t(kBlockFileVersion & 0xFF), uint8_t(kBlockFileVersion >> 8), 1, 0};
    const bool marked = in_pool(m.start_line) && in_pool(m.end_line) && m.start_col >= 0 && m.end_col >= 0;
    for (int l = marked ? m.start_line : -1, guard = 0; in_pool(l) && guard < kPoolLines;
         l = at(l).next, ++guard) {
        const addendum_line& line = at(l);
        const int n = length(l);
        const bool last = l == m.end_line;
        const int from = l == m.start_line ? std::min(m.start_col, n) : 0;
        const int to = last ? std::min(m.end_col + 1, n) : n;
        if (to > from) out.insert(out.end(), line.text + from, line.text + to);
        if (!last || m.end_col >= n) {
            if (line.flags & LINE_PARA_END) {
                out.push_back('\r');
                out.push_back('\n');
            } else if (!last && n > 0 && line.text[n - 1] != ' ' && line.text[n - 1] != '-') {
                // Refilling joins lines after a space or a hyphen without
                // adding one: written the same way, the text reads back whole.
                // Behind the block's last word a space would stay for good.
                out.push_back(' ');
            }
        }
        if (last) break;
    }
    out.push_back(0);
    out.push_back(kEndMark);
    return out;
}

bool block_reader_begin(block_reader& r, int section) {
    r = block_reader{};
    r.section = section;
    r.anchor = alloc_line_keeping(-1);
    if (r.anchor < 0) return false;
    r.line = alloc_line_keeping(r.anchor);
    if (r.line < 0) {
        give_back(r);
        return false;
    }
    link_after(r.anchor, r.line);
    return true;
}

bool block_reader_feed(block_reader& r, const uint8_t* bytes, size_t n) {
    if (r.ended || r.full || !in_pool(r.line)) return false;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        if (b == 0 || b == kEndMark) {
            r.ended = true;
            return false;
        }
        if (b == '\n') continue;
        if (b == '\r') {
            at(r.line).flags |= LINE_PARA_END;
            if (!next_line(r)) {
                give_back(r);
                return false;
            }
            continue;
        }
        char* t = at(r.line).text;
        const int len = length(r.line);
        t[len] = char(b);
        t[len + 1] = 0;
        if (len + 1 > kFilled && !refill(r)) {
            give_back(r);
            return false;
        }
    }
    return true;
}

block_read_result block_reader_finish(block_reader& r, int& first, int& last) {
    first = last = -1;
    if (r.full || !in_pool(r.anchor)) return block_read_no_room;
    if (length(r.line) > 0 && !refill(r)) {
        give_back(r);
        return block_read_no_room;
    }
    int end = last_of(r.anchor);
    if (end != r.anchor && length(end) == 0) {
        const int before = at(end).prev;
        at(before).next = -1;
        free_line(end);
        end = before;
    }
    const int head = at(r.anchor).next;
    at(r.anchor).next = -1;
    free_line(r.anchor);
    r = block_reader{};
    if (!in_pool(head)) return block_read_empty;
    at(head).prev = -1;
    first = head;
    last = end;
    return block_read_ok;
}

bool is_block_file(const uint8_t* data, size_t n) {
    return n >= 4 && (data[0] | data[1] << 8) == kBlockFileVersion;
}

block_read_result block_file_lines(int section, const uint8_t* data, size_t n, int& first, int& last) {
    first = last = -1;
    if (!is_block_file(data, n)) return block_read_empty;
    block_reader r;
    if (!block_reader_begin(r, section)) return block_read_no_room;
    block_reader_feed(r, data + 4, n - 4);
    return block_reader_finish(r, first, last);
}
