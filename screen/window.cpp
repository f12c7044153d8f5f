/*
 * Saves, clears, scrolls and draws rectangles of text cells, with inclusive bounds, through the
 * plat::video calls. scroll_window and open_frame take left before top, while the other rectangle
 * functions take top before left. push_window and pop_window share the stack in win; a slot holds
 * cells and a cursor but no bounds, so the caller must give a pop the rectangle of its push.
 * view_screen_file builds on that stack: it pushes the whole screen, draws pages directly into
 * video and pops on every way out.
 */
#include "screen/window.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dosfs.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "screen/screen.h"

WindowState win;

namespace {

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The part of a rectangle that lies on the screen; false when none does.
bool on_screen(int& top, int& left, int& bottom, int& right) {
    if (top > bottom || left > right) return false;
    // Tested before the clamping, which would otherwise turn a rectangle wholly off the screen
    // into a strip along its edge.
    if (bottom < 0 || top >= plat::kRows || right < 0 || left >= plat::kCols) return false;
    top = clampi(top, 0, plat::kRows - 1);
    bottom = clampi(bottom, 0, plat::kRows - 1);
    left = clampi(left, 0, plat::kCols - 1);
    right = clampi(right, 0, plat::kCols - 1);
    return true;
}

struct File {
    FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

void scroll_window(int left, int top, int right, int bottom, int lines, uint8_t attr) {
    plat::video_scroll(top, left, bottom, right, lines, attr);
}

void clear_window(int colour, int top, int left, int bottom, int right) {
    const uint8_t attr = colour_attr(colour);
    plat::video_set_border(uint8_t(attr >> 4));
    scroll_window(left, top, right, bottom, 0, attr);
}

void clear_screen(int colour) {
    clear_window(colour, 0, 0, 24, 79);
    set_cursor(0, 0);
}

void push_window(int top, int left, int bottom, int right) {
    if (++win.depth >= kWindowSlots) fatal_exit(1, "Window Buffer Exceeded");
    WindowSlot& s = win.slots[size_t(win.depth)];
    plat::video_get_cursor(s.cursor_row, s.cursor_col);
    // The slot is taken and the cursor saved even for a rectangle off the screen, so the matching
    // pop still finds its own slot.
    if (!on_screen(top, left, bottom, right)) return;
    size_t i = 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) s.cells[i++] = plat::video_get(r, c);
}

void pop_window(int top, int left, int bottom, int right) {
    // Every pop has its push; an unbalanced one is ignored rather than
    // reading a slot that holds nothing.
    if (win.depth < 0) return;
    WindowSlot& s = win.slots[size_t(win.depth)];
    set_cursor(s.cursor_row, s.cursor_col);
    --win.depth;
    if (!on_screen(top, left, bottom, right)) return;
    // The cells come back in the order push_window stored them, row by row over the clipped
    // rectangle, so i only lines up when the bounds are the same.
    size_t i = 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            const plat::Cell cell = s.cells[i++];
            plat::video_put(r, c, cell.ch, cell.attr);
        }
}

int window_depth() { return win.depth + 1; }

void open_frame(int left, int top, int right, int bottom, const char* title, int colour) {
    scroll_window(left, top, right, bottom, 0, colour_attr(colour));
    draw_box(top, left, bottom, right);
    if (bottom < 24 && right < 79) {
        const uint8_t box = colour_attr(3);
        // Foreground and background of the box attribute trade places and bit 7 is dropped: 0x1F
        // would give 0xF1, then 0x71.
        const uint8_t shadow = uint8_t(((box << 4) | (box >> 4)) & 0x7F);
        for (int c = left + 1; c <= right; ++c) plat::video_put(bottom + 1, c, ' ', shadow);
        for (int r = top + 1; r <= bottom + 1; ++r) plat::video_put(r, right + 1, ' ', shadow);
    }
    if (title) {
        const int len = int(strnlen(title, 4096));
        // With left 10, right 49 and a title of 20 characters the offset is (49 - 20 - 10 + 1) / 2
        // = 10, so the title starts at column 20.
        put_text(top + 1, left + (right - len - left + 1) / 2, title, 0);
    }
}

void show_message_wait(const char* text) {
    std::array<plat::Cell, plat::kCols> saved;
    for (int c = 0; c < plat::kCols; ++c) saved[size_t(c)] = plat::video_get(24, c);
    put_text(24, 0, std::string(76, ' ').c_str(), 9);
    put_text(24, 0, text, 9);
    get_key();
    for (int c = 0; c < plat::kCols; ++c) plat::video_put(24, c, saved[size_t(c)].ch, saved[size_t(c)].attr);
}

void view_screen_file(const char* name, int first_page) {
    push_window(0, 0, 24, 79);
    set_cursor_shape(15, 0);
    File file;
    if (name) file.f = plat::dos_fopen(name, "rb");
    if (!file.f) {
        beep();
    } else {
        long pages = 0;
        if (std::fseek(file.f, 0, SEEK_END) == 0) {
            const long size = std::ftell(file.f);
            // Only whole pages count: at 4008 bytes a page, a file of 10000 bytes has 2. A file
            // shorter than one page leaves 0, and the read of page 0 below then fails and beeps.
            if (size > 0) pages = size / long(kScreenPageSize);
        }
        long page = first_page >= 0 && first_page < pages ? first_page : 0;
        // Its own page buffer: taking it from the arena would end the program
        // whenever a dialogue below still holds arena space.
        std::array<uint8_t, kScreenPageSize> buf;
        for (;;) {
            if (std::fseek(file.f, page * long(kScreenPageSize), SEEK_SET) != 0 ||
                std::fread(buf.data(), 1, buf.size(), file.f) != buf.size()) {
                beep();
                break;
            }
            // Byte 170 is cell (170 - 8) / 2 = 81, which lands on row 1, column 1.
            for (size_t i = kScreenPageHeader; i < buf.size(); i += 2) {
                const int colour = buf[i + 1] & 0x0F;
                plat::video_put(int((i - kScreenPageHeader) / 2 / plat::kCols),
                                int((i - kScreenPageHeader) / 2 % plat::kCols), buf[i],
                                colour_attr(colour));
            }
            const uint16_t key = get_key();
            if (key == plat::key::Up || key == plat::key::PgUp) {
                if (page > 0) --page;
            } else if (key == plat::key::Down || key == plat::key::PgDn) {
                if (page < pages - 1) ++page;
            } else {
                break;
            }
        }
    }
    // Cleared after closing so that the destructor of File does not close it a second time.
    if (file.f) {
        std::fclose(file.f);
        file.f = nullptr;
    }
    pop_window(0, 0, 24, 79);
    set_cursor_shape(0, 7);
}
