#include "editor/text_bridge.h"

#include "addendum/edit_buffer.h"

void load_region_text(const wrap_region& r, const char* text) {
    SCREEN_CONVERT(r);
    // Field values come from the report file: a damaged one is cut to the
    // region, never taken as the program's own fault.
    INIT_OUTSIDE_TEXT(text);
}

void run_text_editor(int start, int single_line) { edit_text(start, single_line); }

int text_cursor_index() { return tb.edit_cursor; }
