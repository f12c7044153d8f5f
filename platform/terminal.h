// The real display and keyboard: the cell buffer rendered with ncursesw and
// the terminal's input decoded into key codes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// PC colour index (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8..15 bright) -> ANSI/curses colour number.
int pc_to_ansi_colour(int pc);

struct TermColour {
    int fg, bg;      // curses colour numbers 0..15 (or 0..7 on 8-colour terminals)
    bool bold;       // bright foreground emulated with bold
    bool blink;
};
// Attribute byte -> colours, for a terminal with `colours` colours
// (16 or more: bright colours as 8..15; 8: bold for bright foreground,
// bright background dropped).
TermColour attr_to_colour(uint8_t attr, int colours);

// Starts the terminal display and keyboard on the controlling terminal
// (/dev/tty, so that a redirected stdout stays clean) and installs them.
// `out` and `in` replace it for tests and benchmarks (a pty, a file); the size
// comes from whichever of them is a terminal, else 80 x 25. False with a
// one-line message saying what to fix when the terminal is unusable.
bool terminal_start(std::string& error, FILE* out = nullptr, FILE* in = nullptr);

// Bytes written to the terminal so far (benchmarks).
uint64_t terminal_bytes_written();

// Rings the terminal's bell (or flashes it); nothing while it is not running.
void terminal_beep();

// How long a lone ESC waits for the rest of a key sequence (default 50 ms).
void terminal_set_esc_timeout(int ms);

}  // namespace plat
