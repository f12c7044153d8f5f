// Entry points that edit_text calls into the parts of the Addendum Writer and
// the document library that are not written yet. Until they are, each of them
// beeps (where the user asked for something) and changes nothing.
#pragma once
#include <cstdint>

// ---- the document and scrap dialogue (F6, Shift-F6, Alt-F6) ------------------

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
// Field mode: F6, Shift-F6, Alt-F6 and every key while the dialogue runs.
int library_key(uint16_t& key);
// Carries out lib_insert or lib_save; true when edit_text is then to end with
// F6 pushed back for the form editor.
bool library_act(int action);
// Takes the dialogue's marker characters out of the text again.
void remove_markers();

// A scrap mark: index in the edit buffer (-1 unset), the character found there
// and where it was shown.
struct scrap_mark {
    int index;
    char ch;
    uint8_t row, col;
};
extern scrap_mark scrap_marks[2];
// Marker characters the dialogue has typed into the text.
extern int pending_markers;

// ---- addendum sections ----------------------------------------------------------

// Alt-A in a field: opens the section(s) anchored at the current field.
void open_field_addenda();
// Typing past the end of a full field whose section is empty: 1 when the
// section took the character (and was opened), 0 to type it as usual.
int overflow_to_section(int ch);

// ---- the line editor -------------------------------------------------------------

// Line mode on a ruler line: shows the edit buffer as the current ruler.
void show_edit_ruler();
