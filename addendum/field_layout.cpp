#include "addendum/field_layout.h"

#include "addendum/edit_buffer.h"
#include "screen/screen.h"

wrap_region& field_region(const form_field& f, wrap_region* wraps) {
    if (f.region) return wraps[f.region];
    wrap_region& w = wraps[0];
    w = wrap_region{f.len, f.row, f.col, f.len, f.len, f.row, f.col, f.len, f.len};
    return w;
}

void draw_region_empty(const wrap_region& r) {
    set_cursor(r.row, r.col);
    draw_underline(r.first_width < r.split ? r.first_width : r.split);
    int row = r.row;
    if (r.split < r.first_width) {
        ++row;
        put_char_at(row, r.col2 - 1, '+', 6);
        move_to(row, r.col2);
        draw_underline(r.first_width - r.split);
    }
    int left = r.cap - r.first_width;
    bool minus = true;
    while (left > 0 && r.half_width > 0 && row < 24) {
        ++row;
        put_char_at(row, r.col2 - 1, minus ? '-' : '+', 6);
        const int n = left < r.half_width ? left : r.half_width;
        move_to(row, r.col2);
        draw_underline(n);
        left -= n;
        minus = !minus;
    }
}

void redraw_region_text(const wrap_region& r, const char* shown, const char* text) {
    // Laying the shown text out again draws the same cells and learns how
    // far it ran on; the new text then clears what it no longer covers.
    SCREEN_CONVERT(r);
    INIT_OUTSIDE_TEXT(shown);
    INIT_OUTSIDE_TEXT(text);
}
