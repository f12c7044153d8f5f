// The document and scrap libraries: the F6 dialogue inside a field and its
// step in the form editor.
#pragma once
#include <cstdint>

#include "form/form.h"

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
// What the dialogue has left in the text being edited.
struct library_marks {
    scrap_mark scrap[2] = {{-1, 0, 0, 0}, {-1, 0, 0, 0}};
    int pending = 0;  // marker characters typed into the text
};
extern library_marks lib_marks;

// F6 in a field after the dialogue asked for it: the field to continue at.
int document_protocol(form_field* fields, wrap_region* wraps, int current);
// The shared-use marks of the current field's documents and the scraps.
void release_document_marks();
