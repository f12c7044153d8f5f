/*
 * Shows an 80 by 25 cell buffer on a terminal through ncurses and turns the bytes the terminal
 * sends into PC key codes. terminal_start installs the term_ functions as display and input
 * operations, and they share the one Term g. Output goes from draw through ncurses into a memory
 * file, which relay copies to the terminal; input goes from pump through the decoder into the
 * queue that term_read empties. The signal handler only flags a resize, and check_winch acts on it
 * at the next present, key test or read.
 */
#include "platform/terminal.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/video.h"

namespace plat {

namespace {

constexpr char kTooSmall[] =
    "The screen must be at least 80 columns by 25 rows: please enlarge the window.";

// ncurses writes to its own descriptor with write(2), past any FILE* wrapper.
// It is given a memory file instead; after every update the bytes are copied
// to the real terminal, which is where they are counted. A memory file never
// fills up, so an update can never block on it.
struct Term {
    bool started = false;
    bool suspended = false;
    SCREEN* screen = nullptr;
    FILE* curses_out = nullptr;
    FILE* curses_in = nullptr;
    int relay_fd = -1;

    int out_fd = -1;
    FILE* out_file = nullptr;  // when the output has no descriptor
    bool out_dead = false;
    int in_fd = -1;
    int tty_fd = -1;  // /dev/tty opened by us

    // fd is -1 when there is nothing to restore. Entry 0 belongs to the input and entry 1 to the
    // output.
    struct Saved { int fd = -1; termios tio{}; };
    Saved saved[2];

    int colours = 8;
    int max_pairs = 0;
    int next_pair = 1;
    // Holds -1 for a colour combination that has no ncurses pair yet; pair_for fills it on first
    // use.
    int pair_of[16][16];
    bool style_known[256];
    attr_t style_attrs[256];
    short style_pair[256];

    // What ncurses was last given, which draw compares against; it counts only while shown_valid
    // is set.
    CellBuffer shown{};
    bool shown_valid = false;
    // What the program last presented, kept even while the window is too small, so that a resize
    // can redraw without asking the program.
    CellBuffer latest{};
    CursorState latest_cursor{};
    bool have_latest = false;
    int rows = kRows, cols = kCols;
    bool too_small = false;
    // The value -1 means unknown and makes the next set_cursor_mode call reach curs_set.
    int cursor_mode = -1;

    KeyDecoder decoder;
    std::deque<uint16_t> keys;
    int64_t last_byte_ms = 0;
    bool input_eof = false;

