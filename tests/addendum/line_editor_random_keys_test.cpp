// Random keys in the line editor, checked after every prefix of each script:
// the section's chain runs both ways, the pool counts what is free, the rows
// show the lines around the cursor's, the ruler row the ruler in force, the
// cursor stands on its line, and no typed character is lost or doubled. A
// failure names the seed and the keys, in the form edit()'s scripts take.
#include <algorithm>
#include <cstdio>
#include <random>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "addendum/line_editor.h"
#include "addendum/sections.h"
#include "platform/keyboard.h"
#include "screen/window.h"
#include "tests/addendum/edit_fixture.h"

using namespace edit_test;

namespace {

constexpr int kSec = 1;
constexpr int kFillerSection = 6;

struct L {
    std::string text;
    uint8_t flags = 0;
};

// A section, where the editor starts in it, how many lines the other
// section takes from the pool, and the keys.
struct Script {
    std::vector<L> lines;
    int start_line = 0, start_col = 0;
    int filler = 0;
    std::vector<uint16_t> keys;
};

enum class Keys { all, keeping_text };

Script make_script(unsigned seed, Keys kind, bool full_pool) {
    std::mt19937 rng{seed};
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    const bool keep = kind == Keys::keeping_text;
    Script s;
    const int nlines = 1 + pick(40);
    for (int i = 0; i < nlines; ++i) {
        L l;
        const int w = pick(79);
        for (int j = 0; j < w; ++j) l.text += "abcd efg-"[pick(9)];
        if (pick(3) == 0) l.flags |= LINE_PARA_END;
        if (pick(5) == 0) l.flags |= pick(2) ? LINE_PLUS : LINE_COLOUR2;
        if (pick(10) == 0) {
            l.text = std::string(78, char(kNoStop));
            l.text[size_t(pick(78))] = "LRDC"[pick(4)];
            l.flags = LINE_RULER;
        }
        s.lines.push_back(l);
    }
    s.start_line = pick(nlines);
    s.start_col = pick(80);
    s.filler = full_pool ? kPoolLines - nlines - pick(4) : 0;

    // Keys that move, split, set rulers and attributes or type the date: none
    // of them takes text away. Block marks and moves are added below.
    static const uint16_t kKeeping[] = {
        k::Enter, k::Up, k::Down, k::Left, k::Right, k::PgUp, k::PgDn, k::CtrlHome, k::CtrlEnd,
        k::CtrlPgUp, k::CtrlPgDn, k::Tab, k::ShiftTab, k::alt('c'), k::alt('m'), k::alt('i'),
        k::alt('t'), k::Home, k::End, k::ctrl('a'), k::ctrl('f'), k::CtrlLeft, k::CtrlRight,
        k::ctrl('e'), k::ctrl('x'), k::ctrl('r'), k::ctrl('c'), k::F5, k::F9, k::ctrl('b'), k::ctrl('n')};
    static const uint16_t kOthers[] = {k::Del, k::Backspace, k::ctrl('y'), k::ctrl('t'), k::ctrl('g'),
                                       k::ctrl('v'), k::Ins, k::Esc};
    const int keys = 60;
    while (int(s.keys.size()) < keys) {
        const int r = pick(100);
        if (r < 40) {
            s.keys.push_back(uint16_t("abcdefghij klmnop-qrst uvw xyz. LRD"[pick(35)]));
        } else if (r < 48) {
            for (int j = pick(30); j >= 0; --j) s.keys.push_back(uint16_t("abcdefg h"[pick(9)]));
        } else if (r < (keep ? 70 : 58)) {
            s.keys.push_back(k::ctrl('k'));
            s.keys.push_back(uint16_t(keep ? "bkhvBKV"[pick(7)] : "bkhcvyBK"[pick(8)]));
        } else if (!keep && r < 60) {
            s.keys.push_back(k::alt('z'));
            s.keys.push_back(uint16_t("yn"[pick(2)]));
        } else if (!keep && r < 75) {
            s.keys.push_back(kOthers[pick(int(std::size(kOthers)))]);
        } else {
            s.keys.push_back(kKeeping[pick(int(std::size(kKeeping)))]);
        }
    }
    s.keys.resize(size_t(keys));
    return s;
}

std::string names(const std::vector<uint16_t>& keys, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i ? " " : "") + plat::key_name(keys[i]);
    return out;
}

