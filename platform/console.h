// DOS console output. Two channels:
//  - teletype output into the cells at the cursor (CR, LF with scrolling,
//    BS, TAB, BEL), as the version and information screens use it;
//  - the deferred standard output: bytes the programs write to stdout while
//    the screen is owned by the display, written to the real stdout after the
//    terminal has been restored (dos_exit).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

void tty_write(std::string_view text, uint8_t attr = 0x07);
void tty_putc(uint8_t ch, uint8_t attr = 0x07);

// The console bell (BEL to the console). Counted for tests, shown as a
// terminal beep.
void console_bell();
int console_bell_count();

void deferred_write(std::string_view bytes);
const std::string& deferred_output();
// Writes the deferred bytes to fd 1 and clears them.
void deferred_flush();
void deferred_clear();

}  // namespace plat
