// Handlers run when particular fields are entered or left.
#pragma once
#include "form/form.h"

// Both return the field to go on at.
int enter_handler(form_field* fields, int i, int key);
int leave_handler(form_field* fields, int t, int key);
