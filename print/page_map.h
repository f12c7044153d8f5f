// Printed pages: a page's position table puts every field value at its line
// and columns of a character image (mappage), and print_page() sends the
// image to the printer line by line through the output channel. The paper
// alignment of continuous forms (position_form) lives here too.
#pragma once
#include <cstdint>

#include "print/format.h"

// The page image: lines 0-84 of columns 0-104. Line 0 and column 0 are never
// printed; values may reach column 102.
constexpr int kImageLines = 85;
constexpr int kImageCols = 105;
constexpr int kLastImageLine = kImageLines - 1;
constexpr int kLastImageCol = 102;
constexpr int kPrintedPages = 20;

// One entry of a position table. The field is named by its form page and its
// index in that page's field table; continuation and end entries have none.
struct FFIELD {
    uint8_t row;
    uint8_t scol;
    uint8_t ecol;
    uint8_t format;   // a format code, or kFormatContinue / kFormatEnd
    int8_t fpage;     // form page index, -1 for none
    int8_t fnum;      // field index within that page
};

// The position table of printed page 1-20, nullptr for a page this form does
// not define (only page 1 is).
const FFIELD* page_table(int page);
// Entry `entry` of page `page`'s table, nullptr past its end marker.
const FFIELD* page_entry(int page, int entry);
// The entry's width (end column - start column + 1).
inline int ffield_width(const FFIELD& e) { return e.ecol - e.scol + 1; }
// The form field an entry prints, nullptr for continuation and end entries.
struct form_field;
form_field* ffield_field(const FFIELD& e);

// What the page composition remembers.
struct PageMapState {
    char image[kImageLines][kImageCols];
    // Column of the line feed that ends each line (1 for a blank line).
    int line_end[kImageLines];
    int page = 0;            // the page mappage() built last
    bool defined = false;    // whether it has a table
    int extra_margin = 0;    // the P command's extra left margin; print_page clears it
    PrintText print_buf;     // formatit()'s results
    PrintText work;          // place_field()'s number formatting
};
extern PageMapState pmap;

// What the PAK engine and the menus lend the page printing.
struct PageHooks {
    // The interpreter's stop-key check: true to stop printing.
    bool (*stop_key_hit)() = nullptr;
    // Sets the interpreter's stop flag (Esc in the alignment).
    void (*set_stop)() = nullptr;
    // The menus' copies status line, after the alignment prompt.
    void (*redraw_copies_status)() = nullptr;
};
extern PageHooks page_hooks;

// Builds the image of printed page `page`: blanks, the fields of its table,
// the line ends. A page without a table warns "mappage() page[%d] not
// defined" and stays blank.
void mappage(int page);
// Formats entry k of the current page's table and writes it into the image,
// wrapping a long text over the continuation entries that follow it.
void place_field(int k);
// At most `width` characters of the text at line `row`, column `col`. A
// place outside the printable image is a fatal error; 0 written, 1 refused.
int mapstring(int row, int col, const char* text, int width);
// Sends the current image to the output: left margin, top offset lines, the
// lines with the printer's newline command. Nonzero when stopped.
int print_page();
// The alignment loop: marks until the user accepts with Enter (or Esc, which
// also stops printing). Returns the key (13 or 27).
int position_form(int first_col, int count, int step, int first_char, int second_col,
                  int second_char, int lines_after);
// The printer's newline command.
int newline();
// The A command: its argument's eight bytes are the first mark column, the
// count, the step, the first mark character, the second mark column and
// character, A to ask even when the prompt is no longer due, and the lines
// after. Acts on continuous-form printers only.
int paper_alignment(const char* argument);