    // on_winch writes a byte here to wake the poll in pump; the resize itself is recorded in
    // g_winch.
    int winch_pipe[2] = {-1, -1};
    struct sigaction old_winch {};
};

Term g;
uint64_t g_bytes = 0;
int g_esc_ms = 50;
bool g_atexit = false;

// What a fatal signal needs to give the terminal back, kept where a handler
// can reach it without allocating.
volatile sig_atomic_t g_winch = 0;
int g_winch_write = -1;
char g_leave[256];
size_t g_leave_len = 0;
int g_sig_out_fd = -1;
constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGTERM};
struct sigaction g_old_fatal[3];
bool g_fatal_installed[3];

// The steady clock keeps a change of the system time from stretching or cutting short the wait
// after ESC.
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sends all n bytes or marks the output dead, after which later output is dropped and the program
// goes on. g_bytes counts only what was accepted.
void write_out(const char* p, size_t n) {
    if (g.out_dead) return;
    if (g.out_fd < 0) {
        if (g.out_file) {
            g_bytes += std::fwrite(p, 1, n, g.out_file);
            std::fflush(g.out_file);
        }
        return;
    }
    while (n > 0) {
        ssize_t w = ::write(g.out_fd, p, n);
        if (w > 0) {
            g_bytes += uint64_t(w);
            p += w;
            n -= size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            // The descriptor is non-blocking and full: wait for room instead of spinning, but no
            // more than a second, so that a stalled terminal cannot hang the program.
            pollfd pf{g.out_fd, POLLOUT, 0};
            if (::poll(&pf, 1, 1000) <= 0) { g.out_dead = true; return; }
        } else {
            g.out_dead = true;  // the terminal went away: nothing more to show
            return;
        }
    }
}

// Copies what ncurses wrote since the last call to the terminal.
void relay() {
    if (g.relay_fd < 0) return;
    if (g.curses_out) std::fflush(g.curses_out);
    // The offset equals the number of new bytes, because each call ends by setting it back to 0.
    // pread below does not move it.
    const off_t end = ::lseek(g.relay_fd, 0, SEEK_CUR);
    if (end <= 0) return;
    char buf[16384];
    off_t pos = 0;
    while (pos < end) {
        // With 40000 bytes waiting, the pieces are 16384, 16384 and 7232.
        const size_t want = size_t(end - pos) < sizeof buf ? size_t(end - pos) : sizeof buf;
        ssize_t r = ::pread(g.relay_fd, buf, want, pos);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        write_out(buf, size_t(r));
        pos += r;
    }
    if (::ftruncate(g.relay_fd, 0) != 0) {
        // Nothing to do: the offset is reset below and old bytes are overwritten.
    }
    ::lseek(g.relay_fd, 0, SEEK_SET);
}

// tigetstr answers null for an absent capability and -1 for a name that is no string capability;
// callers need to test for nullptr only.
const char* cap(const char* name) {
    char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// s.fd is set only after tcgetattr succeeded, so any other value than -1 means that tio holds real
// settings.
void save_termios(int fd, Term::Saved& s) {
    s.fd = -1;
    if (fd >= 0 && ::isatty(fd) && ::tcgetattr(fd, &s.tio) == 0) s.fd = fd;
}

// Raw enough that Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-V arrive as keys and Enter
// as CR; output keeps its processing but without the LF -> CR LF mapping, as
// ncurses is told with nonl().
void set_program_modes() {
    for (const Term::Saved& s : g.saved) {
        if (s.fd < 0) continue;
        // Starting from the saved modes and not the current ones gives the same result after a
        // child, whatever modes the child left behind.
        termios t = s.tio;
        t.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
        t.c_oflag &= ~tcflag_t(ONLCR);
        t.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(s.fd, TCSADRAIN, &t);
    }
}

void restore_modes() {
    // TCSADRAIN lets the bytes already written, such as the sequences of endwin, go out before the
    // modes change.
    for (int i = 1; i >= 0; --i)
        if (g.saved[i].fd >= 0) ::tcsetattr(g.saved[i].fd, TCSADRAIN, &g.saved[i].tio);
}

// Does only what a signal handler may do. The pipe is non-blocking, so when it is full the write
// fails at once, and nothing is lost because the flag is already set.
void on_winch(int) {
    g_winch = 1;
    if (g_winch_write >= 0) {
        const char c = 1;
        ssize_t r = ::write(g_winch_write, &c, 1);
        (void)r;
    }
}

// Gives the terminal back and then raises the same signal with its default action, so that the
// parent process sees a death by that signal and not a normal exit.
void on_fatal(int sig) {
    if (g_sig_out_fd >= 0 && g_leave_len > 0) {
        ssize_t r = ::write(g_sig_out_fd, g_leave, g_leave_len);
        (void)r;
    }
    // TCSANOW here, because draining could wait on a terminal that no longer takes output.
    for (int i = 1; i >= 0; --i)
        if (g.saved[i].fd >= 0) ::tcsetattr(g.saved[i].fd, TCSANOW, &g.saved[i].tio);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void install_signals() {
    // Non-blocking at both ends: the handler must not wait on a full pipe, and the loops that
    // empty it must stop when nothing is left.
    if (::pipe2(g.winch_pipe, O_CLOEXEC | O_NONBLOCK) == 0) g_winch_write = g.winch_pipe[1];
    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &sa, &g.old_winch);
    // Only where nobody else decided: a signal that would kill the program
    // first gives the terminal back.
    for (int i = 0; i < 3; ++i) {
        struct sigaction cur {};
        g_fatal_installed[i] = false;
        // platform_init ignores SIGINT before it starts the display, so in that case SIGINT is
        // skipped here and stays ignored.
        if (::sigaction(kFatalSignals[i], nullptr, &cur) != 0 || cur.sa_handler != SIG_DFL) continue;
        struct sigaction fa {};
        fa.sa_handler = on_fatal;
        sigemptyset(&fa.sa_mask);
        ::sigaction(kFatalSignals[i], &fa, &g_old_fatal[i]);
        g_fatal_installed[i] = true;
    }
}

void remove_signals() {
    ::sigaction(SIGWINCH, &g.old_winch, nullptr);
    for (int i = 0; i < 3; ++i) {
        if (!g_fatal_installed[i]) continue;
        struct sigaction cur {};
        ::sigaction(kFatalSignals[i], nullptr, &cur);
        // A handler that someone else installed since then is left in place.
        if (cur.sa_handler == on_fatal) ::sigaction(kFatalSignals[i], &g_old_fatal[i], nullptr);
        g_fatal_installed[i] = false;
    }
    // Cleared once on_winch is no longer installed and before the pipe closes, so the handler
    // cannot write to a closed or reused descriptor.
    g_winch_write = -1;
    for (int& fd : g.winch_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

// Must run while the ncurses screen exists, since cap reads its terminal description. A missing
// capability is skipped, and one that does not fit ends the string, so no sequence is ever cut in
// half.
void build_leave_string() {
    g_leave_len = 0;
    for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
        const char* s = cap(name);
        if (!s) continue;
        const size_t n = std::strlen(s);
        if (g_leave_len + n > sizeof g_leave) break;
        std::memcpy(g_leave + g_leave_len, s, n);
        g_leave_len += n;
    }
}

// Terminfo's key strings, for terminals the built-in table does not know.
void add_terminfo_keys(KeyDecoder& d) {
    char name[8];
    for (int n = 1; n <= 60; ++n) {
        std::snprintf(name, sizeof name, "kf%d", n);
        const char* s = cap(name);
        if (!s) continue;
        // kf13.. are Shift-, kf25.. Ctrl-, kf49.. Alt- function keys.
        const int group = (n - 1) / 12, f = (n - 1) % 12 + 1;
        // kf29 gives group 2 and f 5, which is Ctrl-F5; kf23 gives group 1 and f 11, which takes
        // the second form and becomes 0x8700. A code left at 0 is not added.
        uint16_t code = 0;
        switch (group) {
        case 0: code = key::fn(f); break;
        case 1: code = f <= 10 ? key::shift_fn(f) : uint16_t(0x8700 + (f - 11) * 0x100); break;
        case 2: code = f <= 10 ? key::ctrl_fn(f) : uint16_t(0x8900 + (f - 11) * 0x100); break;
        case 4: code = f <= 10 ? key::alt_fn(f) : uint16_t(0x8B00 + (f - 11) * 0x100); break;
        default: break;  // Ctrl-Shift: the PC has no code for it
        }
        if (code) d.add(s, code);
    }
    static const std::pair<const char*, uint16_t> named[] = {
        {"kcuu1", key::Up},         {"kcud1", key::Down},       {"kcub1", key::Left},
        {"kcuf1", key::Right},      {"khome", key::Home},       {"kend", key::End},
        {"kpp", key::PgUp},         {"knp", key::PgDn},         {"kich1", key::Ins},
        {"kdch1", key::Del},        {"kcbt", key::ShiftTab},    {"kent", key::Enter},
        {"kLFT5", key::CtrlLeft},   {"kRIT5", key::CtrlRight},  {"kUP5", key::CtrlUp},
        {"kDN5", key::CtrlDown},    {"kHOM5", key::CtrlHome},   {"kEND5", key::CtrlEnd},
        {"kNXT5", key::CtrlPgDn},   {"kPRV5", key::CtrlPgUp},   {"kIC5", key::CtrlIns},
        {"kDC5", key::CtrlDel},
    };
    for (auto [capname, code] : named)
        if (const char* s = cap(capname)) d.add(s, code);
}

// Hands out pair numbers in order of first use and does not free them. When none is left, colour
// 12 on 1 falls back to the pair of 4 on 1 if that one exists, else to pair 0.
short pair_for(int fg, int bg) {
    if (fg == COLOR_WHITE && bg == COLOR_BLACK) return 0;  // pair 0 is the terminal's own
    if (g.pair_of[fg][bg] >= 0) return short(g.pair_of[fg][bg]);
    if (g.next_pair < g.max_pairs && g.next_pair < 32767) {
        const int p = g.next_pair;
        // The number is used up only after one of the two calls succeeded, so a failure leaves no
        // gap and no entry in pair_of.
        if (init_extended_pair(p, fg, bg) == OK || init_pair(short(p), short(fg), short(bg)) == OK) {
            ++g.next_pair;
            g.pair_of[fg][bg] = p;
            return short(p);
        }
    }
    // Out of pairs: the nearest of the eight basic colours, else the default.
    if ((fg > 7 || bg > 7) && g.pair_of[fg & 7][bg & 7] >= 0) return short(g.pair_of[fg & 7][bg & 7]);
    return 0;
}

// Works out each attribute byte once and then answers from the cache; a full repaint asks for 2000
// cells.
void style_of(uint8_t attr, attr_t& attrs, short& pair) {
    if (!g.style_known[attr]) {
        const TermColour c = attr_to_colour(attr, g.colours);
        g.style_attrs[attr] = (c.bold ? A_BOLD : A_NORMAL) | (c.blink ? A_BLINK : A_NORMAL);
        g.style_pair[attr] = pair_for(c.fg, c.bg);
        g.style_known[attr] = true;
    }
    attrs = g.style_attrs[attr];
    pair = g.style_pair[attr];
}

void set_cursor_mode(int mode) {
    if (mode == g.cursor_mode) return;
    // Terminals without a very visible cursor refuse mode 2 and get the normal one. The requested
    // mode is recorded either way, so the attempt is not repeated at each draw.
    if (curs_set(mode) == ERR && mode == 2) curs_set(1);
    g.cursor_mode = mode;
}

void show_notice() {
    set_cursor_mode(0);
    werase(stdscr);
    // Broken at blanks so that the words stay whole on a narrow window.
    const int width = COLS > 0 ? COLS : 1;
    std::string_view rest(kTooSmall);
    for (int row = 0; !rest.empty() && row < (LINES > 0 ? LINES : 1); ++row) {
        size_t take = rest.size();
        if (take > size_t(width)) {
            // The search starts at index width, so a word that exactly fills the row is kept: at
            // width 10 the first row is "The screen", with its blank at index 10. A word longer
            // than the row is cut.
            size_t blank = rest.rfind(' ', size_t(width));
            take = blank == std::string_view::npos || blank == 0 ? size_t(width) : blank;
        }
        mvwaddnstr(stdscr, row, 0, rest.data(), int(take));
        rest.remove_prefix(take);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    relay();
    // The notice has overwritten the cells, so the next draw must send all of them.
    g.shown_valid = false;
}

// Passes changed cells to ncurses, or all of them when full is set or shown does not hold. While
// the window is too small it leaves the notice standing.
void draw(const CellBuffer& cells, const CursorState& cursor, bool full) {
    if (g.too_small) return;
    if (full || !g.shown_valid) {
        full = true;
        clearok(curscr, TRUE);
    }
    cchar_t cc;
    wchar_t text[2] = {0, 0};
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const Cell& cell = cells[size_t(r * kCols + c)];
            Cell& seen = g.shown[size_t(r * kCols + c)];
            if (!full && cell == seen) continue;
            seen = cell;
            attr_t attrs;
            short pair;
            style_of(cell.attr, attrs, pair);
            text[0] = wchar_t(cp437_to_unicode(cell.ch));
            setcchar(&cc, text, attrs, pair, nullptr);
            mvwadd_wch(stdscr, r, c, &cc);
        }
    }
    g.shown_valid = true;
    const bool on_screen = cursor.row >= 0 && cursor.row < kRows && cursor.col >= 0 && cursor.col < kCols;
    int mode = 0;
    if (cursor.visible() && on_screen) {
        mode = cursor.end_line - cursor.start_line >= 3 ? 2 : 1;  // a block, or the underline
        wmove(stdscr, cursor.row, cursor.col);
    }
    // Hiding goes out before the update and showing after it, so the cursor does not appear before
    // it is in place.
    if (mode == 0) set_cursor_mode(0);
    wnoutrefresh(stdscr);
    doupdate();
    if (mode != 0) set_cursor_mode(mode);
    relay();
}

// The size of whichever side is a terminal; 80 x 25 when neither is.
void read_size(int& rows, int& cols) {
    rows = kRows;
    cols = kCols;
    winsize ws{};
    // The output side is asked first. The fallback counts as large enough, so redirected output
    // does not bring up the notice.
    for (int fd : {g.out_fd, g.in_fd}) {
        if (fd >= 0 && ::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            cols = ws.ws_col;
            return;
        }
    }
}

// Terminals reset their scrolling region when resized; ncurses sets it again
// from the new size when it resumes after endwin.
void query_size() {
    read_size(g.rows, g.cols);
    g.too_small = g.rows < kRows || g.cols < kCols;
    resize_term(g.rows, g.cols);
    // The terminal may have moved or lost text in the resize, so neither the picture ncurses keeps
    // nor ours can be compared against any more.
    clearok(curscr, TRUE);
    g.shown_valid = false;
}

// ncurses cannot ask the memory file for the size, so it is told through
// LINES and COLUMNS while it starts (its first scrolling region comes from
// them); the environment is put back afterwards.
SCREEN* new_screen(const char* term) {
    int rows, cols;
    read_size(rows, cols);
    // The values are copied because setenv may invalidate the strings getenv returned; afterwards
    // l and c only tell whether the variables were set.
    std::string old_lines, old_cols;
    const char* l = std::getenv("LINES");
    const char* c = std::getenv("COLUMNS");
    if (l) old_lines = l;
    if (c) old_cols = c;
    ::setenv("LINES", std::to_string(rows).c_str(), 1);
    ::setenv("COLUMNS", std::to_string(cols).c_str(), 1);
    SCREEN* s = newterm(term, g.curses_out, g.curses_in);
    if (l) ::setenv("LINES", old_lines.c_str(), 1);
    else ::unsetenv("LINES");
    if (c) ::setenv("COLUMNS", old_cols.c_str(), 1);
    else ::unsetenv("COLUMNS");
    return s;
}

// A resize while the program runs: take the new size and show the screen
// again (or the notice).
void check_winch() {
    if (!g_winch || !g.started || g.suspended) return;
    // Cleared before the size is read, so a resize that arrives in between sets it again and is
    // taken at the next call.
    g_winch = 0;
    char buf[64];
    while (g.winch_pipe[0] >= 0 && ::read(g.winch_pipe[0], buf, sizeof buf) > 0) {
    }
    query_size();
    if (g.too_small) show_notice();
    else if (g.have_latest) draw(g.latest, g.latest_cursor, true);
}

void take_keys(std::vector<uint16_t>& got) {
    for (uint16_t k : got) g.keys.push_back(k);
    got.clear();
}

// Reads what the terminal sent, waiting up to timeout_ms (-1: until input or
// a resize), and resolves a lone ESC once its time has run out.
void pump(int timeout_ms) {
    std::vector<uint16_t> got;
    if (g.in_fd >= 0 && !g.input_eof) {
        pollfd fds[2] = {{g.in_fd, POLLIN, 0}, {g.winch_pipe[0], POLLIN, 0}};
        // The pipe is polled with the keyboard because a resize signal just before poll would not
        // interrupt it, while the byte already in the pipe makes it return.
        const int n = ::poll(fds, g.winch_pipe[0] >= 0 ? 2 : 1, timeout_ms);
        if ((n < 0 && errno != EINTR) || (n > 0 && (fds[0].revents & POLLNVAL))) {
            g.input_eof = true;  // no keyboard to wait for: never spin on it
        } else if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            // A hang-up is read as well, so that bytes still waiting are taken before the end of
            // input shows as a zero read.
            char buf[512];
            const ssize_t r = ::read(g.in_fd, buf, sizeof buf);
            if (r > 0) {
                g.decoder.feed(std::string_view(buf, size_t(r)), got);
                // Each read restarts the ESC wait, so a key sequence that arrives in pieces is not
                // broken up while its bytes keep coming.
                g.last_byte_ms = now_ms();
            } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                g.input_eof = true;
            }
        }
    }
    // When no more input can come, a pending ESC is settled at once instead of after its wait.
    if (g.decoder.pending() && (g.input_eof || g.in_fd < 0 || now_ms() - g.last_byte_ms >= g_esc_ms))
        g.decoder.flush(got);
    take_keys(got);
}

