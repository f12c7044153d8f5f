// Text output through the colour table, key input and the one way out of a
// program. Shared by kor and pkor.
#pragma once
#include <cstdint>

// The attribute of a colour index: the launch block's colour table when the
// block is attached, else the installation's default scheme.
uint8_t colour_attr(int colour);

// Stores the text from (row, col) on, moving on by one cell per character and
// continuing on the next row past column 79. CR and LF go to the deferred
// standard output instead. Cells outside the screen are not written.
void put_text(int row, int col, const char* text, int colour);

// The next key (BIOS read key).
uint16_t get_key();

// Called by fatal_exit before it shows its message: the program's own
// clean-up. kor also asks for the underline cursor at the end.
void set_fatal_cleanup(void (*cleanup)());
void set_fatal_underline_cursor(bool on);

// Ends the program: message on row 23 in colour 9; for a nonzero code
// "Hit RETURN when ready" on row 24 and a wait for Enter.
[[noreturn]] void fatal_exit(int code, const char* message);
