// The calculator window that Alt-= opens over a field.
#include "editor/calculator.h"

#include <cstdint>
#include <cstring>

#include "addendum/edit_buffer.h"
#include "editor/editor.h"
#include "platform/keys.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace k = plat::key;

namespace {

constexpr int kTop = 6, kLeft = 13, kBottom = 18, kRight = 66;
constexpr int kTotalRow = 10, kTotalCol = 25, kTotalWidth = 10;
// The one-line text area of the expression.
constexpr wrap_region kExpressionLine{kExpressionMax, 9, 15, kExpressionMax, kExpressionMax,
                                      9, 15, kExpressionMax, kExpressionMax};

struct WindowText {
    int row, col;
    const char* text;
    int colour;
};
constexpr WindowText kWindowTexts[] = {
    {9, 15, "__________________________________________________", 6},
    {10, 15, "TOTAL =", 1},
    {12, 15, "+ : Add", 1},
    {13, 15, "- : Subtract", 1},
    {14, 15, "x : Multiply", 1},
    {15, 15, "/ : Divide", 1},
    {12, 33, "(): Order of Calculation", 1},
    {14, 33, "Example: ((120+150)/2)x200", 1},
    {17, 15, "RETURN to TOTAL,  ESC return,  F3 return with value", 1},
};

void show_total(const char* expression, char* shown) {
    const int decimals = expression_decimals(expression);
    const double total = evaluate_expression(expression);
    // The total is shown plainly, whatever style the numbers were typed in.
    num.num_extra = num.num_signed = num.num_k = false;
    format_number(total, shown, kTotalWidth, uint8_t(decimals << 4), 0);
    put_text(kTotalRow, kTotalCol, "__________", 8);
    put_text(kTotalRow, kTotalCol, shown, 8);
}

}  // namespace

int open_calculator(int* position) {
    push_window(kTop, kLeft, kBottom + 1, kRight + 1);
    const int at = tb.edit_cursor;
    char field_text[kEditBufSize];
    str_copy(field_text, sizeof field_text, edit_buf);

    open_frame(kLeft, kTop, kRight, kBottom, "ULM CALCULATOR", 11);
    for (const WindowText& t : kWindowTexts) put_text(t.row, t.col, t.text, t.colour);
    SCREEN_CONVERT(kExpressionLine);
    INIT_TEXT("");

    char shown[kMaxNumberWidth + 1];
    int key = 0;
    for (;;) {
        show_total(edit_buf, shown);
        // A total too wide for its ten columns shows as stars: those are not a
        // number to put in the field.
        if (key == k::F3 && num.num_overflow) {
            beep();
            key = 0;
        }
        if (key == k::Esc || key == k::F3) break;
        edit_text(tb.edit_cursor, true);
        key = get_key();
    }
    pop_window(kTop, kLeft, kBottom + 1, kRight + 1);

    // The field's text comes back; the caller lays it out in its region again.
    const int length = int(std::strlen(field_text));
    const int pos = at < 0 ? 0 : at > length ? length : at;
    if (key == k::F3) {
        const char* total = skip_blanks(shown);
        char text[kEditBufSize];
        int n = 0;
        auto add = [&](const char* s, int count) {
            for (int i = 0; i < count && s[i] && n < kEditHeld; ++i) text[n++] = s[i];
        };
        if (pos > 0) add(field_text, pos);
        add(total, int(std::strlen(total)));
        const int after = n;
        if (pos > 0) add(field_text + pos, length - pos);
        text[n] = 0;
        str_copy(edit_buf, kEditBufSize, text);
        text_changed();
        tb.edit_cursor = after;
        if (position) *position = after;
        return 1;
    }
    str_copy(edit_buf, kEditBufSize, field_text);
    text_changed();
    tb.edit_cursor = pos;
    return 0;
}
