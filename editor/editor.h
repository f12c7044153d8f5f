// The form editor: the page loop, painting a page, the field loop with its
// key dispatch and the end-of-page question, editing by field type, and the
// confirmation dialogues and the save command that the editor and the
// selection menu share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "addendum/field_layout.h"
#include "addendum/line_editor.h"   // zap_prompt
#include "form/form.h"
#include "library/doc_group.h"

// ---- editor state (kept for the whole run) ---------------------------------

constexpr int kEntryCopies = 10;
constexpr int kEntryCopySize = 101;
// The report named on the command line, as given (at most an 8.3 name).
constexpr size_t kReportNameSize = 13;

struct editor_state {
    int current_page = 0;     // 0..12, the page shown
    int field_limit = 0;      // one past the last stoppable field of the page
    int resume_field = -1;    // where edit_page resumes on the page left, -1 none
    int edit_position = 0;    // where the next text editing starts in the field
    bool save_on_exit = true;           // the report is saved when kor leaves
    uint8_t autosave_countdown = 0;     // page entries left before the next automatic save
    bool review_view_only = false;      // the review prompt chose to view the analysis
    // Copy 0: the current field's value when it was entered; for a group head,
    // copies 1.. hold its further boxes.
    char entry_copy[kEntryCopies][kEntryCopySize] = {};
    char report_name[kReportNameSize] = {};
    bool calc_error = false;       // the last expression evaluated had no value
    bool handler_drawing = true;   // field handlers show what they change
};
// The one editor state; `ed = editor_state{};` starts it afresh.
extern editor_state ed;

void set_report_name(const char* name);
// 1 when the first eight characters of the name are DEFAULTS (any case).
int is_defaults_report(const char* name);
// report_path for the report: DEFPATH for DEFAULTS, else DATPATH. 0 done.
int build_report_path();

// ---- page loop and field loop ------------------------------------------------

int edit_form(int start_letter, int single_section, int menu_flag);
void draw_page(const form_text* texts, form_field* fields, wrap_region* wraps);
// The key that left the page; -1: go to the previous page.
int edit_page(form_field* fields, wrap_region* wraps, int menu_flag);
// The field to continue at, or -1 to leave the page (key may be replaced).
int page_end_prompt(int& key);
int next_in_row(const form_field* fields);
int prev_in_row(const form_field* fields);

// A field can take the cursor.
bool stoppable(const form_field& f);
// Empties every value of the page; COMPUTED fields get their zero.
void zap_page(form_field* fields);

// ---- editing by field type -----------------------------------------------------

// Lets field i take input; returns the key that ended it.
int edit_field(form_field* fields, wrap_region* wraps, int i);
// Boxes in the group whose head is i: 1 + its OPTION boxes; 0 for a HOT_BOX.
int group_size(const form_field* fields, int head);
int group_key_handler(form_field* fields, wrap_region* wraps, int head, int key, int n);
const char* group_key_set(int region);


// ---- dialogues and saving ---------------------------------------------------------

int exit_warning();
int scan_prompt();
int review_prompt();
// The review program's result file beside the report (DATPATH, ".$R$").
void review_marker_path(char* out, size_t size);
// Report and addendum file; row 24 blanked. 0 saved, nonzero given up.
int save_command();
