#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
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

// Last: it defines a macro for every capability's long name.
#include <ncursesw/term.h>

namespace plat {

namespace {

constexpr char kTooSmall[] =
    "The screen must be at least 80 columns by 25 rows: please enlarge the window.";

// The terminal's own strings, read from terminfo once; nullptr where it has none.
struct Caps {
    const char *cup, *hpa, *vpa, *cuf, *cub, *cud, *cuu, *cuf1, *cub1, *cud1, *cuu1, *cr;
    const char *setaf, *setab, *op, *sgr0, *bold, *blink;
    const char *civis, *cnorm, *cvvis, *smcup, *rmcup, *clear, *el, *csr, *rmir, *smam, *rmam;
    const char *bel, *flash, *home;
    bool am, xenl;
};

// What the terminal shows and is set to, as far as we know: the cells, the
// colours in force, where its cursor is. Every update is the difference
// between this and the cell buffer, sent with one write.
struct Pen {
    int fg = -1, bg = -1;  // colour numbers; -1: the terminal's own colours
    bool bold = false, blink = false;
    bool operator==(const Pen&) const = default;
};

// A stretch of changed cells on one row that show in the same colours.
struct Run {
    int row, c0, c1;
};

struct Term {
    bool started = false;
    bool suspended = false;

    int out_fd = -1;
    FILE* out_file = nullptr;  // when the output has no descriptor
    bool out_dead = false;
    int in_fd = -1;
    int tty_fd = -1;  // /dev/tty opened by us

    // fd is -1 when there is nothing to restore. Entry 0 belongs to the input and entry 1 to the
    // output.
    struct Saved { int fd = -1; termios tio{}; };
    Saved saved[2];

    TERMINAL* terminfo = nullptr;
    Caps cap{};
    int colours = 8;
    Pen pen_of[256];

    CellBuffer shown{};
    bool shown_valid = false;
    Pen pen;
    bool pen_known = false;
    int cur_row = 0, cur_col = 0;
    bool cur_known = false;
    int cursor_mode = -1;  // 0 hidden, 1 normal, 2 very visible; -1 unknown

    std::string out;        // the update being built
    std::vector<Run> runs;  // of the update being built
    size_t sgr_end = 0;     // out.size() right after a colour sequence that can take more
    CellBuffer latest{};
    CursorState latest_cursor{};
    bool have_latest = false;
    int rows = kRows, cols = kCols;
    bool too_small = false;