bool term_available() {
    if (!g.started || g.suspended) return false;
    check_winch();
    if (g.keys.empty()) pump(0);
    return !g.keys.empty();
}

// Goes round until a key is queued or input has ended, taking a pending resize before each wait.
// input_ended supplies the result when the terminal is stopped or has no input left.
uint16_t term_read() {
    for (;;) {
        if (!g.started) return input_ended();
        check_winch();
        if (!g.keys.empty()) {
            const uint16_t k = g.keys.front();
            g.keys.pop_front();
            return k;
        }
        if (g.in_fd < 0 || g.input_eof) {
            pump(0);  // resolves a pending ESC
            if (!g.keys.empty()) continue;
            return input_ended();
        }
        int timeout = -1;
        if (g.decoder.pending()) {
            // With 50 ms allowed and 20 gone since the last byte, the poll waits 30. With nothing
            // pending it waits without limit.
            const int64_t left = g_esc_ms - (now_ms() - g.last_byte_ms);
            timeout = left > 0 ? int(left) : 0;
        }
        pump(timeout);
    }
}

void term_present(const CellBuffer& cells, const CursorState& cursor, bool full) {
    if (!g.started || g.suspended) return;
    // Stored before check_winch, so that a redraw after a resize already shows the new cells.
    g.latest = cells;
    g.latest_cursor = cursor;
    g.have_latest = true;
    check_winch();
    draw(cells, cursor, full);
}

