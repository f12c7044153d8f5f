// Paragraph refill: lines are kept to 77 columns by taking whole words from
// the line below; a line of 78 or more is split by putting a new line in
// front of it that takes its start.
#include <cstring>

#include "addendum/line_chain.h"
#include "addendum/line_editor.h"

namespace {

using namespace line_chain;

constexpr int kFill = 77;   // columns a filled line holds
constexpr int kSplitAt = 78;

bool breaks_at(char c) { return c == ' ' || c == '-'; }

// `taken` characters moved from the start of `from` to the end of `to`
// (which held `base` characters): marks follow their characters.
void move_marks(block_marks& m, int from, int to, int taken, int base) {
    auto follow = [&](int& line, int& col) {
        if (line != from) return;
        if (col < taken) {
            line = to;
            col += base;
        } else {
            col -= taken;
        }
    };
    follow(m.start_line, m.start_col);
    follow(m.end_line, m.end_col);
}

// Marks on a line about to be freed go to `to` at column `col`.
void retarget_marks(block_marks& m, int from, int to, int col) {
    if (m.start_line == from) {
        m.start_line = to;
        m.start_col = col;
    }
    if (m.end_line == from) {
        m.end_line = to;
        m.end_col = col;
    }
}

// How many characters from the start of `n` fit behind `d`.
int piece_to_take(int d, int n) {
    const int dl = len(d);
    const int room = kFill - dl;
    const char* t = at(n).text;
    const int tl = len(n);
    int take = 0;
    bool any_break = false;
    int first_word = -1;
    for (int i = 0; i <= tl; ++i) {
        const bool end = i == tl;
        if (!end && !breaks_at(t[i])) continue;
        if (first_word < 0) first_word = i;
        if (end) {
            if (i <= room) take = tl, any_break = true;
        } else if (t[i] == ' ') {
            if (i <= room) take = i + 1, any_break = true;
        } else if (dl + i < kFill) {  // a hyphen in column 77 or beyond is no break
            take = i + 1;
            any_break = true;
        }
    }
    if (!any_break && dl == 0 && first_word >= kFill) take = kFill;
    return take;
}

}  // namespace

int reflow(int section, int line, int count, block_marks& marks) {
    if (section < 0 || section >= kSectionCount || line < 0 || line >= kPoolLines) return line;
    if (has(line, LINE_RULER)) return line;
    int result = line;
    int d = line;
    int done = 0;
    int allowed = count;
    for (int guard = 0; guard < 4 * kPoolLines; ++guard) {
        if (allowed >= 0 && done >= allowed) break;
        if (has(d, LINE_RULER)) break;
        bool created = false;
        if (len(d) >= kSplitAt) {
            const int fresh = alloc_line();
            if (fresh < 0) {
                at(d).text[kSplitAt] = 0;
                if (marks.start_line == d && marks.start_col >= kSplitAt) marks.start_col = kSplitAt - 1;
                if (marks.end_line == d && marks.end_col >= kSplitAt) marks.end_col = kSplitAt - 1;
            } else {
                at(fresh) = addendum_line{};
                at(fresh).flags = uint8_t(at(d).flags & ~LINE_PARA_END);
                link_before(section, d, fresh);
                if (d == result) result = fresh;
                d = fresh;
                created = true;
            }
        }
        if (next(d) < 0 || has(d, LINE_PARA_END)) break;
        if (!created && len(d) == 0) {
            const int n = next(d);
            retarget_marks(marks, d, n, 0);
            if (d == result) result = n;
            unlink_free(section, d);
            d = n;
            continue;
        }
        bool ended = false;
        for (;;) {
            const int n = next(d);
            // A ruler is no text to take, whatever the flags say.
            if (has(n, LINE_RULER)) {
                ended = true;
                break;
            }
            addendum_line& dl = at(d);
            int dlen = len(d);
            if (dlen > 0 && !breaks_at(dl.text[dlen - 1])) {
                dl.text[dlen++] = ' ';
                dl.text[dlen] = 0;
            }
            const int take = dlen < kFill ? piece_to_take(d, n) : 0;
            if (take > 0) {
                addendum_line& nl = at(n);
                std::memcpy(dl.text + dlen, nl.text, size_t(take));
                dl.text[dlen + take] = 0;
                std::memmove(nl.text, nl.text + take, std::strlen(nl.text + take) + 1);
                move_marks(marks, n, d, take, dlen);
                dlen += take;
            }
            if (dlen > 0 && dl.text[dlen - 1] == ' ') dl.text[--dlen] = 0;
            if (!created && len(n) == 0) {
                at(d).flags |= uint8_t(at(n).flags & LINE_PARA_END);
                retarget_marks(marks, n, d, len(d));
                unlink_free(section, n);
                if (next(d) < 0 || has(d, LINE_PARA_END)) {
                    ended = true;
                    break;
                }
                continue;
            }
            break;
        }
        if (ended) break;
        const int nd = next(d);
        if (nd < 0) break;
        if (created && allowed >= 0) {
            const int after = next(nd);
            if (after >= 0 && !has(after, LINE_PARA_END) && len(nd) + len(after) < kFill) ++allowed;
        }
        d = nd;
        ++done;
    }
    return result;
}
