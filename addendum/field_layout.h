// Where a form field's text is laid out, and its empty layout on the screen:
// the form editor and the Addendum Writer (which gives an anchor field its
// text back) both draw fields this way.
#pragma once
#include "form/form.h"

// The region a text field is shown in: wraps[region], or wraps[0] filled from
// the field for a single-line field.
wrap_region& field_region(const form_field& f, wrap_region* wraps);
// The empty layout of a region: underscores with '+' and '-' row marks.
void draw_region_empty(const wrap_region& r);
// Shows `text` in the region where it shows `shown` now: the columns the
// shown text ran on into beside the rows are blanked, not left behind.
void redraw_region_text(const wrap_region& r, const char* shown, const char* text);
