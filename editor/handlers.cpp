#include "editor/handlers.h"

// No field has a handler yet: every field is entered and left as it is.
int enter_handler(form_field*, int i, int) { return i; }
int leave_handler(form_field*, int t, int) { return t; }
