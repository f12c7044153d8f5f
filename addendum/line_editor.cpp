#include "addendum/line_editor.h"

// Only the line editor puts edit_text in line mode on a ruler; until it
// exists there is no ruler to show.
void show_edit_ruler() {}