void term_suspend() {
    if (!g.started || g.suspended) return;
    endwin();
    // The bytes of endwin are still in the memory file and must reach the terminal before its old
    // modes return.
    relay();
    restore_modes();
    g.suspended = true;
}

void term_resume() {
    if (!g.started || !g.suspended) return;
    set_program_modes();
    g.suspended = false;
    // The child may have changed the cursor, so the remembered mode no longer holds.
    g.cursor_mode = -1;
    // A resize during the child is taken here, not again at the next wait.
    g_winch = 0;
    char buf[64];
    while (g.winch_pipe[0] >= 0 && ::read(g.winch_pipe[0], buf, sizeof buf) > 0) {
    }
    query_size();
    if (g.too_small) show_notice();
    // The caller repaints the cells.
}

void term_stop() {
    // This function is both the installed stop operation and an atexit handler, so a second call
    // must find nothing to do.
    if (!g.started) return;
    // A suspended terminal was already given back by term_suspend.
    if (!g.suspended) {
        endwin();
        relay();
        restore_modes();
    }
    set_term(g.screen);
    // The screen goes before the two streams, because ncurses refers to them until then.
    delscreen(g.screen);
    g.screen = nullptr;
    if (g.curses_out) std::fclose(g.curses_out);  // closes relay_fd
    if (g.curses_in) std::fclose(g.curses_in);
    g.curses_out = g.curses_in = nullptr;
    g.relay_fd = -1;
    if (g.tty_fd >= 0) ::close(g.tty_fd);
    g.tty_fd = -1;
    remove_signals();
    g_sig_out_fd = -1;
    g.started = false;
    g.suspended = false;
    // Input operations installed by someone else are left alone.
    if (input_ops().read == term_read) input_install(InputOps{});
}

