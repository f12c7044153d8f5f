// Entry points of the addendum sections, the drawing programs, the document
// library, the calculator, the extraction and the per-field handlers. Until
// their own code arrives they do nothing visible.
#pragma once
#include "form/form.h"

void alloc_addendum_pool();
void load_addenda();
void save_addenda();
// -1: the field id anchors no addendum section; 0 its section is empty; 1 it has text.
int addendum_status(const char* field_id);
// The Addendum Writer's sections menu (Alt-A in the selection menu).
void addendum_sections_menu();
// The draw menu of the selection menu.
void draw_menu();
// kor started with DRAW or APEX: hand the report to that drawing program.
void draw_hand_off(const char* word);
// F6 in a field: the result is the field to continue at.
int document_protocol(form_field* fields, wrap_region* wraps, int current);
// Alt-= in a field: 1 when the edit buffer holds a total for the field.
int calculator(form_field& f);
// Alt-X in a field.
void extract_section();
// Handlers run when a field is entered or left; they return the field to go on at.
int enter_handler(form_field* fields, int i, int key);
int leave_handler(form_field* fields, int t, int key);
// The shared-use marks of the current field's documents and the scraps.
void release_document_marks();
