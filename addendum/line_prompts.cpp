// The zap question and the save of the report with its addenda, shared by
// the form editor, the selection menu and the line editor.
#include <cstring>

#include "addendum/edit_buffer.h"
#include "addendum/line_editor.h"
#include "addendum/sections.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace k = plat::key;

int zap_prompt() {
    constexpr int top = 8, left = 20, bottom = 14, right = 59;
    push_window(top, left, bottom + 1, right + 1);
    open_frame(left, top, right, bottom, "", 10);
    if (tb.in_addendum) {
        put_text(11, 29, "ZAP Addendum <Y/N>? N", 10);
        set_cursor(11, 49);
    } else {
        put_text(11, 30, "ZAP Screen <Y/N>? N", 10);
        set_cursor(11, 48);
    }
    int answer = 0;
    for (;;) {
        const int key = get_key();
        if (key == k::Enter || key == 'N' || key == 'n') break;
        if (key == 'Y' || key == 'y') {
            answer = 1;
            break;
        }
    }
    pop_window(top, left, bottom + 1, right + 1);
    return answer;
}

int save_report_and_addenda() {
    save_addenda();
    const int rc = util.path_builder && util.path_builder() == 0 ? save_with_retry() : retry_given_up;
    move_to(24, 0);
    put_chars(22, ' ', 11);
    return rc;
}
