// Stand-ins for what the line editor, the sections and the document library
// will do. Asked for, they refuse with a beep and change nothing.
#include "addendum/hooks.h"

#include "screen/screen.h"

scrap_mark scrap_marks[2] = {{-1, 0, 0, 0}, {-1, 0, 0, 0}};
int pending_markers = 0;

bool library_active() { return false; }

int library_key(uint16_t&) {
    beep();
    return lib_consume;
}

bool library_act(int) {
    beep();
    return false;
}

void remove_markers() {}

void open_field_addenda() { beep(); }

int overflow_to_section(int) {
    beep();
    return 0;
}

void show_edit_ruler() {}
