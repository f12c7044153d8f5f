// Linking and unlinking the lines of a section's chain (the line editor's
// own helpers).
#pragma once
#include <cstring>

#include "addendum/sections.h"

namespace line_chain {

inline addendum_line& at(int l) { return add.line[size_t(l)]; }
inline int len(int l) { return int(strnlen(at(l).text, kLineTextSize - 1)); }
inline int next(int l) { return at(l).next; }
inline int prev(int l) { return at(l).prev; }
inline bool has(int l, uint8_t flag) { return (at(l).flags & flag) != 0; }

inline void link_after(int at_line, int line) {
    addendum_line& a = at(at_line);
    addendum_line& n = at(line);
    n.prev = int16_t(at_line);
    n.next = a.next;
    if (a.next >= 0) at(a.next).prev = int16_t(line);
    a.next = int16_t(line);
}

// The new line takes at_line's place as head when at_line was the head.
inline void link_before(int section, int at_line, int line) {
    addendum_line& a = at(at_line);
    addendum_line& n = at(line);
    n.next = int16_t(at_line);
    n.prev = a.prev;
    if (a.prev >= 0) at(a.prev).next = int16_t(line);
    else if (add.head[section] == at_line) add.head[section] = int16_t(line);
    a.prev = int16_t(line);
}

// Takes the line out of the chain and gives it back to the pool; a head is
// replaced by the line after it.
inline void unlink_free(int section, int line) {
    addendum_line& l = at(line);
    if (l.prev >= 0) at(l.prev).next = l.next;
    else if (add.head[section] == line) add.head[section] = l.next;
    if (l.next >= 0) at(l.next).prev = l.prev;
    free_line(line);
}

inline int last_line(int section) {
    int l = add.head[section];
    for (int guard = 0; l >= 0 && next(l) >= 0 && guard < kPoolLines; ++guard) l = next(l);
    return l;
}

}  // namespace line_chain
