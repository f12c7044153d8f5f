/*
 * Packs the print state into one printable text and reads it back. build_stateline() appends the
 * fields in a fixed order and puts the result through parse(), the check that get_stateline_data()
 * also uses, before storing it. parse() has ck_stateline() test length and characters, then fills
 * a Fields value by position, so that a bad text leaves the state as it was when read. The menu
 * keys are the only group of varying length, and the later positions are counted from the tilde
 * after them. replay_menu_keys() needs that one group alone and skips parse().
 */
#include "pak/stateline.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pak/notices.h"
#include "pak/pak.h"
#include "platform/ascii.h"
#include "print/state.h"
#include "screen/keyboard.h"
#include "screen/util.h"

namespace {

// The tilde after the letter, the one after the keys, and those at offsets 21, 23, 27, 35, 38 and
// 67. Adding a group changes this count, kFixedPart and the offsets in parse().
constexpr int kTildes = 8;
// The last tilde is at offset 67 and the "4" at 68, hence 69. Three keys put the second tilde at
// index 5, and 5 + 69 = 74 is exactly kStatelineMax.
constexpr size_t kFixedPart = 69;  // from the second tilde to the end
constexpr int kPageLetters = 26;
constexpr int kMaxScreens = 5;     // 105 blocks, 26 letters a screen

// Returns 1 so that callers can fail in one statement. Anything err held before is dropped.
int fail(PakError& err, const std::string& text) {
    err = PakError{};
    err.code = pe_fixed;
    err.fixed = text;
    return 1;
}

// The fields of a stateline, before they reach the print state.
struct Fields {
    char letter = 0;
    std::string keys;
    int carried = 0, prtline = 0;
    char order = 0, stage = 0, copies_key = 0, main_copy = 0, spage_copy = 0;
    bool infinite = false, align = false, config = false, loop_done = false;
    bool debug = false, trace = false;
    int printer = 0, block = 0, command = 0, d_block = 0, d_command = 0;
    int spage_block = 0, loop_count = 0, reps_left = 0, run_block = 0;
    int spage_index = 0, screen = 0;
    std::string pages;
};

// Reads the groups at their fixed positions; the first field out of its
// range names the text from its position.
class Reader {
public:
    // Does no bounds checks of its own: parse() must have compared the length with p + kFixedPart
    // before it makes a Reader.
    Reader(const char* sl, size_t p) : sl_(sl), p_(p) {}
    bool bad() const { return bad_; }
    size_t bad_at() const { return bad_at_; }

    void tilde(size_t at) {
        if (sl_[p_ + at] != '~') mark(at);
    }
    // Takes two upper-case digits, so "1F" gives 31. A value outside lo to hi is still returned,
    // but the position is marked and parse() fails at the end.
    int hex(size_t at, int lo, int hi) {
        int v = 0;
        for (size_t i = 0; i < 2; ++i) {
            const char c = sl_[p_ + at + i];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return mark(at), 0;
            v = v * 16 + d;
        }
        if (v < lo || v > hi) mark(at);
        return v;
    }
    char one_of(size_t at, const char* allowed) {
        const char c = sl_[p_ + at];
        // strchr() would also match the closing NUL, so that is tested separately.
        if (!c || !std::strchr(allowed, c)) mark(at);
        return c;
    }
    bool flag(size_t at, char yes, char no) {
        const char both[3] = {yes, no, 0};
        return one_of(at, both) == yes;
    }
    int digit(size_t at, int lo, int hi) {
        const char c = sl_[p_ + at];
        if (c < '0' + lo || c > '0' + hi) return mark(at), 0;
        return c - '0';
    }

