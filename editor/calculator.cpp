#include "editor/calculator.h"

#include "screen/window.h"

int calculator(form_field&) {
    not_available("The calculator");
    return 0;
}
