// Handlers that run when particular fields are entered or left: the invoice
// page adds up, page B skips the prices that do not apply, and the long
// questions of the comment pages light up while their field is current.
#pragma once
#include <cstdint>

#include "form/form.h"

// handler(target, key) -> the field to go on at. It works on the page of
// current_letter and page_in_section, with current_field the field left.
using field_handler = int (*)(int target, int key);

struct handler_row {
    char letter;     // section letter; 0 ends a table
    uint8_t page;    // page within the section, from 0
    uint8_t first;   // the range of fields the row applies to
    uint8_t last;
    field_handler handler;
};
extern const handler_row leave_table[];
extern const handler_row enter_table[];

// Every leave row for current_field, in table order, each given the result
// of the one before; a result outside -2 .. field_limit drops back to the
// target given. -2 asks for the previous page.
int leave_dispatch(int target, int key);
// The same for the field being entered.
int enter_dispatch(int field, int key);

// A computed value into a field: formatted with its width, decimals and zero
// text, and shown in place while ed.handler_drawing is set.
void store_computed(form_field& f, double value);