bool utf8_codeset() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// Undoes a start that failed half-way. Closing curses_out also closes relay_fd, so the descriptor
// is closed by itself only when no stream was made from it.
void close_partial() {
    if (g.curses_out) std::fclose(g.curses_out);
    else if (g.relay_fd >= 0) ::close(g.relay_fd);
    if (g.curses_in) std::fclose(g.curses_in);
    if (g.tty_fd >= 0) ::close(g.tty_fd);
    g.curses_out = g.curses_in = nullptr;
    g.relay_fd = g.tty_fd = -1;
}

}  // namespace

int pc_to_ansi_colour(int pc) {
    // The PC keeps blue in bit 0 and red in bit 2, ANSI the reverse: 1 becomes 4, and 4 becomes 1.
    // The bright bit is carried over, so 12 becomes 9.
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    pc &= 15;
    return kAnsi[pc & 7] + (pc & 8);
}

TermColour attr_to_colour(uint8_t attr, int colours) {
    // Attribute 0x9E has foreground 14, background 1 and blink. With 16 colours that gives 11 on
    // 4; with 8 it gives 3 on 4 in bold, bold standing in for the bright bit.
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    const bool blink = (attr & 0x80) != 0;
    if (colours >= 16) return TermColour{pc_to_ansi_colour(fg), pc_to_ansi_colour(bg), false, blink};
    return TermColour{pc_to_ansi_colour(fg & 7), pc_to_ansi_colour(bg), (fg & 8) != 0, blink};
}

