#include "addendum/line_editor.h"

#include "screen/window.h"

line_editor_state le;

void open_addendum_window() {}
void close_addendum_window() {}
void line_editor(int, int, int) { not_available("The Addendum Writer"); }
int reflow(int, int line, int, block_marks&) { return line; }
void redraw_lines(int, const block_marks&, bool, bool, int) {}
void scroll_lines(int, int) {}
void show_edit_ruler() {}