    void mark(size_t at) {
        // Later errors do not move the position, so the message starts at the first field found
        // wrong.
        if (!bad_) bad_at_ = p_ + at;
        bad_ = true;
    }

private:
    const char* sl_;
    size_t p_;
    bool bad_ = false;
    size_t bad_at_ = 0;
};

bool valid_keys(const std::string& k) {
    if (k.size() < 2 || k.size() > 3) return false;
    const int item = plat::ascii_upper(k[0]);
    if (item < 'A' || item > 'I') return false;
    if (k.size() == 3 && k[1] != '^') return false;
    return k.back() >= '1' && k.back() <= '9';
}

int bad(PakError& err, const char* sl, size_t at) {
    return fail(err, std::string("get_stateline_data() bad <") + (sl + at) + ">");
}

int parse(const char* sl, Fields& f, PakError& err) {
    // Must come first, as it bounds the length. It lets a K line pass without counting tildes, so
    // the tildes are looked for again below.
    if (ck_stateline(sl, err) != 0) return 1;
    f.letter = plat::ascii_upper(sl[0]);
    if (!std::strchr("CFJKQ", f.letter) || f.letter == 0) return bad(err, sl, 0);
    if (sl[1] != '~') return bad(err, sl, 1);
    const char* second = std::strchr(sl + 2, '~');
    if (!second) return bad(err, sl, 2);
    const size_t p = size_t(second - sl);
    f.keys.assign(sl + 2, p - 2);
    if (!valid_keys(f.keys)) return bad(err, sl, 2);
    // An exact length makes every fixed offset below valid.
    if (std::strlen(sl) != p + kFixedPart) return bad(err, sl, p);

    Reader r(sl, p);
    f.carried = r.hex(1, 0, 255);
    f.prtline = r.hex(3, 0, 255);
    f.order = r.one_of(5, "NIAnia");
    f.infinite = r.flag(6, 'N', 'F');
    f.copies_key = r.one_of(7, "123456789");
    f.stage = r.one_of(8, "FDfd");
    // With no printers loaded, number 1 is still accepted.
    f.printer = r.hex(9, 1, printers.count > 1 ? printers.count : 1);
    f.align = r.flag(11, 'T', 'F');
    f.config = r.flag(12, 'N', 'F');
    f.block = r.hex(13, 0, kPakMaxBlocks - 1);
    f.command = r.hex(15, 0, kPakMaxCommands - 1);
    f.d_block = r.hex(17, 0, 255);
    f.d_command = r.hex(19, 0, 255);
    // The D position is none (FF FF) or a command of the table.
    if (!(f.d_block == 0xFF && f.d_command == 0xFF)) {
        // The values were already taken above; these two calls only mark a position outside the
        // tables.
        r.hex(17, 0, kPakMaxBlocks - 1);
        r.hex(19, 0, kPakMaxCommands - 1);
    }
    r.tilde(21);
    // With infinite copies the count goes on from 0 after 9.
    const char* copies = f.infinite ? "0123456789" : "123456789";
    f.main_copy = r.one_of(22, copies);
    r.tilde(23);
    f.spage_copy = r.one_of(24, copies);
    f.spage_block = r.hex(25, 0, kPakMaxBlocks - 1);
    r.tilde(27);
    f.loop_done = r.flag(28, 'T', 'F');
    f.loop_count = r.hex(29, 0, 9);
    f.reps_left = r.hex(31, 0, 255);
    f.run_block = r.hex(33, 0, kPakMaxBlocks - 1);
    r.tilde(35);
    f.debug = r.flag(36, 'T', 'F');
    f.trace = r.flag(37, 'T', 'F');
    r.tilde(38);
    f.spage_index = r.digit(39, 0, 1);
    f.screen = r.digit(40, 1, 9);
    // '@' and the bits of screens 1 to 5.
    for (size_t i = 0; i < size_t(kPageLetters); ++i)
        if ((uint8_t(sl[p + 41 + i]) & 0xE0) != 0x40) r.mark(41 + i);
    f.pages.assign(sl + p + 41, kPageLetters);
    r.tilde(67);
    if (r.bad()) return bad(err, sl, r.bad_at());
    return 0;
}

// A setting the printer file locked keeps its value; the others take the
// stateline's, unlocked.
char unless_locked(char current, char from_line) {
    // Lower case means locked: a current 'd' stays 'd' whatever the line says, while a current 'D'
    // with 'f' from the line becomes 'F'.
    return plat::ascii_is_lower(current) ? current : plat::ascii_upper(from_line);
}

void append_hex(std::string& s, int n, bool& ok) {
    char h[3];
    // ok is only ever cleared, so one test after all the appends covers them all. A failed number
    // adds no digits and shifts the rest, so the text must not be used then.
    if (!to_hex(n, h)) ok = false;
    s += h;
}

}  // namespace

bool to_hex(int n, char out[3]) {
    if (n < 0 || n > 255) {
        out[0] = 0;
        return false;
    }
    std::snprintf(out, 3, "%02X", unsigned(n));
    return true;
}

int ck_stateline(const char* sl, PakError& err) {
    err = PakError{};
    if (!sl) sl = "";
    if (st.pak_trace) pak_warn("--SL %s", sl);
    // Looks at one character more than allowed, enough to tell that a text is too long without
    // scanning all of it.
    const size_t n = strnlen(sl, kStatelineMax + 1);
    if (n > kStatelineMax) return fail(err, "ck_stateline() oversized");
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = uint8_t(sl[i]);
        if (c < 33 || c > 126) return fail(err, std::string("ck_stateline() bad char/s <") + (sl + i) + ">");
    }
    // A K line is held only to the length and character rules; its groups are not checked here.
    if (plat::ascii_upper(sl[0]) == 'K') return 0;
    const char* p = sl;
    for (int t = 0; t < kTildes; ++t) {
        p = std::strchr(p, '~');
        if (!p) return fail(err, std::string("ck_stateline # of ~ <") + sl + ">");
        ++p;
    }
    if (std::strcmp(p, "4") != 0) return fail(err, std::string("ck_stateline() bad ver <") + sl + ">");
    return 0;
}

