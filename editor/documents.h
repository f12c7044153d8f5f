// F6 in a form field once the library dialogue handed it back: the field's
// documents go into the field and the ones after it, or the field is saved
// as a document.
#pragma once
#include "form/form.h"

// The field to continue at (always `current`).
int document_protocol(form_field* fields, wrap_region* wraps, int current);
