/*
 * Checks the way from terminal bytes to 16-bit PC key codes. KeyDecoder turns escape sequences,
 * control bytes and UTF-8 text into codes; it keeps an unfinished sequence between feed calls
 * until more bytes complete it or flush, which stands for the timeout, settles it. key_name and
 * key_from_name convert codes to text and back, which also makes failed comparisons readable. The
 * last test installs its own display and input hooks to see when kbd_read brings the screen up to
 * date.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/video.h"

using namespace plat;

namespace {

using Keys = std::vector<uint16_t>;

// The flush at the end settles what only a timeout can: ESC O alone could still be the start of an
// SS3 sequence, and becomes Alt-O here.
Keys decode_whole(const std::string& bytes) {
    KeyDecoder d;
    Keys out;
    d.feed(bytes, out);
    d.flush(out);
    return out;
}

// Cuts the input at every byte, inside sequences and UTF-8 characters alike. There must be no
// flush between the bytes, or each ESC would come out as the Esc key.
Keys decode_bytewise(const std::string& bytes) {
    KeyDecoder d;
    Keys out;
    for (char c : bytes) d.feed(std::string_view(&c, 1), out);
    d.flush(out);
    return out;
}

// Key names convert back to the same code, so two different codes cannot print alike.
std::string names(const Keys& keys) {
    std::string s;
    for (uint16_t k : keys) s += key_name(k) + " ";
    return s;
}

// bytes is built from a C string literal, so a zero byte in a case would cut it short there.
struct Case {
    const char* what;
    std::string bytes;
    Keys keys;
};

// In the xterm forms the number after the semicolon is the modifier: 2 is Shift, 3 Alt and 5 Ctrl,
// so ESC [ 1 ; 5 D is Ctrl-Left. Other values, such as 7 and 9 below, must drop the whole sequence
// and not leave its tail behind as text.
const std::vector<Case>& cases() {
    // A hex escape takes in every hex digit after it, so "\x1b" "a" and "\x1b" "7" are split into
    // two literals. In the broken UTF-8 case FF cannot start a character, C3 lacks its second byte
    // because '(' follows, and E2 95 is one byte short at the flush; only '(' is left as a key.
    static const std::vector<Case> c = {
        // xterm / xterm-256color
        {"xterm F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {key::F1, key::F2, key::F3, key::F4}},
        {"xterm F5 F10 F11 F12", "\x1b[15~\x1b[21~\x1b[23~\x1b[24~", {key::F5, key::F10, key::F11, key::F12}},
        {"xterm Shift-F1 Shift-F10", "\x1b[1;2P\x1b[21;2~", {key::shift_fn(1), key::shift_fn(10)}},
        {"xterm Ctrl-F3 Ctrl-F5", "\x1b[1;5R\x1b[15;5~", {key::ctrl_fn(3), key::ctrl_fn(5)}},
        {"xterm Alt-F2 Alt-F10", "\x1b[1;3Q\x1b[21;3~", {key::alt_fn(2), key::alt_fn(10)}},
        {"xterm arrows CSI and SS3", "\x1b[A\x1b[B\x1bOC\x1bOD", {key::Up, key::Down, key::Right, key::Left}},
        {"xterm Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {key::Home, key::End, key::Home, key::End}},
        {"xterm editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key::Ins, key::Del, key::PgUp, key::PgDn}},
        {"xterm Ctrl-cursor", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~\x1b[1;5A\x1b[1;5B",
         {key::CtrlLeft, key::CtrlRight, key::CtrlHome, key::CtrlEnd, key::CtrlPgUp, key::CtrlPgDn,
          key::CtrlUp, key::CtrlDown}},
        {"xterm Shift-arrow is the arrow", "\x1b[1;2A", {key::Up}},
        {"Shift-Tab", "\x1b[Z", {key::ShiftTab}},
        // screen / tmux
        {"screen Home End", "\x1b[1~\x1b[4~", {key::Home, key::End}},
        // Linux console
        {"linux F1 F5", "\x1b[[A\x1b[[E", {key::F1, key::F5}},
        {"linux Shift-F3 Shift-F10", "\x1b[25~\x1b[34~", {key::shift_fn(3), key::shift_fn(10)}},
        // rxvt
        {"rxvt F1 Home End", "\x1b[11~\x1b[7~\x1b[8~", {key::F1, key::Home, key::End}},
        {"rxvt Ctrl keys", "\x1bOd\x1b[5^\x1b[11^", {key::CtrlLeft, key::CtrlPgUp, key::ctrl_fn(1)}},
        // Control bytes
        {"Enter is CR, LF is Ctrl-J", "\r\n", {key::Enter, 10}},
        {"DEL and ^H are Backspace", "\x7f\b", {key::Backspace, key::Backspace}},
        {"control keys as themselves", "\x03\x13\x11\x16\x18\t", {3, 19, 17, 22, 24, key::Tab}},
        // Alt
        {"Alt-letter either case", "\x1bp\x1bP\x1b" "a", {key::alt('p'), key::alt('p'), key::alt('a')}},
        {"Alt-digit Alt-= Alt--", "\x1b" "7\x1b" "0\x1b=\x1b-", {key::alt_digit(7), key::alt_digit(0), key::AltEquals, key::AltMinus}},
        {"Alt-O after the timeout", "\x1bO", {key::alt('o')}},
        {"Esc Esc then an arrow", "\x1b\x1b\x1b[A", {key::Esc, key::Esc, key::Up}},
        {"Esc before a key without Alt", "\x1b\r", {key::Esc, key::Enter}},
        // Text
        {"printable ASCII", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
        {"UTF-8 to CP437", "\xc3\xa9\xe2\x95\x94\xc2\xa0", {0x82, 0xC9, 0xFF}},
        {"no PC glyph or a control glyph: dropped", "\xe2\x82\xac\xe2\x98\xbax", {'x'}},
        {"broken UTF-8 dropped", "\xff\xc3(\xe2\x95", {'('}},
        {"keys mixed with text", "a\x1b[Ab", {'a', key::Up, 'b'}},
        // Unknown sequences vanish whole
        {"bracketed paste marks", "\x1b[200~x\x1b[201~", {'x'}},
        {"terminal reply", "\x1b[?1;2c", {}},
        {"unknown modifier", "\x1b[1;9Q\x1b[15;7~y", {'y'}},
        {"unknown SS3", "\x1bO5Zq", {'q'}},
        {"a sequence cut by a new one", "\x1b[12\x1b[B", {key::Down}},
        {"lone CSI at the timeout", "\x1b[", {}},
    };
    return c;
}

}  // namespace

TEST(KeyDecoder, SequencesOfEachTerminalWholeAndSplit) {
    for (const Case& c : cases()) {
        // The result must not depend on how the bytes happen to be cut into reads, so both runs
        // have the same expectation.
        EXPECT_EQ(names(decode_whole(c.bytes)), names(c.keys)) << c.what;
        EXPECT_EQ(names(decode_bytewise(c.bytes)), names(c.keys)) << c.what << " (split)";
    }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder d;
    Keys out;
    d.feed("\x1b", out);
    // After ESC alone the decoder cannot tell the Esc key from the start of a sequence, so it
    // gives no key and reports itself pending.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.pending());
    d.flush(out);
    // Braces make a list of one key; parentheses would make a vector of 27 zeros.
    EXPECT_EQ(out, Keys{key::Esc});
    EXPECT_FALSE(d.pending());
    // What follows the timeout is a key of its own, not the rest of a sequence.
    out.clear();
    d.feed("[A", out);
    // The extra parentheses keep the macro from splitting its arguments at the comma between the
    // braces.
    EXPECT_EQ(out, (Keys{'[', 'A'}));

    // Alt-letter needs no timeout.
    out.clear();
    d.feed("\x1bx", out);
    EXPECT_EQ(out, Keys{key::alt('x')});
    EXPECT_FALSE(d.pending());

    // A half sequence waits for the rest.
    out.clear();
    // The two parts join to ESC [ 1 ; 5 D. The first ends after the semicolon, where no final byte
    // has come yet.
    d.feed("\x1b[1;", out);
    EXPECT_TRUE(out.empty());
    d.feed("5D", out);
    EXPECT_EQ(out, Keys{key::CtrlLeft});
}

TEST(KeyDecoder, EndlessSequenceDoesNotGrowTheBuffer) {
    KeyDecoder d;
    Keys out;
    // None of the 200 digits is a final byte, so the sequence would stay open for good. The
    // decoder has to give it up without turning the digits into keys.
    d.feed("\x1b[" + std::string(200, '1'), out);
    d.feed("z", out);
    // Were the sequence still open, z would be its final byte and vanish with it.
    EXPECT_EQ(out, Keys{'z'});
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, AddedSequences) {
    KeyDecoder d;
    Keys out;
    d.add("\x1b[99~", key::F9);
    d.add("\x1b[25~", key::shift_fn(1));  // known: keeps Shift-F3
    d.add("q", key::F1);                   // plain bytes keep their meaning
    d.feed("\x1b[99~\x1b[25~q", out);
    EXPECT_EQ(names(out), names({key::F9, key::shift_fn(3), 'q'}));
}

TEST(KeyNames, EveryCodeRoundTrips) {
    // The counter is wider than 16 bits because a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would not end. Codes that belong to no key are included and need a name too, such as
    // 0x00E9.
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        const std::string n = key_name(uint16_t(c));
        auto back = key_from_name(n);
        // ASSERT ends the test at the first bad code instead of printing thousands of failures.
        ASSERT_TRUE(back.has_value()) << n;
        ASSERT_EQ(*back, c) << n;
    }
}

TEST(KeyNames, KnownNamesWithoutCase) {
    // Keys without a character have the scan code in the high byte and zero in the low one: F3 is
    // 0x3D00. Several names may share a code, as Backspace and Ctrl-H do with 8, so a name need
    // not come back in the spelling it went in with.
    const std::pair<const char*, uint16_t> known[] = {
        {"Enter", 13},        {"esc", 27},          {"F3", 0x3D00},       {"F12", 0x8600},
        {"Shift-F1", 0x5400}, {"ctrl-f10", 0x6700}, {"Alt-F2", 0x6900},   {"ALT-P", 0x1900},
        {"Alt-7", 0x7E00},    {"Alt-0", 0x8100},    {"Alt-=", 0x8300},    {"Alt--", 0x8200},
        {"Ctrl-C", 3},        {"Ctrl-Left", 0x7300}, {"Shift-Tab", 0x0F00}, {"Home", 0x4700},
        {"PgDn", 0x5100},     {"Ins", 0x5200},      {"Del", 0x5300},      {"Backspace", 8},
        {"Tab", 9},           {"Space", 32},        {"0x3b00", 0x3B00},   {"x", 'x'},
        {"Escape", 27},       {"Ctrl-H", 8},
    };
    for (auto [name, code] : known) {
        auto got = key_from_name(name);
        ASSERT_TRUE(got.has_value()) << name;
        EXPECT_EQ(*got, code) << name;
    }
    EXPECT_EQ(key_name(0x3D00), "F3");
    EXPECT_EQ(key_name(0x1900), "Alt-P");
    // Of the names for 8, key_name picks Backspace and not Ctrl-H.
    EXPECT_EQ(key_name(8), "Backspace");
    EXPECT_EQ(key_name(0x00E9), "0x00E9");
    // Refused are the empty name, a function key past F12, a prefix without its key, hex without
    // digits, with five digits or with non-digits, and a known name with a letter too many.
    for (const char* bad : {"", "F13", "Alt-", "Ctrl-", "0x", "0x12345", "0xZZ", "Enterx", "Shift-F"})
        EXPECT_FALSE(key_from_name(bad).has_value()) << bad;
}

namespace {
// Kept outside the test so that the hooks, lambdas without captures, can reach them.
int g_presents = 0;
bool g_key_waiting = false;
}  // namespace

TEST(Keyboard, ReadFlushesTheScreenOnlyBeforeWaiting) {
    DisplayOps d;
    d.present = [](const CellBuffer&, const CursorState&, bool) { ++g_presents; };
    display_install(DisplayKind::headless, d);
    InputOps in;
    // read answers at once whatever available says, so the empty-keyboard case can be played
    // without blocking.
    in.available = [] { return g_key_waiting; };
    in.read = [] { return uint16_t('k'); };
    input_install(in);

    // Zeroed after both installs, so that only what kbd_read causes is counted.
    g_presents = 0;
    g_key_waiting = true;
    EXPECT_EQ(kbd_read(), 'k');
    // A key that is already there is taken without a redraw.
    EXPECT_EQ(g_presents, 0);
    g_key_waiting = false;
    EXPECT_EQ(kbd_read(), 'k');
    // With no key there the program is about to wait, so the user must first see the current
    // screen.
    EXPECT_EQ(g_presents, 1);

    // No input at all: Esc rather than a hang.
    input_install(InputOps{});
    EXPECT_FALSE(kbd_available());
    EXPECT_EQ(kbd_read(), key::Esc);
    display_stop();
}