int build_stateline(char letter, PakError& err) {
    err = PakError{};
    if (st.menu == 1) {
        // The copy and block of the menu not in use get values parse() accepts. They are set in st
        // itself, and remain so even if the build fails later.
        st.spage_copy = '1';
        st.spage_block = 0x30;
    } else if (st.menu == 2) {
        st.main_copy = '1';
    } else {
        return fail(err, "build_stateline() st.menu bad");
    }
    const bool spage_ok = st.spage_index == 0 || st.spage_index == 1;
    // An index out of range borrows menu 0 to stay inside the array; the digit 9 written for it
    // below makes parse() refuse the text.
    const SinglePageMenu& menu = spage[spage_ok ? size_t(st.spage_index) : 0];

    bool ok = true;
    std::string s(1, letter);
    s += '~';
    s += st.selected_item;
    if (st.menu == 2) s += '^';
    s += st.job_key;
    s += '~';
    append_hex(s, st.carried, ok);
    append_hex(s, st.prtline, ok);
    s += st.order_f;
    s += st.infinite_copies ? 'N' : 'F';
    s += st.copies_key;
    s += st.stage_f;
    append_hex(s, st.current_printer, ok);
    s += st.align_due ? 'T' : 'F';
    s += st.config_check ? 'N' : 'F';
    append_hex(s, st.cur_block, ok);
    append_hex(s, st.cur_command, ok);
    append_hex(s, st.d_block, ok);
    append_hex(s, st.d_command, ok);
    s += '~';
    s += st.main_copy;
    s += '~';
    s += st.spage_copy;
    append_hex(s, st.spage_block, ok);
    s += '~';
    s += st.loop_done ? 'T' : 'F';
    append_hex(s, st.loop_count, ok);
    append_hex(s, st.reps_left, ok);
    append_hex(s, st.run_block, ok);
    s += '~';
    s += st.debug_mode ? 'T' : 'F';
    s += st.pak_trace ? 'T' : 'F';
    s += '~';
    s += char('0' + (spage_ok ? st.spage_index : 9));
    // The '?' is no digit, so parse() refuses a screen number outside 1 to 9.
    s += menu.page >= 1 && menu.page <= 9 ? char('0' + menu.page) : '?';
    std::string pages(kPageLetters, '@');
    for (int b = 0; b < kSpageBlocks; ++b) {
        const char letter_of = menu.shown[size_t(b)];
        const int screen = menu.shownpg[size_t(b)];
        if (!menu.selected[size_t(b)] || letter_of < 'A' || letter_of > 'Z') continue;
        if (screen < 1 || screen > kMaxScreens) continue;
        // Each letter has one character, with a bit per screen: a selected block shown as C on
        // screen 2 turns the third '@' (40h) into 'B' (42h). Five bits reach 5Fh at most, so the
        // result stays printable and is never a tilde.
        pages[size_t(letter_of - 'A')] = char(pages[size_t(letter_of - 'A')] | (1 << (screen - 1)));
    }
    s += pages;
    s += "~4";
    if (!ok) return fail(err, "to_hex()");
    // What cannot be read back is refused now, not after the hand-over.
    Fields f;
    if (parse(s.c_str(), f, err) != 0) return 1;
    st.stateline = s;
    return 0;
}

int get_stateline_data(const char* sl, StatelineFlags& flags, PakError& err) {
    Fields f;
    if (parse(sl ? sl : "", f, err) != 0) return 1;
    // sl cannot be null here, since the empty text used in its place fails in parse().
    st.stateline = sl;
    st.carried = f.carried;
    st.prtline = f.prtline;
    st.order_f = unless_locked(st.order_f, f.order);
    st.infinite_copies = f.infinite;
    // 'L' in copies_f keeps the present copies key, as lower case does for the order and the
    // stage.
    if (st.copies_f != 'L') st.copies_key = f.copies_key;
    st.stage_f = unless_locked(st.stage_f, f.stage);
    st.current_printer = f.printer;
    st.align_due = f.align;
    st.config_check = f.config;
    st.cur_block = f.block;
    st.cur_command = f.command;
    st.d_block = uint8_t(f.d_block);
    st.d_command = uint8_t(f.d_command);
    st.main_copy = f.main_copy;
    st.spage_copy = f.spage_copy;
    st.spage_block = f.spage_block;
    st.loop_done = f.loop_done;
    st.loop_count = f.loop_count;
    st.reps_left = f.reps_left;
    st.run_block = f.run_block;
    st.spage_index = f.spage_index;
    spage[size_t(f.spage_index)].page = f.screen;
    // Kept as letters with screen bits; the selected flags of the menu are not set here.
    st.spage_selection = f.pages;
    flags.debug = f.debug;
    flags.trace = f.trace;
    return 0;
}

int replay_menu_keys(const char* sl, PakError& err) {
    if (!sl) sl = "";
    if (ck_stateline(sl, err) != 0) return 1;
    const char* first = std::strchr(sl, '~');
    // Possible only for a K line, which may have no tilde: there is nothing to type, and that is
    // no error.
    if (!first) return 0;
    const char* second = std::strchr(first + 1, '~');
    // Without a second tilde, everything after the first is taken as keys.
    const std::string keys(first + 1, second ? size_t(second - first - 1) : std::strlen(first + 1));
    push_string(keys.c_str());
    return 0;
}
