// The document and scrap list viewer and the library tidying it offers.
#pragma once
#include <cstdint>

// Shows the library; the current number chosen there, or 0.
int view_library(const char* path, bool scraps);
void renumber_library(const char* path);
void alphabetize_library(const char* path);
// A digit, comma or Backspace for the number list; false when refused.
bool append_number_char(uint16_t key);
