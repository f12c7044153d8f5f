// Stand-ins for the pieces that later work brings: each does nothing visible.
#include "editor/later_hooks.h"

void alloc_addendum_pool() {}
void load_addenda() {}
void save_addenda() {}
int addendum_status(const char*) { return -1; }
void addendum_sections_menu() {}
void draw_menu() {}
void draw_hand_off(const char*) {}
int document_protocol(form_field*, wrap_region*, int current) { return current; }
int calculator(form_field&) { return 0; }
void extract_section() {}
int enter_handler(form_field*, int i, int) { return i; }
int leave_handler(form_field*, int t, int) { return t; }
void release_document_marks() {}
