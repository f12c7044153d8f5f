// The seven addendum sections: their line pool, their file, the sections
// menu and the ways into the Addendum Writer from a field.
#pragma once

void alloc_addendum_pool();
void load_addenda();
void save_addenda();
// -1: the field id anchors no addendum section; 0 its section is empty; 1 it has text.
int addendum_status(const char* field_id);
// The sections menu (Alt-A in the selection menu).
void addendum_sections_menu();
// Alt-A in a field: opens the section(s) anchored at the current field.
void open_field_addenda();
// Typing past the end of a full field whose section is empty: 1 when the
// section took the character (and was opened), 0 to type it as usual.
int overflow_to_section(int ch);