uint64_t terminal_bytes_written() { return g_bytes; }

void terminal_beep() {
    if (!g.started || g.suspended) return;
    beep();
    // The beep also lands in the memory file and would not sound until the next update.
    relay();
}

void terminal_set_esc_timeout(int ms) { g_esc_ms = ms < 0 ? 0 : ms; }

bool terminal_start(std::string& error, FILE* out, FILE* in) {
    if (g.started) return true;
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
        error = "TERM is not set: run the program in a terminal window, or set TERM (for example TERM=xterm-256color).";
        return false;
    }
    if (std::strlen(term) > 64 || std::strchr(term, '/')) {
        error = "TERM does not name a terminal type: set it to one such as xterm-256color.";
        return false;
    }
    // The codeset follows the locale in force, so the environment's locale is tried first and
    // C.UTF-8 after it. Without UTF-8 the box and accented characters could not be written.
    if (!utf8_codeset()) std::setlocale(LC_CTYPE, "");
    if (!utf8_codeset()) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!utf8_codeset()) {
        error = "No UTF-8 locale is available: install one or set LANG=C.UTF-8.";
        return false;
    }

    g.out_fd = -1;
    g.out_file = nullptr;
    g.in_fd = -1;
    g.tty_fd = -1;
    g.out_dead = false;
    if (!out || !in) {
        g.tty_fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Only a missing output is fatal; without a keyboard in_fd stays -1 and reads end at once.
        if (g.tty_fd < 0 && !out) {
            error = "There is no terminal to draw on: run the program in a terminal window.";
            return false;
        }
    }
    if (out) {
        g.out_fd = ::fileno(out);
        // A stream without a descriptor is written through stdio by write_out.
        if (g.out_fd < 0) g.out_file = out;
    } else {
        g.out_fd = g.tty_fd;
    }
    g.in_fd = in ? ::fileno(in) : g.tty_fd;  // none: no keys, kbd_read ends

    // Where no memory file can be had, a temporary file does the same work.
    g.relay_fd = ::memfd_create("tarv-screen", MFD_CLOEXEC);
    if (g.relay_fd >= 0) g.curses_out = ::fdopen(g.relay_fd, "w");
    else g.curses_out = std::tmpfile();
    // ncurses needs an input stream, but the keys are read from in_fd by pump.
    g.curses_in = std::fopen("/dev/null", "r");
    if (!g.curses_out || !g.curses_in) {
        error = "Cannot set up the screen output: " + std::string(std::strerror(errno)) + ".";
        close_partial();
        return false;
    }
    // Needed for the temporary file, whose descriptor is not known until now.
    g.relay_fd = ::fileno(g.curses_out);
    // Unbuffered, so that bytes written through the stream keep their order with those ncurses
    // writes straight to the descriptor.
    std::setvbuf(g.curses_out, nullptr, _IONBF, 0);

    // Before newterm, so that ncurses leaves these signals to us.
    install_signals();
    g.screen = new_screen(term);
    if (!g.screen) {
        remove_signals();
        close_partial();
        error = "Unknown terminal type \"" + std::string(term) +
                "\": set TERM to a type this system knows, such as xterm-256color.";
        return false;
    }
    set_term(g.screen);
    if (!has_colors() || start_color() == ERR) {
        endwin();
        delscreen(g.screen);
        g.screen = nullptr;
        remove_signals();
        close_partial();
        error = "The terminal type \"" + std::string(term) +
                "\" shows no colours: use a colour terminal (for example TERM=xterm-256color).";
        return false;
    }
    g.colours = COLORS;
    g.max_pairs = COLOR_PAIRS;
    g.next_pair = 1;
    // Pair numbers belong to one ncurses screen, so both caches start empty. Filling the bytes
    // with -1 makes each int -1.
    std::memset(g.pair_of, -1, sizeof g.pair_of);
    std::memset(g.style_known, 0, sizeof g.style_known);
    nonl();
    typeahead(-1);  // else an update stops half-way while keys are waiting
    // The cursor must end where draw put it, and writing the bottom right cell must not scroll the
    // screen.
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, FALSE);

    g.decoder = KeyDecoder();
    add_terminfo_keys(g.decoder);
    g.keys.clear();
    g.input_eof = false;
    g.last_byte_ms = 0;

    // Must come before set_program_modes, or the program's own modes would be saved and later
    // restored as the user's.
    save_termios(g.in_fd, g.saved[0]);
    save_termios(g.out_fd, g.saved[1]);
    // With one descriptor for both sides, a single entry is enough.
    if (g.saved[1].fd >= 0 && g.saved[1].fd == g.saved[0].fd) g.saved[1].fd = -1;
    build_leave_string();
    // Set after the leave string is complete, so on_fatal cannot send a half-built one.
    g_sig_out_fd = g.out_fd;
    set_program_modes();

    g.started = true;
    g.suspended = false;
    g.cursor_mode = -1;
    g.have_latest = false;
    g_winch = 0;
    query_size();
    if (g.too_small) show_notice();
    // A handler cannot be taken back from atexit, so it is registered once however often the
    // terminal is started.
    if (!g_atexit) {
        std::atexit(term_stop);
        g_atexit = true;
    }

    // Installed last, so that no display or key call reaches a half-started terminal.
    DisplayOps ops;
    ops.present = term_present;
    ops.suspend = term_suspend;
    ops.resume = term_resume;
    ops.stop = term_stop;
    display_install(DisplayKind::terminal, ops);
    InputOps inp;
    inp.available = term_available;
    inp.read = term_read;
    input_install(inp);
    return true;
}

}  // namespace plat

#if defined(__SANITIZE_ADDRESS__)
// ncurses keeps one start-up record for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }
#endif
