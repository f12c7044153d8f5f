// Numbers are kept as the text of their field. parse_number reads a text and
// notes how it was written (sign, K for thousands) in the flags below;
// format_number writes a value back in that style, fitted to the field.
#pragma once
#include <cstddef>
#include <cstdint>

// Set by parse_number; num_signed and num_k may also be set by callers just
// before format_number, which clears num_extra, num_signed and num_k.
struct NumberState {
    bool num_valid = false;     // no character outside the number alphabet, no junk after
    bool num_extra = false;     // non-blank text follows the number within the length
    bool num_signed = false;    // written with a leading + or -: format with a sign
    bool num_k = false;         // written with a trailing K: format in thousands
    bool num_overflow = false;  // the last format_number filled its field with '*'
};
extern NumberState num;

// Widest field format_number serves; wider ones are formatted at this width.
constexpr int kMaxNumberWidth = 255;

double parse_number(const char* text, int length);

// Writes the field text (at most `width` characters and a NUL) into `out`.
// The high nibble of `fmt` is the decimals 0-8, or 9-15 to round to tens ...
// ten millions; the high nibble of `ftype` picks the zero text of the
// launch block shown for a zero value.
void format_number(double value, char* out, int width, uint8_t fmt, uint8_t ftype);

// Zero text of a class (the launch block's screen text, or its print text
// when `print` is nonzero) into `out`, which holds at least 9 bytes.
// Without a launch block it is "0".
void get_zero_text(int cls, int print, char* out);
