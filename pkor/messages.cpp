/*
 * Shows messages over the running screen and asks the stop question. compose() builds the text
 * from a prefix, the format and a full stop, box_lines() breaks it into lines, and show_box()
 * draws them, waits for a key and puts the covered cells back. warning() and info() then return,
 * while error() and errmsg() end the program. The trace functions go through warning(), so a
 * traced step waits for a key, except show_trace_mark(), which just writes on the screen.
 */
#include "pkor/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "print/state.h"
#include "screen/screen.h"

namespace {

// The values index kBoxes, so both must keep the same order.
enum BoxKind { box_warning, box_error, box_info };

struct BoxStyle {
    const char* prefix;
    const char* title;
    const char* routine;  // named in the overflow message
    int colour;
    bool ctrl_v;          // Ctrl-V closes it as well as Enter
};
constexpr BoxStyle kBoxes[] = {
    {"WARNING: ", " Warning Message ", "warning()", 9, true},
    {"ERROR: ", " Error Message ", "error()", 10, true},
    {"INFORMATIONAL: ", " Informational Message ", "info()", 7, false},
};

// The frame takes columns 5 to 74, which leaves 6 to 73 for text: the 68 of kLineWidth.
constexpr int kTop = 10, kLeft = 5, kRight = 74, kTextCol = 6;
constexpr size_t kLineWidth = 68;
constexpr size_t kFormatMax = 200;
constexpr int kLinesMax = 99;
// The box ends on row 24 at the lowest.
constexpr int kLinesOnScreen = 24 - (kTop + 1);

void flush_keyboard() {
    while (plat::kbd_available()) plat::kbd_read();
}

std::string compose(BoxKind kind, const char* format, va_list ap) {
    const BoxStyle& s = kBoxes[kind];
    std::string f(format ? format : "");
    // The cut comes before the full stop is added, so a long format still gets one.
    if (f.size() > kFormatMax) f.resize(kFormatMax);
    f += '.';
    char body[kMessageMax + 2];
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(body, sizeof body, f.c_str(), copy);
    va_end(copy);
    // vsnprintf returns the length the whole text needs, so a text cut to fit body is noticed here
    // too. With the 9 characters of "WARNING: " the rest may have 291, its full stop included.
    if (n < 0 || std::strlen(s.prefix) + size_t(n) > kMessageMax) {
        console_print(std::string("\n\a") + s.routine + " err_msgx overflow! Hit RETURN.");
        fatal_exit(1, "");
    }
    return std::string(s.prefix) + body;
}

void show_box(BoxKind kind, const std::string& text) {
    const BoxStyle& s = kBoxes[kind];
    std::vector<std::string> lines = box_lines(text);
    // Lines past the thirteenth are not shown; 13 lines put the bottom frame on row 10 + 1 + 13 =
    // 24.
    if (int(lines.size()) > kLinesOnScreen) lines.resize(size_t(kLinesOnScreen));
    const int n = int(lines.size());
    const int bottom = kTop + 1 + n;

    int crow, ccol;
    plat::video_get_cursor(crow, ccol);
    // The cells are saved row by row and put back below in the same order with one running index,
    // so both loops must keep the same bounds.
    std::vector<plat::Cell> saved;
    for (int r = kTop; r <= bottom; ++r)
        for (int c = kLeft; c <= kRight; ++c) saved.push_back(plat::video_get(r, c));

    const uint8_t attr = colour_attr(s.colour);
    plat::video_scroll(kTop, kLeft, bottom, kRight, 0, attr);
    for (int c = kLeft + 1; c < kRight; ++c) {
        put_char_at(kTop, c, glyph::kHorizontal, s.colour);
        put_char_at(bottom, c, glyph::kHorizontal, s.colour);
    }
    for (int r = kTop + 1; r < bottom; ++r) {
        put_char_at(r, kLeft, glyph::kVertical, s.colour);
        put_char_at(r, kRight, glyph::kVertical, s.colour);
    }
    put_char_at(kTop, kLeft, glyph::kTopLeft, s.colour);
    put_char_at(kTop, kRight, glyph::kTopRight, s.colour);
    put_char_at(bottom, kLeft, glyph::kBottomLeft, s.colour);
    put_char_at(bottom, kRight, glyph::kBottomRight, s.colour);
    const int width = kRight - kLeft + 1;
    put_text(kTop, kLeft + (width - int(std::strlen(s.title))) / 2, s.title, s.colour);
    const char* press = " Press RETURN to continue ";
    put_text(bottom, kLeft + (width - int(std::strlen(press))) / 2, press, s.colour);
    for (int i = 0; i < n; ++i)
        put_text_n(kTop + 1 + i, kTextCol, lines[size_t(i)].c_str(), s.colour, int(kLineWidth));

    beep();
    for (;;) {
        const uint16_t k = get_key();
        if (k == plat::key::Enter || (s.ctrl_v && k == plat::key::ctrl('v'))) break;
        beep();
    }

    size_t i = 0;
    for (int r = kTop; r <= bottom; ++r)
        for (int c = kLeft; c <= kRight; ++c, ++i)
            plat::video_put(r, c, saved[i].ch, saved[i].attr);
    set_cursor(crow, ccol);
}

}  // namespace

