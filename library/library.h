// The document and scrap libraries: the F6 dialogue inside a field, the
// availability notice, the number list it shares with the list viewer, and
// saving and reading documents and scraps.
#pragma once
#include <cstddef>
#include <cstdint>

#include "form/form.h"
#include "library/doc_group.h"
#include "library/viewer.h"

// What edit_text does with a key after the dialogue saw it.
enum library_action {
    lib_handle = 0,   // handle the key (it may have been changed)
    lib_insert = 1,
    lib_save = 2,
    lib_consume = 3,
    lib_cancel = 4,
};
// True while the dialogue runs: every key of a field goes to it first.
bool library_active();
// The field is left: a scrap being marked in it ends there, since its marks
// are places in this field's text.
void end_scrap_marking();
// Field mode: F6, Shift-F6, Alt-F6 and every key while the dialogue runs.
int library_key(uint16_t& key);

// A scrap mark: index in the edit buffer (-1 unset), the character found there
// and where it was shown.
struct scrap_mark {
    int index;
    char ch;
    uint8_t row, col;
};
// What the dialogue has left in the text being edited.
struct library_marks {
    scrap_mark scrap[2] = {{-1, 0, 0, 0}, {-1, 0, 0, 0}};
    int pending = 0;  // marker characters typed into the text
};
extern library_marks lib_marks;

// The number list and the current number are the list viewer's (numbers,
// library/viewer.h): -1 saves as a new entry, -2 means nothing was chosen.
constexpr int kNumberAppend = -1;
constexpr int kNumberNone = -2;

// The dialogue's state and what the availability checks found.
struct library_dialogue {
    // 0 idle; 1 after F6 or Shift-F6; 2 after F6 twice (save); 3 typing
    // numbers; 5 marking a scrap; 6 scrap end marked.
    int state = 0;
    bool scraps = false;  // the dialogue is about the scrap library
    bool save = false;    // the dialogue asks for a save
    bool docs_usable = false;
    bool scraps_usable = false;
    // The dialogue handed F6 back to the form editor, and where the edit
    // cursor stood then (markers taken out). F6 that reaches the form editor
    // any other way (a check box) finds nothing to do.
    bool handed_back = false;
    int cursor = 0;
};
extern library_dialogue lib;

// What the dialogue needs of the text being edited, filled in by the text
// editor (which sits above the libraries). Unset hooks do nothing.
struct library_text_hooks {
    // The edit cursor's index and where it stands on the screen.
    int (*cursor)(int& row, int& col) = nullptr;
    // Inserts a character at the cursor (in overtype mode too) and shows
    // it; false when the text is full.
    bool (*type_marker)(char ch) = nullptr;
    // Takes the pending markers out again and redraws the text.
    void (*remove_markers)() = nullptr;
};
extern library_text_hooks lib_text;

// The current field's id ("C-1-1"; empty outside a field).
void current_field_id(char* out, size_t size);
// Library files in DOCPATH: the current field's documents ("C-1-1.KOD") and
// the scraps ("SCRAP.KOD"). False when the name does not fit.
bool docs_library_path(char* out, size_t size);
bool scrap_library_path(char* out, size_t size);
// The documents of a given field id (empty: the beginning and ending addenda).
bool docs_library_path_for(const char* field_id, char* out, size_t size);

// The notice at row 24, column 50; the result is whether this program may
// change the library.
bool show_docs_availability();
bool show_scraps_availability();
void hide_availability();
// The same check without the notice: whether this program may change the
// library at `path` (documents or scraps).
bool library_usable(const char* path, bool scraps);

// Stores the text between the two scrap marks (both included) as a scrap
// under the current number (a new one for -1), shows "<Scrap saved as %d>"
// or beeps; the marks are cleared either way. The number saved, 0 when not.
int save_scrap();
// Stores the values as one document of the current field's library under
// `number` (-1 appends) and shows "<Doc saved as %d>" or beeps. The number
// saved, 0 when not.
int save_document(const char* const* values, int count, int number);

// Gives up the in-use marks of the current field's documents and the scraps.
void release_document_marks();
