#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/video.h"

using namespace plat;

TEST(TerminalColour, PcOrderToAnsiOrder) {
    // The PC has blue in bit 0 and red in bit 2, ANSI the other way round. Those two bits change
    // places while green and brightness stay: 1 becomes 4, 3 becomes 6 and 9 becomes 12.
    const int want[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(pc_to_ansi_colour(pc), want[pc]) << pc;
}

TEST(TerminalColour, AttributeOnSixteenAndEightColours) {
    // The low four bits of an attribute are the foreground, the next three the background, the top
    // one blink. 0x4E has foreground 14, which becomes 11, and background 4, which becomes 1. With
    // 8 colours the brightness is carried by bold: 0x6A has foreground 10, which becomes colour 2
    // in bold, on background 3.
    const struct { uint8_t attr; int colours; TermColour want; } cases[] = {
        {0x07, 256, {7, 0, false, false}},  {0x1F, 256, {15, 4, false, false}},
        {0x4E, 16, {11, 1, false, false}},  {0x30, 16, {0, 6, false, false}},
        {0x8C, 16, {9, 0, false, true}},    {0x1F, 8, {7, 4, true, false}},
        {0x0E, 8, {3, 0, true, false}},     {0x07, 8, {7, 0, false, false}},
        {0xF0, 8, {0, 7, false, true}},     {0x6A, 8, {2, 3, true, false}},
    };
    for (const auto& c : cases) {
        const TermColour got = attr_to_colour(c.attr, c.colours);
        EXPECT_EQ(got.fg, c.want.fg) << std::hex << int(c.attr) << " " << std::dec << c.colours;
        EXPECT_EQ(got.bg, c.want.bg) << std::hex << int(c.attr) << " " << std::dec << c.colours;
        EXPECT_EQ(got.bold, c.want.bold) << std::hex << int(c.attr) << " " << std::dec << c.colours;
        EXPECT_EQ(got.blink, c.want.blink) << std::hex << int(c.attr) << " " << std::dec << c.colours;
    }
}

namespace {

// TERM set for one test, restored after.
class TermVar {
public:
    explicit TermVar(const char* value) {
        // Copied because a later setenv may make the pointer invalid. had_ tells an empty TERM
        // from an unset one, so the destructor can restore either.
        if (const char* old = std::getenv("TERM")) old_ = old, had_ = true;
        if (value) ::setenv("TERM", value, 1);
        else ::unsetenv("TERM");
    }
    ~TermVar() {
        if (had_) ::setenv("TERM", old_.c_str(), 1);
        else ::unsetenv("TERM");
    }

private:
    std::string old_;
    bool had_ = false;
};

// The terminal on a pty (the keyboard side, which also gives the size) with
// the screen output captured in a file.
class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        winsize ws{};
        // Just high enough for the full screen; one row fewer brings up the notice.
        ws.ws_row = 25;
        ws.ws_col = 80;
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
        // A descriptor of its own, so that fclose on in_ leaves slave_ open for the checks and for
        // its own close.
        in_ = ::fdopen(::dup(slave_), "r");
        out_ = std::tmpfile();
        ASSERT_TRUE(in_ && out_);
        video_reset();
        // Short, so that the lone ESC is settled quickly; TearDown sets 50 for what follows.
        terminal_set_esc_timeout(20);
        std::string err;
        ASSERT_TRUE(terminal_start(err, out_, in_)) << err;
        ASSERT_EQ(display_kind(), DisplayKind::terminal);
    }
    void TearDown() override {
        // Stopped while both streams are open, because giving the terminal back still uses them.
        display_stop();
        terminal_set_esc_timeout(50);
        video_reset();
        if (in_) std::fclose(in_);
        if (out_) std::fclose(out_);
        ::close(master_);
        ::close(slave_);
    }

    // What was written to the screen since the last call.
    std::string output() {
        struct stat st {};
        ::fstat(::fileno(out_), &st);
        std::string s(size_t(st.st_size) - read_, '\0');
        // pread leaves the file position alone, so the terminal goes on writing at the end. With
        // 130 bytes in the file and read_ at 100, it fetches the last 30.
        ssize_t n = ::pread(::fileno(out_), s.data(), s.size(), off_t(read_));
        s.resize(n > 0 ? size_t(n) : 0);
        read_ += s.size();
        return s;
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        // The pty hands bytes over asynchronously.
        pollfd p{slave_, POLLIN, 0};
        ::poll(&p, 1, 1000);
    }
    // Both ends of a pty share one window size, so setting it on the master changes what the
    // terminal side sees.
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = uint16_t(rows);
        ws.ws_col = uint16_t(cols);
        ::ioctl(master_, TIOCSWINSZ, &ws);
        ::raise(SIGWINCH);  // the pty is not our controlling terminal
    }
    // No runs of one character, which the terminal could repeat cheaply.
    static void fill(uint8_t attr) {
        // Row 0 starts A B C D and each row begins one letter later, so neighbouring cells differ.
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) video_put(r, c, uint8_t('A' + (r + c) % 26), attr);
    }

    // Set when the fixture is constructed, so TERM is in place before SetUp starts the terminal,
    // and restored only after TearDown.
    TermVar term_{"xterm-256color"};
    int master_ = -1, slave_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    size_t read_ = 0;
};

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

}  // namespace

