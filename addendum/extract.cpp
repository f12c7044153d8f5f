#include "addendum/extract.h"

#include "screen/window.h"

void extract_section() { not_available("Extracting a section from another report"); }
int extract_addendum_section(int, int&, int&) {
    not_available("Extracting a section from another report");
    return 0;
}