// Breaks at line feeds first, then at the last blank that leaves at most 68 characters, and cuts a
// word only when there is no such blank. An empty text gives no lines, and the result stops at
// kLinesMax.
std::vector<std::string> box_lines(const std::string& text) {
    std::vector<std::string> out;
    // Line feeds end a line; other control characters take no cell.
    std::string t;
    for (char c : text)
        if (c == '\n' || uint8_t(c) >= 32) t += c;
    size_t at = 0;
    while (at < t.size() && int(out.size()) < kLinesMax) {
        const size_t nl = t.find('\n', at);
        const size_t end = nl == std::string::npos ? t.size() : nl;
        if (end - at <= kLineWidth) {
            out.push_back(t.substr(at, end - at));
            // Steps over the line feed. Two in a row give an empty line, while one at the very end
            // adds nothing.
            at = end + 1;
            continue;
        }
        size_t cut = std::string::npos;
        // Starting at the 69th character lets a line be a full 68 when a blank follows it. The
        // character at `at` itself is not tried, so a break at a blank never gives an empty line.
        for (size_t k = at + kLineWidth; k > at; --k)
            if (t[k] == ' ') {
                cut = k;
                break;
            }
        if (cut == std::string::npos) {
            out.push_back(t.substr(at, kLineWidth));
            at += kLineWidth;
        } else {
            out.push_back(t.substr(at, cut - at));
            at = cut + 1;  // one blank goes with the break
        }
    }
    return out;
}

void warning(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const std::string text = compose(box_warning, format, ap);
    va_end(ap);
    show_box(box_warning, text);
}

void error(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const std::string text = compose(box_error, format, ap);
    va_end(ap);
    show_box(box_error, text);
    fatal_exit(0, "");
}

void info(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const std::string text = compose(box_info, format, ap);
    va_end(ap);
    show_box(box_info, text);
}

bool ask_stop() {
    int crow, ccol;
    plat::video_get_cursor(crow, ccol);
    put_text(24, 0, "Do you want to stop. Y/N <Y> _", 5);
    set_cursor(24, 29);
    // Keys typed before the question must not answer it.
    flush_keyboard();
    bool yes;
    for (;;) {
        const uint16_t k = get_key();
        if (k == plat::key::Enter || k == 'Y' || k == 'y' || k == plat::key::F3) {
            yes = true;
            break;
        }
        if (k == 'N' || k == 'n') {
            yes = false;
            break;
        }
        beep();
    }
    // Row 24 is blanked, not put back to what it held before.
    plat::video_scroll(24, 0, 24, 79, 0, colour_attr(0));
    set_cursor(crow, ccol);
    return yes;
}

void console_print(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    plat::tty_write(out);
}

void errmsg(const PakError& e) {
    if (e.show_versions) {
        clear_screen(0);
        std::string list = std::string("Print version: ") + kPrintVersion +
                           "\n\nPAK/PCD files. Version numbers that will work:\n";
        for (const char* v : kPakVersions) list += std::string("    ") + v + "\n";
        console_print(list);
    }
    // The text goes in as an argument, so percent signs in it are not read as conversions.
    error("%s", e.text().c_str());
}

void pak_warning(const PakError& e) {
    if (!e.warning.empty()) warning("%s", e.warning.c_str());
}

void trace_command(int block, int command, const char* text) {
    if (st.pak_trace) warning("PAK TRACE %d %d >%s", block, command, text ? text : "");
}

void trace_replaced(const char* text) {
    if (st.pak_trace) warning("--REPLACED >%s", text ? text : "");
}

void trace_stateline(const char* stateline) {
    if (st.pak_trace) warning("--SL %s", stateline ? stateline : "");
}

void show_trace_mark() {
    if (st.pak_trace) put_text(0, 0, "PAK TRACE", 10);
}
