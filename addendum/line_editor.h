// The Addendum Writer's line editor: one section shown in the addendum
// window, written line by line, paragraphs kept filled to 77 columns.
#pragma once

// Block marks of a section (-1 unset) and whether the block is shown.
struct block_marks {
    int start_line = -1, start_col = -1;
    int end_line = -1, end_col = -1;
    int state = 0;   // 0 none shown, 1 start marked (marking), 2 defined and shown
};

// Where the line editor stands; the block commands and insertions work on it.
struct line_editor_state {
    int section = -1;
    int line = -1;     // current line of the pool
    int row = 14;      // screen row of the current line, 14..23
    int column = 0;    // cursor column kept between lines
    block_marks marks;
    char ruler[79] = {};   // the current ruler, 78 stops
};
extern line_editor_state le;

// The addendum window (rows 12-24): frame, cleared inside, title and footer.
void open_addendum_window();
void close_addendum_window();

// Runs until Esc (no block shown) or F3, then clears in_addendum. The line
// is shown below up to nine of the lines before it.
void line_editor(int section, int first_line, int column);
// Refills from `line`: count 1 until nothing changes, -1 to the paragraph's
// end. The line now standing where `line` stood.
int reflow(int section, int line, int count, block_marks& marks);
// count -1: the whole text area; n: n rows from the current row down.
void redraw_lines(int line, const block_marks& marks, bool highlight, bool from_top, int count);
// `part` 1: rows 14 to the current row; 2: the current row to 23.
// Positive lines scroll up.
void scroll_lines(int part, int lines);

// Line mode on a ruler line: shows the edit buffer as the current ruler.
void show_edit_ruler();
// The current ruler from the nearest ruler line at or above `line` (no
// stops without one), shown on row 13.
void refresh_ruler(int line);

// "ZAP Addendum <Y/N>? N" while the line editor runs, "ZAP Screen <Y/N>? N"
// elsewhere: 1 when the user answers Y.
int zap_prompt();
// The report file and the addendum file, as F2 on the selection menu saves
// them (through the saver kor installs); row 24 blanked. 0 saved.
int save_report_and_addenda();
