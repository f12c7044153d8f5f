// The editor's use of the shared text edit buffer (command_buf): load a
// region and show its text, run the text editor, read its cursor.
#pragma once
#include "form/form.h"

// Lays the region out and loads a field value (nullptr: empty) into the
// buffer, cut to the region, showing it.
void load_region_text(const wrap_region& r, const char* text);
// Edits the buffer from index `start`; the ending key is left on the
// pending-key stack.
void run_text_editor(int start, int single_line);
// The edit cursor's index in the buffer.
int text_cursor_index();
