// The expression calculator.
#pragma once
#include "form/form.h"

// Alt-= in a field: 1 when the edit buffer holds a total for the field.
int calculator(form_field& f);
