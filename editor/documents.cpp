#include "editor/documents.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "addendum/edit_buffer.h"
#include "addendum/field_layout.h"
#include "editor/editor.h"
#include "editor/handlers.h"
#include "editor/text_bridge.h"
#include "form/report.h"
#include "library/library.h"
#include "library/store.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace {

bool takes_text(const form_field& f) {
    const int t = field_type(f);
    return t == TEXT || t == NUMBER || t == ADJUST || t == CODE || t == RIGHTTEXT;
}

// How many fields from `current` on a document of this field covers: its
// group, never past the page's last field.
int document_reach(const form_field* fields, int current) {
    const DocumentGroup g = document_group(rpt.current_letter, rpt.page_in_section, current);
    int count = 0;
    while (!is_list_end(fields[count])) ++count;
    return std::max(0, std::min({g.count, count - current, int(kDocStrings)}));
}

// A number blanked in the list (every string empty) holds no document: it
// must not empty the fields.
bool holds_nothing(const doc_entry& e) {
    for (const std::string& s : e)
        if (!s.empty()) return false;
    return true;
}

}  // namespace

int document_protocol(form_field* fields, wrap_region* wraps, int current) {
    if (!lib.handed_back) return current;
    lib.handed_back = false;
    const int cursor = lib.cursor;
    lib.cursor = 0;
    if (numbers.current == kNumberNone) {
        ed.edit_position = cursor;
        return current;
    }
    const int reach = document_reach(fields, current);
    if (lib.save) {
        const char* values[kDocStrings] = {};
        for (int i = 0; i < reach; ++i) values[i] = fields[current + i].value;
        save_document(values, reach, numbers.current);
        ed.edit_position = cursor;
        return current;
    }

    char id[16];
    current_field_id(id, sizeof id);
    if (numbers.current > 0) {
        if (std::strcmp(id, "G-1-2") == 0) rpt.client_number = uint16_t(numbers.current);
        if (std::strcmp(id, "E-1-1") == 0) rpt.appraiser_number = uint16_t(numbers.current);
    }
    char path[kReportPathSize];
    if (!docs_library_path(path, sizeof path)) return current;

    // What the fields show now, for redrawing them over it.
    std::string shown[kDocStrings];
    for (int k = 0; k < reach; ++k)
        if (fields[current + k].value) shown[k] = fields[current + k].value;
    int wanted[kNumberListMax];
    const int n = number_list_values(wanted, kNumberListMax);
    bool got[kDocStrings] = {};
    int filled = 0;
    // Where a one-text entry goes in; an entry that replaces the text puts
    // the edit position back to the start, and those after it append.
    int position = cursor;
    bool at_position = false;  // the last entry went in at the edit position
    int inserted = 0;  // characters put in at the edit position
    for (int e = 0; e < n; ++e) {
        const std::optional<doc_entry> entry = read_doc(path, wanted[e]);
        if (!entry || holds_nothing(*entry)) continue;
        form_field& head = fields[current];
        if (insert_mode() && position > 0 && entry->size() == 1 && takes_text(head) && head.value) {
            std::string v = head.value;
            std::string text = (at_position ? " " : "") + (*entry)[0];
            const size_t room = head.len > int(v.size()) ? size_t(head.len) - v.size() : 0;
            if (text.size() > room) text.resize(room);
            const size_t at = std::min(size_t(position + inserted), v.size());
            v.insert(at, text);
            set_field_value(head, v.c_str());
            inserted += int(text.size());
            at_position = true;
            got[0] = true;
            filled = std::max(filled, 1);
            continue;
        }
        position = 0;
        at_position = false;
        const int texts = std::min(int(entry->size()), reach);
        for (int k = 0; k < texts; ++k) {
            form_field& f = fields[current + k];
            if (!takes_text(f) || !f.value) continue;
            std::string v = got[k] ? std::string(f.value) + " " + (*entry)[size_t(k)] : (*entry)[size_t(k)];
            if (int(v.size()) > f.len) v.resize(size_t(std::max<int>(0, f.len)));
            set_field_value(f, v.c_str());
            got[k] = true;
        }
        filled = std::max(filled, texts);
    }
    if (filled == 0) {
        ed.edit_position = cursor;
        return current;
    }

    for (int k = 0; k < filled; ++k) {
        form_field& f = fields[current + k];
        if (takes_text(f)) redraw_region_text(field_region(f, wraps), shown[k].c_str(), f.value);
    }
    if (at_position && filled == 1) {
        ed.edit_position = position + inserted;
        return current;
    }
    // As if the user had gone through the filled fields: their handlers run.
    int count = 0;
    while (!is_list_end(fields[count])) ++count;
    for (int k = 0; k < filled && rpt.current_field + 1 < count; ++k) {
        ed.entry_copy[0][0] = 0;
        leave_dispatch(rpt.current_field + 1, 0);
        ++rpt.current_field;
        enter_dispatch(rpt.current_field, 0);
    }
    rpt.current_field = current;
    for (int k = 0; k < filled; ++k) push_key(plat::key::Enter);
    ed.edit_position = 0;
    return current;
}
