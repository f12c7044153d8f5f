#include "library/viewer.h"

int view_library(const char*, bool) { return 0; }
void renumber_library(const char*) {}
void alphabetize_library(const char*) {}
bool append_number_char(uint16_t) { return false; }
