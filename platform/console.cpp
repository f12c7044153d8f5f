/*
 * Draws teletype text into the video cells and collects output meant for the real stdout. Each
 * character reads the cursor from the video layer, moves a local copy and stores it back, so no
 * position is kept here between calls. Collected bytes stay in one string until flushed or
 * cleared.
 */
#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

#include "platform/display.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace plat {

namespace {
std::string g_deferred;
int g_bells = 0;

void line_feed(int& row, uint8_t attr) {
    if (row < kRows - 1) {
        ++row;
    } else {
        // On the bottom row the text moves up instead, so row stays on the screen.
        video_scroll(0, 0, kRows - 1, kCols - 1, 1, attr);
        video_flush_throttled();
    }
}
}  // namespace

void tty_putc(uint8_t ch, uint8_t attr) {
    int row, col;
    video_get_cursor(row, col);
    if (row < 0) row = 0;
    if (row >= kRows) row = kRows - 1;
    if (col < 0) col = 0;
    switch (ch) {
    case '\r': col = 0; break;
    case '\n': line_feed(row, attr); break;
    case '\b': if (col > 0) --col; break;
    case '\a': console_bell(); break;
    case '\t': {
        // The next multiple of eight: from column 5 this is 8, so three blanks are drawn.
        int next = (col / 8 + 1) * 8;
        while (col < next && col < kCols) video_put(row, col++, ' ', attr);
        if (col >= kCols) { col = 0; line_feed(row, attr); }
        break;
    }
    default:
        // Covers a cursor already past the right edge; the check after drawing wraps as soon as
        // the last column is filled.
        if (col >= kCols) { col = 0; line_feed(row, attr); }
        video_put(row, col++, ch, attr);
        if (col >= kCols) { col = 0; line_feed(row, attr); }
        break;
    }
    video_set_cursor(row, col);
}

void tty_write(std::string_view text, uint8_t attr) {
    for (char c : text) tty_putc(uint8_t(c), attr);
}

void console_bell() {
    ++g_bells;
    // Through the terminal backend: a BEL written here would land in the
    // middle of a screen update.
    if (display_kind() == DisplayKind::terminal) terminal_beep();
}

int console_bell_count() { return g_bells; }

void deferred_write(std::string_view bytes) { g_deferred.append(bytes); }
const std::string& deferred_output() { return g_deferred; }
void deferred_clear() { g_deferred.clear(); }

void deferred_flush() {
    const char* p = g_deferred.data();
    size_t left = g_deferred.size();
    // A write may take only part; whatever is left after an error is dropped.
    while (left > 0) {
        ssize_t n = ::write(1, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // nowhere to put it: stdout is gone
        p += n;
        left -= size_t(n);
    }
    g_deferred.clear();
}

}  // namespace plat
