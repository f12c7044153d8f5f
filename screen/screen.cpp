#include "screen/screen.h"

#include <string>

#include "launch/launch.h"
#include "platform/config.h"
#include "platform/launch_block.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {
void (*g_cleanup)() = nullptr;
bool g_underline = false;
}  // namespace

uint8_t colour_attr(int colour) {
    const uint8_t* data = launch_data();
    const int index = colour & 0x0F;
    return data ? data[plat::lb::kColourTable + size_t(index)] : plat::kDefaultColours[size_t(index)];
}

void put_text(int row, int col, const char* text, int colour) {
    if (!text) return;
    const uint8_t attr = colour_attr(colour);
    long cell = long(row) * plat::kCols + col;
    for (const char* p = text; *p; ++p, ++cell) {
        if (*p == '\r' || *p == '\n') {
            plat::deferred_write(std::string_view(p, 1));
            continue;
        }
        if (cell >= 0 && cell < long(plat::kRows) * plat::kCols)
            plat::video_put(int(cell / plat::kCols), int(cell % plat::kCols), uint8_t(*p), attr);
    }
}

uint16_t get_key() { return plat::kbd_read(); }

void set_fatal_cleanup(void (*cleanup)()) { g_cleanup = cleanup; }
void set_fatal_underline_cursor(bool on) { g_underline = on; }

void fatal_exit(int code, const char* message) {
    // The message may live in a buffer that the clean-up releases.
    const std::string text = message ? message : "";
    if (g_cleanup) {
        auto cleanup = g_cleanup;
        g_cleanup = nullptr;
        cleanup();
    }
    if (!text.empty()) put_text(23, 0, text.c_str(), 9);
    if (code != 0) {
        put_text(24, 0, "Hit RETURN when ready", 9);
        while (get_key() != 13) {
        }
    }
    if (g_underline) plat::video_set_cursor_shape(6, 7);
    plat::dos_exit(code);
}
