// Field values turned into the text that goes onto the printed page: print
// zero texts, thousands separators, check marks, centring and justifying.
// The format code comes from the page's position table (print/page_map.h).
#pragma once
#include <cstddef>
#include <cstdint>

// The print buffer formatit() builds its results in; every helper below
// works in place on a buffer of this size and never writes past it.
constexpr size_t kPrintBufSize = 128;
using PrintText = char[kPrintBufSize];

// Format codes of the position table that are not plain formatting.
constexpr int kFormatNone = 0;
constexpr int kFormatContinue1 = 1;   // continuation entries
constexpr int kFormatContinue = 2;
constexpr int kFormatEnd = 3;         // ends a table

// The text to print for `value` under format `code` at entry `entry` of page
// `page`'s position table: the print buffer or `value` itself. Code 0 leaves
// the value; a code that is not a format code prints nothing.
const char* formatit(const char* value, int code, int page, int entry);

// The stored zero text of a zero-text class (what the form program keeps for
// a zero value) and its print text, for a field with `decimals` decimals
// (the high nibble of its format byte). "0" becomes 0 with those decimals.
void stored_zero_text(int cls, int decimals, char* out, size_t size);
void print_zero_text(int cls, int decimals, char* out, size_t size);
// Whether the value is the stored zero text of the class (leading blanks of
// both passed over, letters compared without regard to case).
bool is_zero_text(const char* value, int cls, int decimals);

// The helpers: each changes the text in place and leaves it as it is when it
// does not apply.
// Commas before every group of three digits of a number's integer part,
// when the result fits `width`; a number written with a K is first written
// out in full when that fits.
void group_thousands(PrintText& text, int width, uint8_t fmt, uint8_t ftype);
// A dollar sign in the blank before a number (moving it right by one when it
// has none).
void add_dollar(PrintText& text, int width);
// A per-cent sign in the first blank after a number (making one when it has
// none).
void add_percent(PrintText& text, int width);
// Ends the text in the last column of the width.
void right_justify(PrintText& text, int width);
// The text without its outer blanks, centred in the width (at most 100).
void centre(PrintText& text, int width);