TEST_F(TerminalTest, SendsOnlyWhatChanged) {
    fill(0x1F);
    video_flush();
    const uint64_t before = terminal_bytes_written();
    const std::string full = output();
    EXPECT_GT(full.size(), size_t(kRows * kCols));
    // This is the first output() call, so the counter must agree with the file from its first
    // byte, start sequences included.
    EXPECT_EQ(before, full.size());

    video_flush();
    EXPECT_EQ(output(), "");  // nothing changed, nothing sent

    video_put(12, 40, 0xC9, 0x1F);
    video_flush();
    const std::string one = output();
    EXPECT_TRUE(has(one, "\u2554")) << one;
    // One cell needs a cursor move, colours and a three-byte glyph, far less than a full screen.
    EXPECT_LT(one.size(), 64u) << one;

    // Drops the knowledge of what the terminal shows, so unchanged cells are sent again.
    video_invalidate();
    video_flush();
    EXPECT_GT(output().size(), size_t(kRows * kCols));
}

// Only the change itself goes out: a character typed where the cursor is is
// its glyph alone, nothing is reset at the end of an update, a move takes
// the shortest way, and the last cell of the screen leaves the cursor where
// only an absolute move finds it again.
TEST_F(TerminalTest, AnUpdateIsTheChangeAlone) {
    fill(0x1F);
    video_set_cursor(5, 10);
    video_flush();
    output();
    struct { int row, col; uint8_t ch, attr; int cursor_row, cursor_col; const char* want; } steps[] = {
        {5, 10, 'x', 0x1F, 5, 11, "x"},   // typed: the glyph
        {5, 11, 'y', 0x1F, 5, 12, "y"},
        {5, 14, 'z', 0x1F, 5, 15, "RSz"},   // the two cells between, written again
        {5, 16, 'w', 0x4E, 5, 17, "U\x1b[93;41mw"},   // colours only when they change
        {6, 17, 'v', 0x4E, 6, 18, "\nv"},   // down one row
        {24, 79, 'Q', 0x4E, 0, 0, "\x1b[25;80HQ\x1b[H"},   // the last cell, then home
        {0, 40, 'P', 0x4E, 0, 41, "\x1b[41GP"},
    };
    for (const auto& st : steps) {
        video_put(st.row, st.col, st.ch, st.attr);
        video_set_cursor(st.cursor_row, st.cursor_col);
        video_flush();
        EXPECT_EQ(output(), st.want) << st.row << "," << st.col;
    }
}

TEST_F(TerminalTest, ColoursGlyphsAndCursor) {
    video_put(0, 0, 0xB3, 0x1F);  // bright white on blue
    video_put(0, 1, 0x10, 0x4E);  // yellow on red
    video_set_cursor_shape(0x20, 0);
    video_flush();
    const std::string s = output();
    EXPECT_TRUE(has(s, "\x1b[97;44m\u2502")) << s;
    EXPECT_TRUE(has(s, "\x1b[93;41m\u25BA")) << s;
    EXPECT_TRUE(has(s, "\x1b[?25l")) << s;  // hidden

    video_set_cursor(3, 4);
    video_set_cursor_shape(0, 7);
    video_flush();
    const std::string block = output();
    EXPECT_TRUE(has(block, "\x1b[4;5H")) << block;
    EXPECT_TRUE(has(block, "\x1b[?12;25h")) << block;  // the very visible cursor

    video_set_cursor_shape(6, 7);
    video_flush();
    EXPECT_TRUE(has(output(), "\x1b[?25h"));
}

