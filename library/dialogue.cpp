// The libraries are not in this version: F6 and its variants say so and the
// text stays as it is.
#include "library/library.h"

#include "screen/window.h"

library_marks lib_marks;

bool library_active() { return false; }

int library_key(uint16_t&) {
    not_available("The document library");
    return lib_consume;
}

bool library_act(int) { return false; }
void remove_markers() {}
int document_protocol(form_field*, wrap_region*, int current) { return current; }
void release_document_marks() {}
