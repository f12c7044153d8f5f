/*
 * Answers a request to extract a section with a not-available notice.
 */
#include "editor/extract.h"

#include "screen/window.h"

void extract_section() { not_available("Extracting a section from another report"); }
