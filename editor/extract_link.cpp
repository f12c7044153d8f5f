/*
 * Bundles small callbacks over the editor's shared state and the leave dispatcher into one record
 * and registers it, so the section copy can ask for the shown page, renew the entry copies, run
 * leave handling and switch handler drawing on or off.
 */
#include "editor/extract_link.h"

#include "addendum/extract.h"
#include "editor/editor.h"
#include "editor/handlers.h"
#include "screen/util.h"

void link_extraction() {
    extract_editor_calls calls;
    calls.shown_page = [] { return ed.current_page; };
    // The entry copies as the field loop takes them on entering a field.
    calls.entered = [](const form_field* fields, int i) {
        for (auto& c : ed.entry_copy) c[0] = 0;
        if (fields[i].value) str_copy(ed.entry_copy[0], kEntryCopySize, fields[i].value);
        for (int b = 1; b < kEntryCopies && field_type(fields[i + b]) == OPTION; ++b) {
            const char* v = fields[i + b].value;
            ed.entry_copy[b][0] = v ? v[0] : 0;
            ed.entry_copy[b][1] = 0;
        }
    };
    calls.left = leave_dispatch;
    calls.set_drawing = [](bool on) { ed.handler_drawing = on; };
    set_extract_editor(calls);
}
