// Documents and scraps put into the text being edited: into an addendum line
// (F6 and Shift-F6 in the line editor) and into a form field's edit buffer
// (what edit_text does with the library dialogue's insert and save).
#pragma once
#include <cstdint>

// F6 (documents of the section's anchor field) or Shift-F6 (scraps): asks
// for numbers on the window's bottom row and writes the entries' first
// strings into the section from (line, column), wrapping at 77 columns. The
// line the cursor stands on afterwards; le.column is the column after the
// last character written. The caller refills the paragraph.
int insert_into_addendum(uint16_t key, int section, int line, int column);

// edit_text's part of the dialogue's insert (lib_insert) and save (lib_save):
// true when edit_text is then to end with F6 pushed back for the form editor.
bool library_act(int action);
// Takes the dialogue's marker characters out of the text again.
void remove_markers();
// Inserts scrap number numbers.current at the edit cursor when the text
// can take it whole.
void insert_scrap();