TEST_F(TerminalTest, ControlKeysArriveAsCodes) {
    // The settings belong to the device, not the descriptor, so slave_ shows what was set through
    // in_.
    termios t{};
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    // With these on, the terminal driver would act on Ctrl-C, Ctrl-V, Ctrl-S and Ctrl-Q itself and
    // turn Enter into a line feed.
    EXPECT_EQ(t.c_lflag & (ISIG | IEXTEN | ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);

    type("\x03\x13\x11\x16\r\x1b[1;5D\xc3\xa9");
    for (uint16_t want : {uint16_t(3), uint16_t(19), uint16_t(17), uint16_t(22), key::Enter, key::CtrlLeft,
                          uint16_t(0x82)})
        EXPECT_EQ(key_name(kbd_read()), key_name(want));
    EXPECT_FALSE(kbd_available());

    // A lone ESC is Esc once the timeout has run out; ESC + letter is Alt-.
    type("\x1b");
    EXPECT_FALSE(kbd_available());
    EXPECT_EQ(kbd_read(), key::Esc);
    type("\x1bp");
    EXPECT_TRUE(kbd_available());
    EXPECT_EQ(kbd_read(), key::alt('p'));

    // Stopped early to see the settings restored; TearDown then stops the display a second time,
    // which must do no harm.
    display_stop();
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    EXPECT_NE(t.c_lflag & ISIG, 0u);  // given back
    EXPECT_NE(t.c_iflag & ICRNL, 0u);
}

TEST_F(TerminalTest, ClosedInputEndsWithEsc) {
    ::close(master_);
    // Closing the master hangs up the input. The new descriptor gives TearDown something of its
    // own to close.
    master_ = ::open("/dev/null", O_RDONLY);
    EXPECT_EQ(kbd_read(), key::Esc);
}

TEST_F(TerminalTest, TooSmallShowsANoticeUntilEnlarged) {
    fill(0x07);
    video_flush();
    output();
    resize(24, 80);
    video_put(0, 0, 'Q', 0x07);
    video_flush();
    std::string s = output();
    EXPECT_TRUE(has(s, "please enlarge the window")) << s;
    EXPECT_FALSE(has(s, "Q")) << s;

    resize(30, 100);
    EXPECT_FALSE(kbd_available());  // a wait notices the resize and repaints
    s = output();
    // The Q written while the window was too small stayed in the buffer, in front of the B C D of
    // fill.
    EXPECT_TRUE(has(s, "QBCD")) << s;
    EXPECT_GT(s.size(), size_t(kRows * kCols));
}

TEST_F(TerminalTest, SuspendGivesTheTerminalBackAndResumeRepaints) {
    fill(0x07);
    video_flush();
    output();
    display_suspend();
    EXPECT_TRUE(has(output(), "\x1b[?1049l"));
    terminal_beep();  // the child owns the terminal now
    EXPECT_EQ(output(), "");
    termios t{};
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    EXPECT_NE(t.c_lflag & ECHO, 0u);

    display_resume();
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    EXPECT_EQ(t.c_lflag & ECHO, 0u);
    const std::string s = output();
    EXPECT_TRUE(has(s, "\x1b[?1049h"));
    // Resuming repaints the full screen by itself, without a video_flush.
    EXPECT_GT(s.size(), size_t(kRows * kCols));
    terminal_beep();
    EXPECT_EQ(output(), "\a");
}

TEST(TerminalStart, UnusableTerminalsSayHowToFixIt) {
    // The first two and the path are refused over the value of TERM itself. vt100 and dumb are
    // known types, but have no colour.
    const struct { const char* term; const char* says; } cases[] = {
        {nullptr, "TERM"},
        {"", "TERM"},
        {"no-such-terminal-xyz", "Unknown terminal type"},
        {"../../etc/passwd", "TERM"},
        {"vt100", "colour"},
        {"dumb", "colour"},
    };
    for (const auto& c : cases) {
        TermVar tv(c.term);
        FILE* out = std::tmpfile();
        // Not a terminal either, yet the message must still be about the terminal type.
        FILE* in = std::fopen("/dev/null", "r");
        std::string err;
        EXPECT_FALSE(terminal_start(err, out, in)) << (c.term ? c.term : "(unset)");
        EXPECT_TRUE(has(err, c.says)) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        // A failed start must not leave the terminal installed as the display.
        EXPECT_NE(display_kind(), DisplayKind::terminal);
        std::fclose(out);
        std::fclose(in);
    }
}