// The characters of the section's text lines, spaces left out, sorted.
std::string text_characters() {
    std::string s;
    for (int l = ::add.head[kSec], g = 0; l >= 0 && g < kPoolLines; l = ::add.line[size_t(l)].next, ++g)
        if (!(::add.line[size_t(l)].flags & LINE_RULER))
            for (const char* c = ::add.line[size_t(l)].text; *c; ++c)
                if (*c != ' ') s += *c;
    std::sort(s.begin(), s.end());
    return s;
}

class LineEditorRandomKeys : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        le = line_editor_state{};
    }
    void TearDown() override {
        ::add = addendum_state{};
        le = line_editor_state{};
        EditTest::TearDown();
    }

    static int chain(int section, const std::vector<L>& lines) {
        int first = -1, last = -1;
        for (const L& l : lines) {
            const int i = alloc_line();
            addendum_line& a = ::add.line[size_t(i)];
            a = addendum_line{};
            std::snprintf(a.text, sizeof a.text, "%s", l.text.c_str());
            a.flags = l.flags;
            if (last < 0) {
                ::add.head[section] = int16_t(i);
                first = i;
            } else {
                a.prev = int16_t(last);
                ::add.line[size_t(last)].next = int16_t(i);
            }
            last = i;
        }
        return first;
    }

    // The editor over the first n keys; F3 leaves (Enter first answers a
    // question the keys left open).
    struct Run {
        bool left_early = false;   // Esc left before the keys ran out
        bool blocked = false;      // a block is marked or shown
        bool on_ruler = false;
        int bells = 0;
    };
    Run run(const Script& s, size_t n) {
        alloc_addendum_pool();
        chain(kFillerSection, std::vector<L>(size_t(s.filler), L{"F", LINE_PARA_END}));
        const int head = chain(kSec, s.lines);
        int start = head;
        for (int i = 0; i < s.start_line; ++i) start = ::add.line[size_t(start)].next;
        le = line_editor_state{};
        tb = text_buffer_state{};
        data()[plat::lb::kInsertMode] = 1;
        plat::video_reset();
        std::vector<plat::ScriptKey> v;
        for (size_t i = 0; i < n; ++i) v.push_back({s.keys[i], false});
        for (uint16_t c : {k::F3, k::Enter, k::F3, k::F3}) v.push_back({c, false});
        plat::headless_start(v);
        plat::headless_throw_on_exhaustion(true);
        open_addendum_window();
        const int bells = plat::console_bell_count();
        Run r;
        try {
            line_editor(kSec, start, s.start_col);
        } catch (const plat::ScriptExhausted&) {
            ADD_FAILURE() << "the editor did not leave on F3";
            win.depth = 0;   // the windows the exception passed stay pushed
        }
        r.left_early = plat::headless_keys_left() > 3;
        r.blocked = le.marks.state != 0;
        r.on_ruler = le.line >= 0 && (::add.line[size_t(le.line)].flags & LINE_RULER);
        r.bells = plat::console_bell_count() - bells;
        return r;
    }

    // What disagrees, "" when nothing does.
    static std::string faults(int filler) {
        std::ostringstream err;
        std::set<int> seen;
        int p = -1, n = 0;
        bool cursor_line_in = false;
        for (int l = ::add.head[kSec]; l >= 0; l = ::add.line[size_t(l)].next) {
            if (!seen.insert(l).second) {
                err << "the chain runs in a circle; ";
                break;
            }
            if (::add.line[size_t(l)].prev != p) err << "line " << l << " links back to the wrong line; ";
            if (strnlen(::add.line[size_t(l)].text, kLineTextSize) > size_t(kLineTextMax))
                err << "line " << l << " holds more than 78 characters; ";
            cursor_line_in = cursor_line_in || l == le.line;
            p = l;
            ++n;
        }
        if (!cursor_line_in) err << "the cursor's line is not in the section; ";
        const int counted = ::add.remaining_lines;
        if (count_remaining_lines() != counted) err << "remaining lines kept as " << counted << "; ";
        if (kPoolLines - filler - n != ::add.remaining_lines)
            err << ::add.remaining_lines << " lines free with " << n + filler << " in use; ";
        if (!err.str().empty()) return err.str();

        int top = le.line;
        for (int r = le.row; r > 14 && ::add.line[size_t(top)].prev >= 0; --r) top = ::add.line[size_t(top)].prev;
        for (int r = 14, l = top; r <= 23; ++r) {
            std::string want(78, ' ');
            if (l >= 0) {
                want = ::add.line[size_t(l)].text;
                want.resize(78, '_');
                l = ::add.line[size_t(l)].next;
            }
            if (cells(r, 1, 78) != want) err << "row " << r << " shows [" << cells(r, 1, 78) << "] for [" << want << "]; ";
        }
        int rl = le.line;
        while (rl >= 0 && !(::add.line[size_t(rl)].flags & LINE_RULER)) rl = ::add.line[size_t(rl)].prev;
        std::string ruler = rl >= 0 ? std::string(::add.line[size_t(rl)].text) : std::string();
        ruler.resize(78, char(kNoStop));
        if (cells(13, 1, 78) != ruler) err << "the ruler row shows [" << cells(13, 1, 78) << "]; ";
        char remaining[32];
        std::snprintf(remaining, sizeof remaining, "Remaining Lines: %3d", ::add.remaining_lines);
        if (cells(12, 54, 20) != remaining) err << "the top row shows [" << cells(12, 54, 20) << "]; ";
        int row, col;
        read_cursor(row, col);
        if (row != le.row || col != 1 + std::min(le.column, 77))
            err << "the cursor stands at " << row << "," << col << " for line row " << le.row << ", column " << le.column
                << "; ";
        return err.str();
    }

    // Every prefix of the script; false after the first one that fails.
    bool check_every_prefix(unsigned seed, const Script& s, bool keeps_text) {
        std::string had;
        for (const L& l : s.lines)
            if (!(l.flags & LINE_RULER))
                for (char c : l.text)
                    if (c != ' ') had += c;
        std::sort(had.begin(), had.end());
        Run before;
        before.on_ruler = (s.lines[size_t(s.start_line)].flags & LINE_RULER) != 0;
        for (size_t n = 1; n <= s.keys.size(); ++n) {
            const Run r = run(s, n);
            std::string e = faults(s.filler);
            if (keeps_text) {
                // The key typed adds its character (a date its digits and
                // strokes), unless it went to a block, a ruler or a ^K
                // command, or was refused with a beep.
                const uint16_t key = s.keys[n - 1];
                const bool command_letter = n >= 2 && s.keys[n - 2] == k::ctrl('k');
                std::string want = had;
                if (!before.blocked && !before.on_ruler && !command_letter) {
                    if (key > ' ' && key < 127) want += char(key);
                    if (key == k::alt('t')) want += "3/7/26";
                }
                std::sort(want.begin(), want.end());
                const std::string now = text_characters();
                if (now != want && !(r.bells > before.bells && now == had))
                    e += "the text has " + std::to_string(now.size()) + " characters for " +
                         std::to_string(want.size()) + "; ";
                had = now;
            }
            close_addendum_window();
            if (!e.empty()) {
                ADD_FAILURE() << "seed " << seed << ", " << n << " keys from line " << s.start_line << ", column "
                              << s.start_col << (s.filler ? ", pool nearly full" : "") << ": " << e
                              << "\nkeys: " << names(s.keys, n);
                return false;
            }
            if (r.left_early) break;   // the rest of the keys is never read
            before = r;
        }
        return true;
    }
};

// Among the first seeds, ones that reach a date typed at a line's end (509,
// 10), a nearly full pool (every third seed) and a block moved onto its own
// edge (533, 952).
TEST_F(LineEditorRandomKeys, ThePoolTheScreenAndTheCursorAgreeAfterEveryKey) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 509u})
        if (!check_every_prefix(seed, make_script(seed, Keys::all, seed % 3 == 0), false)) break;
}

TEST_F(LineEditorRandomKeys, NoTypedCharacterIsLostOrDoubled) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 18u, 533u, 952u})
        if (!check_every_prefix(seed, make_script(seed, Keys::keeping_text, seed % 3 == 0), true)) break;
}

}  // namespace
