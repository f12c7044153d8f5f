// Documents and scraps put into addendum lines (F6 and Shift-F6 in the line
// editor).
#pragma once
#include <cstdint>

// The line the cursor stands on afterwards.
int insert_into_addendum(uint16_t key, int section, int line, int column);
