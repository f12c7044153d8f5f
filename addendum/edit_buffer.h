// The shared text edit buffer: one string shown over the rows of a layout
// (the flow table), with word wrap, run-over of upper segments and a shown
// break hyphen, the cursor steps over it, and edit_text, the key loop that
// every on-screen text of kor is edited with (form fields, the addendum line,
// one-line prompts).
//
// The buffer is command_buf (screen/util.h): other code uses it as scratch
// between edits. Change the text only through the primitives below or
// INIT_TEXT, so that the layout follows the text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "form/form.h"
#include "screen/util.h"

// ---- the buffer -------------------------------------------------------------

inline char* const edit_buf = util.command_buf;
constexpr int kEditBufSize = int(kCommandBufSize);  // 1000: at most 999 characters
constexpr int kEditMaxIndex = 997;                   // insertions stop past this index
constexpr int kEditHeld = 998;                       // the edits keep the text this long

// ---- the layout -------------------------------------------------------------

// Two screen rows of a layout. Lengths of 0 mean "no such segment"; a pair with
// both 0 ends the table. The *_over members are display state.
struct flow_pair {
    uint8_t upper_row;
    uint8_t upper_col;
    int16_t upper_len;
    int16_t upper_over;        // columns the upper text now runs past upper_len
    int16_t upper_over_drawn;  // upper_over when the pair was last drawn
    uint8_t lower_row;
    uint8_t lower_col;
    int16_t lower_len;
    int16_t lower_over;        // last pair: columns the lower text uses of those the upper took
    uint8_t hyphen_shown;      // a break hyphen stands after the upper segment
};

constexpr int kFlowPairs = 12;
constexpr int kLayoutSegs = 2 * kFlowPairs;

// One segment of the laid-out text: which characters it shows and where.
struct text_seg {
    int pair;
    bool lower;
    int row, c0;
    int first, end;          // characters shown here: [first, end)
    int fill_from, fill_to;  // columns shown as '_'
    int over;                // upper: columns run past upper_len; lower: run-on columns
    int short_end;           // lower: its end less the upper's run-over
    bool hyphen;
};

// ---- the state --------------------------------------------------------------

// The window whose rows carry the line mode's labels ("Column: %2d" on the
// top row, "Decimal"/"Right" on the bottom row).
struct edit_frame {
    int top, left, bottom, right;
};

// Everything the buffer, its layout and the key loop keep between calls.
// `tb = text_buffer_state{};` puts it all back as the program starts.
struct text_buffer_state {
    int edit_cursor = 0;    // index in the text, 0 = before the first character
    int edit_capacity = 0;  // characters the current layout may hold
    flow_pair flow_table[kFlowPairs] = {};
    // Column up to which an upper segment may run on; 0 counts as 77.
    int right_margin = 0;
    // Where the edit cursor stands on the screen. cur_pair is the pair after
    // the last one when the cursor lies beyond what the layout shows.
    int cur_row = 0, cur_col = 0, cur_pair = 0;
    int cur_seg = 0;        // 0 upper, 1 lower
    // The layout of an addendum line and of one-line prompts (row changes).
    wrap_region line_layout = {78, 14, 1, 78, 78, 0, 1, 0, 78};
    bool text_drawn = false;  // the whole text is on the screen
    // Line mode: set by the addendum line editor while it runs.
    bool in_addendum = false;
    // -1, or the addendum line being edited when it is a tab ruler.
    int ruler_line = -1;
    // Typing at a right or decimal tab stop: 0 off, -1 just ended (label
    // still shown), n > 0 with n - 1 characters typed there.
    int align_run = 0;
    int align_decimal = 0;
    // Line mode: the text reached edit_capacity; the loop ended without a key.
    bool line_full = false;
    edit_frame edit_window = {12, 0, 24, 79};

    // The layout, derived from the text and the flow table alone.
    text_seg segs[kLayoutSegs] = {};
    int nsegs = 0;
    int pairs_used = 0;  // flow_table[pairs_used] ends the table
    int text_len = 0;
    // Where each index stands; -1: beyond what the layout shows.
    int8_t seg_of[kEditBufSize + 1] = {};
    uint8_t row_of[kEditBufSize + 1] = {};
    uint8_t col_of[kEditBufSize + 1] = {};
    // Where the text would go on when it runs out of layout.
    int end_row = 0, end_col = 0;
    bool dirty = true;  // the text changed since it was laid out

    int insert_on = 1;  // insert mode without a launch block (tools, tests)
};
extern text_buffer_state tb;

// Builds the flow table from a wrap region, sets edit_capacity and
// right_margin. A layout that needs 12 pairs ends the program ("SCREEN_CONVERT:
// Text field too large", exit code 2).
void SCREEN_CONVERT(const wrap_region& w);

// Loads the program's own text (nullptr: empty), cursor at 0, and draws it
// whole. A text of 1000 characters or more is a fault of the caller: the
// program ends with "INIT_TEXT: String too long" (exit code 2), after saving
// the user's work when the editor runs.
void INIT_TEXT(const char* text);
// The same for text that came from outside (a file, a library entry): it is
// cut to the layout's capacity and to 999 characters.
void INIT_OUTSIDE_TEXT(const char* text);

// Draws the text from the cursor's segment to the end of the layout, the
// unused length as '_'. Unless `whole`, it stops when a key is waiting and
// leaves text_drawn false.
void redraw_text(bool whole);
// Forgets the display state of every pair; the cursor goes to the start.
void reset_layout();
// Blanks the columns the upper segments' text runs on into (and a shown
// break hyphen), for a text that leaves its layout to be drawn anew.
void erase_run_over();

// Cursor steps; each returns whether it moved.
bool step_forward();
bool step_back();
bool row_down();
bool row_up();
bool word_right();
bool word_left();
// The cursor is past what the layout shows, or on the text's NUL.
bool at_text_end();
// The cursor stands after the last segment: what is typed there is kept but
// not shown.
bool past_layout();
// Puts the cursor on an index (clamped to the text); false when the layout
// does not show that index (the cursor is then past the layout).
bool set_edit_cursor(int index);

// ---- buffer primitives ----------------------------------------------------------

int edit_len();
// After writing edit_buf by hand: lays the text out again and marks it as not
// fully drawn.
void text_changed();
// Refuses (beep, 0) past index 997 and when the text already holds 998
// characters. 1 when inserted.
int insert_char(int ch, int index);
// Replaces the character at the index, or appends at the end of the text.
int put_char_at_index(int ch, int index);
void delete_at(int index);
void delete_before(int index);
// From the index up to the next space (or the end).
void delete_word_at(int index);
// The spaces starting at the index.
void delete_spaces_at(int index);

// ---- the key loop -----------------------------------------------------------------

// A stop of a ruler line without a tab.
constexpr uint8_t kNoStop = 0xF9;

// Edits the buffer from `start` until a key it does not handle, which it
// pushes back (push_key) for the caller; single_line for one-line prompts.
void edit_text(int start, bool single_line);

// Insert (1) or overtype (0), kept in the launch block.
int insert_mode();
void set_insert_mode(int on);