    KeyDecoder decoder;
    std::deque<uint16_t> keys;
    std::vector<uint16_t> got;
    int64_t last_byte_ms = 0;
    // When the input was last seen empty (a read that left nothing behind);
    // 0: not known.
    int64_t drained_ns = 0;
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
char g_glyph[256][4];
uint8_t g_glyph_len[256];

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

int64_t now_ns() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t now_ms() { return now_ns() / 1000000; }

// How long a read that emptied the input still answers "nothing typed
// ahead" before a wait: about the work of one key. A key that comes in that
// moment is read straight after the frame, as one that comes during the
// frame's write is.
constexpr int64_t kDrainedFreshNs = 1000000;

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

// The terminal's strings with a parameter, made once on first use: an update
// only looks them up.
struct Moves {
    std::string cup[kRows * kCols], hpa[kCols], vpa[kRows], cuf[kCols], cub[kCols], cud[kRows], cuu[kRows];
    std::string setaf[256], setab[256];
    std::string home;
};
Moves g_moves;

// A terminal started again may be another type.
void forget_moves() {
    for (std::string& s : g_moves.cup) s.clear();
    for (auto* t : {g_moves.hpa, g_moves.cuf, g_moves.cub})
        for (int i = 0; i < kCols; ++i) t[i].clear();
    for (auto* t : {g_moves.vpa, g_moves.cud, g_moves.cuu})
        for (int i = 0; i < kRows; ++i) t[i].clear();
    for (int i = 0; i < 256; ++i) g_moves.setaf[i].clear(), g_moves.setab[i].clear();
    g_moves.home.clear();
}

const std::string& made(std::string& slot, const char* cap, int a, int b = 0) {
    if (slot.empty() && cap) slot = tiparm(cap, a, b);
    return slot;
}

// Sends what was built, in one write.
void send() {
    if (!g.out.empty()) write_out(g.out.data(), g.out.size());
    g.out.clear();
    g.sgr_end = 0;
}

const char* tstr(const char* name) {
    char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

void read_caps(Caps& c) {
    c = Caps{tstr("cup"),   tstr("hpa"),   tstr("vpa"),   tstr("cuf"),   tstr("cub"),   tstr("cud"),
             tstr("cuu"),   tstr("cuf1"),  tstr("cub1"),  tstr("cud1"),  tstr("cuu1"),  tstr("cr"),
             tstr("setaf"), tstr("setab"), tstr("op"),    tstr("sgr0"),  tstr("bold"),  tstr("blink"),
             tstr("civis"), tstr("cnorm"), tstr("cvvis"), tstr("smcup"), tstr("rmcup"), tstr("clear"),
             tstr("el"),    tstr("csr"),   tstr("rmir"),  tstr("smam"),  tstr("rmam"),  tstr("bel"),
             tstr("flash"), tstr("home"), tigetflag("am") > 0, tigetflag("xenl") > 0};
}

void put(const char* s) {
    if (s) g.out += s;
}

// A colour sequence. Where it is a plain ESC [ ... m straight after another
// one, the two become one sequence (ESC [ 97 ; 44 m for ESC [ 97 m ESC [ 44 m).
void put_sgr(const char* s) {
    if (!s) return;
    const std::string_view v(s);
    const size_t csi = v.rfind("\x1b[");
    bool plain = csi != std::string_view::npos && v.size() >= csi + 3 && v.back() == 'm';
    for (size_t i = csi + 2; plain && i + 1 < v.size(); ++i)
        plain = (v[i] >= '0' && v[i] <= '9') || v[i] == ';';
    if (!plain) {
        g.out += v;
        g.sgr_end = 0;
        return;
    }
    const std::string_view params = v.substr(csi + 2, v.size() - csi - 3);
    if (csi == 0 && g.sgr_end != 0 && g.sgr_end == g.out.size()) {
        // An empty list means 0, which has to be said once there are two.
        if (g.out[g.out.size() - 2] == '[') g.out.insert(g.out.size() - 1, "0");
        g.out.back() = ';';
        g.out += params.empty() ? std::string_view("0") : params;
        g.out += 'm';
    } else {
        g.out += v;
    }
    g.sgr_end = g.out.size();
}

void put_sgr_param(std::string& slot, const char* s, int a) {
    if (s && slot.empty()) slot = tiparm(s, a);
    if (s) put_sgr(slot.c_str());
}

// ---- colours ---------------------------------------------------------------

void reset_pen() {
    put_sgr(g.cap.sgr0);
    g.pen = Pen{};
    g.pen_known = true;
}

void set_pen(const Pen& want) {
    if (g.pen_known && g.pen == want) return;
    if (!g.pen_known || (g.pen.bold && !want.bold) || (g.pen.blink && !want.blink)) reset_pen();
    if (want.fg < 0 && g.pen.fg >= 0) {
        if (g.cap.op) {
            put_sgr(g.cap.op);
            g.pen.fg = g.pen.bg = -1;
        } else {
            const Pen keep = g.pen;
            reset_pen();
            g.pen.bold = keep.bold && want.bold;
            g.pen.blink = keep.blink && want.blink;
        }
    }
    if (want.bold && !g.pen.bold) put_sgr(g.cap.bold);
    if (want.blink && !g.pen.blink) put_sgr(g.cap.blink);
    if (want.fg >= 0 && want.fg != g.pen.fg) put_sgr_param(g_moves.setaf[want.fg & 255], g.cap.setaf, want.fg);
    if (want.bg >= 0 && want.bg != g.pen.bg) put_sgr_param(g_moves.setab[want.bg & 255], g.cap.setab, want.bg);
    g.pen = want;
}

void build_pens() {
    for (int a = 0; a < 256; ++a) {
        const TermColour c = attr_to_colour(uint8_t(a), g.colours);
        Pen& p = g.pen_of[a];
        // Light grey on black is the terminal's own pair, as the user set it up.
        const bool own = c.fg == 7 && c.bg == 0;
        p.fg = own ? -1 : c.fg;
        p.bg = own ? -1 : c.bg;
        p.bold = c.bold;
        p.blink = c.blink;
    }
}

// ---- cursor ----------------------------------------------------------------

// One way of moving along a row or a column: a string, `times` a string,
// or (for GAP) the cells in between written again.
struct Step {
    enum Kind { none, one, repeat, gap } kind = none;
    const std::string* s = nullptr;
    const char* rep = nullptr;
    int times = 0;
    size_t len = 0;
    bool ok = true;
};

void consider(Step& best, const Step& cand) {
    if (!cand.ok) return;
    if (!best.ok || cand.len < best.len) best = cand;
}

Step single(const std::string& s) {
    Step st;
    st.kind = Step::one;
    st.s = &s;
    st.len = s.size();
    st.ok = !s.empty();
    return st;
}

Step repeated(const char* cap, int times) {
    Step st;
    st.kind = Step::repeat;
    st.rep = cap;
    st.times = times;
    st.ok = cap && times <= 4;
    st.len = st.ok ? std::strlen(cap) * size_t(times) : 0;
    return st;
}

void emit(const Step& st, int row) {
    switch (st.kind) {
    case Step::none: break;
    case Step::one: g.out += *st.s; break;
    case Step::repeat:
        for (int i = 0; i < st.times; ++i) g.out += st.rep;
        break;
    case Step::gap:
        for (int c = g.cur_col; c < g.cur_col + st.times; ++c) {
            const Cell& cell = g.shown[size_t(row * kCols + c)];
            g.out.append(g_glyph[cell.ch], g_glyph_len[cell.ch]);
        }
        break;
    }
}

// The shortest of the ways from where the cursor is to (row, col): the
// absolute move, or a vertical and a horizontal step (relative moves, a
// carriage return, or the cells in between again when they already show
// with the colours in force).
void move_to(int row, int col) {
    if (g.cur_known && g.cur_row == row && g.cur_col == col) return;
    g.sgr_end = 0;
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) {  // past the cells (a larger window)
        put(tiparm(g.cap.cup, row, col));
        g.cur_known = false;
        return;
    }
    Moves& m = g_moves;
    const Caps& c = g.cap;
    Step abs = single(made(m.cup[row * kCols + col], c.cup, row, col));
    if (row == 0 && col == 0 && c.home) {
        if (m.home.empty()) m.home = c.home;
        consider(abs, single(m.home));
    }
    Step vert, horiz;
    vert.ok = horiz.ok = false;
    if (g.cur_known) {
        if (row == g.cur_row) {
            vert = Step{};
        } else {
            const int n = row - g.cur_row;
            consider(vert, single(made(m.vpa[row], c.vpa, row)));
            if (n > 0) {
                consider(vert, single(made(m.cud[n], c.cud, n)));
                consider(vert, repeated(c.cud1, n));
            } else {
                consider(vert, single(made(m.cuu[-n], c.cuu, -n)));
                consider(vert, repeated(c.cuu1, -n));
            }
        }
        if (col == g.cur_col) {
            horiz = Step{};
        } else {
            const int n = col - g.cur_col;
            consider(horiz, single(made(m.hpa[col], c.hpa, col)));
            if (n > 0) {
                consider(horiz, single(made(m.cuf[n], c.cuf, n)));
                consider(horiz, repeated(c.cuf1, n));
                if (row == g.cur_row && n <= 8) {
                    Step gap;
                    gap.kind = Step::gap;
                    gap.times = n;
                    for (int k = g.cur_col; k < col && gap.ok; ++k) {
                        const Cell& cell = g.shown[size_t(row * kCols + k)];
                        gap.ok = g.pen_of[cell.attr] == g.pen;
                        gap.len += g_glyph_len[cell.ch];
                    }
                    consider(horiz, gap);
                }
            } else {
                consider(horiz, single(made(m.cub[-n], c.cub, -n)));
                consider(horiz, repeated(c.cub1, -n));
            }
        }
    }
    // A carriage return first, then right from the first column.
    Step from_start;
    from_start.ok = false;
    if (c.cr && (g.cur_known ? vert.ok : false)) {
        if (col == 0) {
            from_start = Step{};
        } else {
            consider(from_start, single(made(m.cuf[col], c.cuf, col)));
            consider(from_start, repeated(c.cuf1, col));
        }
    }
    const size_t cr_len = c.cr ? std::strlen(c.cr) : 0;
    size_t best = abs.ok ? abs.len : SIZE_MAX;
    int way = 0;  // 0 absolute, 1 vertical + horizontal, 2 vertical + CR + right
    if (vert.ok && horiz.ok && vert.len + horiz.len < best) best = vert.len + horiz.len, way = 1;
    if (vert.ok && from_start.ok && vert.len + cr_len + from_start.len < best) way = 2;
    if (way == 0) {
        emit(abs, row);
    } else {
        emit(vert, row);
        if (way == 2) {
            g.out += c.cr;
            g.cur_col = 0;
            emit(from_start, row);
        } else {
            emit(horiz, row);
        }
    }
    g.cur_row = row;
    g.cur_col = col;
    g.cur_known = true;
}

void set_cursor_mode(int mode) {
    if (mode == g.cursor_mode) return;
    const Caps& c = g.cap;
    g.sgr_end = 0;
    if (mode == 0) {
        put(c.civis);
    } else if (mode == 1 || !c.cvvis) {
        put(c.cnorm);
    } else {
        // Some terminals' "very visible" does not show a hidden cursor.
        if (g.cursor_mode != 1) put(c.cnorm);
        put(c.cvvis);
    }
    g.cursor_mode = mode;
}

// ---- drawing ---------------------------------------------------------------

// The cell at (row, col) as it should show; the cursor ends up after it.
void put_cell(int row, int col, const Cell& cell) {
    const bool corner = row == g.rows - 1 && col == g.cols - 1;
    if (corner && g.cap.am && !g.cap.xenl && !(g.cap.rmam && g.cap.smam)) return;  // it would scroll
    move_to(row, col);
    set_pen(g.pen_of[cell.attr]);
    if (corner && g.cap.am && g.cap.rmam && g.cap.smam && !g.cap.xenl) put(g.cap.rmam);
    g.out.append(g_glyph[cell.ch], g_glyph_len[cell.ch]);
    if (corner && g.cap.am && g.cap.rmam && g.cap.smam && !g.cap.xenl) put(g.cap.smam);
    g.shown[size_t(row * kCols + col)] = cell;
    // Past the last column the cursor waits to wrap: where it is depends on
    // the terminal.
    if (col + 1 >= g.cols) g.cur_known = false;
    else g.cur_col = col + 1;
}

// A clean screen in the terminal's own colours, the cursor at the top left.
void clear_all() {
    reset_pen();
    g.sgr_end = 0;
    put(g.cap.clear);
    g.shown.fill(Cell{' ', 0x07});
    g.cur_row = g.cur_col = 0;
    g.cur_known = true;
    g.shown_valid = true;
}

void show_notice() {
    set_cursor_mode(0);
    clear_all();
    // Broken at blanks so that the words stay whole on a narrow window.
    const int width = g.cols > 0 ? g.cols : 1;
    std::string_view rest(kTooSmall);
    for (int row = 0; !rest.empty() && row < (g.rows > 0 ? g.rows : 1); ++row) {
        size_t take = rest.size();
        if (take > size_t(width)) {
            size_t blank = rest.rfind(' ', size_t(width));
            take = blank == std::string_view::npos || blank == 0 ? size_t(width) : blank;
        }
        move_to(row, 0);
        g.out.append(rest.data(), take);
        g.cur_known = false;
        rest.remove_prefix(take);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    send();
    g.shown_valid = false;
}

// What writing runs changes besides the output.
struct Drawn {
    CellBuffer shown;
    Pen pen;
    bool pen_known;
    int cur_row, cur_col;
    bool cur_known;
    size_t sgr_end;
};

Drawn save_drawn() { return Drawn{g.shown, g.pen, g.pen_known, g.cur_row, g.cur_col, g.cur_known, g.sgr_end}; }

void restore_drawn(const Drawn& d) {
    g.shown = d.shown;
    g.pen = d.pen;
    g.pen_known = d.pen_known;
    g.cur_row = d.cur_row;
    g.cur_col = d.cur_col;
    g.cur_known = d.cur_known;
    g.sgr_end = d.sgr_end;
}

void put_run(const CellBuffer& cells, const Run& run) {
    for (int c = run.c0; c < run.c1; ++c) put_cell(run.row, c, cells[size_t(run.row * kCols + c)]);
}

// Up to this many runs an update is also tried with the runs of one colour
// together, which often saves more colour changes than it costs in moves.
constexpr size_t kRegroupRuns = 12;

void draw(const CellBuffer& cells, const CursorState& cursor, bool full) {
    if (g.too_small) return;
    if (full || !g.shown_valid) clear_all();
    std::vector<Run>& runs = g.runs;
    runs.clear();
    for (int r = 0; r < kRows; ++r) {
        const Cell* want = &cells[size_t(r * kCols)];
        const Cell* seen = &g.shown[size_t(r * kCols)];
        if (std::memcmp(want, seen, sizeof(Cell) * kCols) == 0) continue;
        for (int c = 0; c < kCols;) {
            if (want[c] == seen[c]) {
                ++c;
                continue;
            }
            const Pen& pen = g.pen_of[want[c].attr];
            int end = c + 1;
            while (end < kCols && !(want[end] == seen[end]) && g.pen_of[want[end].attr] == pen) ++end;
            runs.push_back(Run{r, c, end});
            c = end;
        }
    }
    const bool on_screen = cursor.row >= 0 && cursor.row < kRows && cursor.col >= 0 && cursor.col < kCols;
    int mode = 0;
    if (cursor.visible() && on_screen) mode = cursor.end_line - cursor.start_line >= 3 ? 2 : 1;  // a block, or the underline
    auto place_cursor = [&] {
        if (mode != 0) move_to(cursor.row, cursor.col);
    };
    const size_t base = g.out.size();
    const bool regroup = runs.size() > 2 && runs.size() <= kRegroupRuns;
    const Drawn before = regroup ? save_drawn() : Drawn{};
    for (const Run& run : runs) put_run(cells, run);
    place_cursor();
    if (regroup) {
        const std::string in_order = g.out.substr(base);
        const Drawn after = save_drawn();
        restore_drawn(before);
        g.out.resize(base);
        bool done[kRegroupRuns] = {};
        size_t left = runs.size();
        Pen pen = g.pen_known ? g.pen : g.pen_of[cells[size_t(runs[0].row * kCols + runs[0].c0)].attr];
        while (left > 0) {
            bool any = false;
            for (size_t i = 0; i < runs.size(); ++i) {
                const Run& run = runs[i];
                if (done[i] || !(g.pen_of[cells[size_t(run.row * kCols + run.c0)].attr] == pen)) continue;
                put_run(cells, run);
                done[i] = any = true;
                --left;
            }
            if (any) continue;
            for (size_t i = 0; i < runs.size(); ++i)
                if (!done[i]) {
                    pen = g.pen_of[cells[size_t(runs[i].row * kCols + runs[i].c0)].attr];
                    break;
                }
        }
        place_cursor();
        if (g.out.size() - base >= in_order.size()) {
            g.out.resize(base);
            g.out += in_order;
            restore_drawn(after);
        }
    }
    set_cursor_mode(mode);
    send();
}

// ---- modes and signals -----------------------------------------------------

void save_termios(int fd, Term::Saved& s) {
    s.fd = -1;
    if (fd >= 0 && ::isatty(fd) && ::tcgetattr(fd, &s.tio) == 0) s.fd = fd;
}

// Raw enough that Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-V arrive as keys and Enter
// as CR; output keeps its processing but without the LF -> CR LF mapping, so
// that a line feed only moves down.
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

void build_leave_string() {
    g_leave_len = 0;
    for (const char* s : {g.cap.sgr0, g.cap.cnorm, g.cap.rmcup}) {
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
        const char* s = tstr(name);
        if (!s) continue;
        // kf13.. are Shift-, kf25.. Ctrl-, kf49.. Alt- function keys.
        const int group = (n - 1) / 12, f = (n - 1) % 12 + 1;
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
        if (const char* s = tstr(capname)) d.add(s, code);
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

// Nothing of the screen is known after a resize: the next update starts
// from a clear screen.
void query_size() {
    read_size(g.rows, g.cols);
    g.too_small = g.rows < kRows || g.cols < kCols;
    g.shown_valid = false;
    g.cur_known = false;
}

// The terminal as we want it after it was someone else's: the whole screen
// to scroll in (a resize or a child may have left a region), no insert mode.
void take_terminal() {
    put(g.cap.smcup);
    if (g.cap.csr) put(tiparm(g.cap.csr, 0, g.rows - 1));
    put(g.cap.rmir);
    g.sgr_end = 0;
    g.pen_known = false;
    g.cur_known = false;
    g.cursor_mode = -1;
    g.shown_valid = false;
}

// The terminal as the next program expects it: its own colours, a visible
// cursor, the last row clear with the cursor at its start.
void give_terminal_back() {
    reset_pen();
    g.cur_known = false;
    move_to(g.rows - 1, 0);
    put(g.cap.el);
    set_cursor_mode(1);
    put(g.cap.rmcup);
    send();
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

// ---- input -----------------------------------------------------------------

void take_keys(std::vector<uint16_t>& got) {
    for (uint16_t k : got) g.keys.push_back(k);
    got.clear();
}

// Reads what the terminal sent, waiting up to timeout_ms (-1: until input or
// a resize), and resolves a lone ESC once its time has run out.
void pump(int timeout_ms) {
    std::vector<uint16_t>& got = g.got;
    if (g.in_fd >= 0 && !g.input_eof) {
        pollfd fds[2] = {{g.in_fd, POLLIN, 0}, {g.winch_pipe[0], POLLIN, 0}};
        const int n = ::poll(fds, g.winch_pipe[0] >= 0 ? 2 : 1, timeout_ms);
        if ((n < 0 && errno != EINTR) || (n > 0 && (fds[0].revents & POLLNVAL))) {
            g.input_eof = true;  // no keyboard to wait for: never spin on it
        } else if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[512];
            const ssize_t r = ::read(g.in_fd, buf, sizeof buf);
            if (r > 0) {
                g.decoder.feed(std::string_view(buf, size_t(r)), got);
                const int64_t ns = now_ns();
                g.last_byte_ms = ns / 1000000;
                // Less than asked for: the terminal had nothing more.
                g.drained_ns = size_t(r) < sizeof buf && !g.decoder.pending() ? ns : 0;
            } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
                g.input_eof = true;
            }
        }
    }
    if (g.decoder.pending() && (g.input_eof || g.in_fd < 0 || now_ms() - g.last_byte_ms >= g_esc_ms))
        g.decoder.flush(got);
    take_keys(got);
}

bool term_available() {
    if (!g.started || g.suspended) return false;
    check_winch();
    if (g.keys.empty()) {
        // Asked before every wait: the count of bytes waiting is the
        // cheapest look (a key still on its way shows at the wait itself).
        int waiting = 0;
        if (g.in_fd >= 0 && !g.input_eof && !g.decoder.pending() && ::ioctl(g.in_fd, FIONREAD, &waiting) == 0 &&
            waiting == 0)
            return false;
        pump(0);
    }
    return !g.keys.empty();
}

// Before a wait: a key is waiting. Right after a read that emptied the
// input the answer is known without asking again.
bool term_ahead() {
    if (!g.started || g.suspended) return false;
    if (g.keys.empty() && !g_winch && g.drained_ns != 0 && now_ns() - g.drained_ns < kDrainedFreshNs) return false;
    return term_available();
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

// ---- the display backend ---------------------------------------------------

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
    give_terminal_back();
    restore_modes();
    g.suspended = true;
}

void term_resume() {
    if (!g.started || !g.suspended) return;
    set_program_modes();
    g.suspended = false;
    g.drained_ns = 0;  // keys may have come while the child ran
    // A resize during the child is taken here, not again at the next wait.
    g_winch = 0;
    char buf[64];
    while (g.winch_pipe[0] >= 0 && ::read(g.winch_pipe[0], buf, sizeof buf) > 0) {
    }
    query_size();
    take_terminal();
    if (g.too_small) show_notice();
    else send();
    // The caller repaints the cells.
}

void close_files() {
    if (g.tty_fd >= 0) ::close(g.tty_fd);
    g.tty_fd = -1;
    if (g.terminfo) del_curterm(g.terminfo);
    g.terminfo = nullptr;
}

void term_stop() {
    if (!g.started) return;
    if (!g.suspended) {
        give_terminal_back();
        restore_modes();
    }
    close_files();
    remove_signals();
    g_sig_out_fd = -1;
    g.started = false;
    g.suspended = false;
    if (input_ops().read == term_read) input_install(InputOps{});
}

bool utf8_codeset() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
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
    put(g.cap.bel ? g.cap.bel : g.cap.flash);
    send();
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
        if (g.tty_fd < 0 && !out) {
            error = "There is no terminal to draw on: run the program in a terminal window.";
            return false;
        }
    }
    if (out) {
        g.out_fd = ::fileno(out);
        if (g.out_fd < 0) g.out_file = out;
    } else {
        g.out_fd = g.tty_fd;
    }
    g.in_fd = in ? ::fileno(in) : g.tty_fd;  // none: no keys, kbd_read ends

    // The terminal's description only: the screen is drawn from our own cells.
    int found = 0;
    TERMINAL* before = cur_term;
    if (setupterm(term, g.out_fd >= 0 ? g.out_fd : STDOUT_FILENO, &found) != 0 || found != 1) {
        if (cur_term && cur_term != before) del_curterm(cur_term);
        set_curterm(before);
        close_files();
        error = "Unknown terminal type \"" + std::string(term) +
                "\": set TERM to a type this system knows, such as xterm-256color.";
        return false;
    }
    g.terminfo = cur_term;
    read_caps(g.cap);
    g.colours = tigetnum("colors");
    if (g.colours < 8 || !g.cap.setaf || !g.cap.setab || !g.cap.sgr0) {
        close_files();
        error = "The terminal type \"" + std::string(term) +
                "\" shows no colours: use a colour terminal (for example TERM=xterm-256color).";
        return false;
    }
    if (!g.cap.cup || !g.cap.clear) {
        close_files();
        error = "The terminal type \"" + std::string(term) +
                "\" cannot place the cursor: use a terminal such as xterm-256color.";
        return false;
    }
    build_pens();
    forget_moves();
    for (int c = 0; c < 256; ++c) {
        const std::string u = cp437_utf8(uint8_t(c));
        g_glyph_len[c] = uint8_t(u.size() < 4 ? u.size() : 4);
        std::memcpy(g_glyph[c], u.data(), g_glyph_len[c]);
    }
    g.out.reserve(16384);

    install_signals();
    g.decoder = KeyDecoder();
    add_terminfo_keys(g.decoder);
    g.keys.clear();
    g.input_eof = false;
    g.last_byte_ms = 0;
    g.drained_ns = 0;

    save_termios(g.in_fd, g.saved[0]);
    save_termios(g.out_fd, g.saved[1]);
    if (g.saved[1].fd >= 0 && g.saved[1].fd == g.saved[0].fd) g.saved[1].fd = -1;
    build_leave_string();
    g_sig_out_fd = g.out_fd;
    set_program_modes();

    g.started = true;
    g.suspended = false;
    g.have_latest = false;
    g_winch = 0;
    query_size();
    take_terminal();
    if (g.too_small) show_notice();
    else send();
    if (!g_atexit) {
        std::atexit(term_stop);
        g_atexit = true;
    }

    DisplayOps ops;
    ops.present = term_present;
    ops.suspend = term_suspend;
    ops.resume = term_resume;
    ops.stop = term_stop;
    display_install(DisplayKind::terminal, ops);
    InputOps inp;
    inp.available = term_available;
    inp.read = term_read;
    inp.ahead = term_ahead;
    input_install(inp);
    return true;
}

}  // namespace plat
