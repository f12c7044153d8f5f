// kor's entry: start-up, the main loop and leaving with the hand-over.
#pragma once

// When set, the next pass opens the selection menu instead of the form.
extern bool menu_first;

// A DOS 8.3 file name of letters, digits and _ - ~ $ ! # @, not starting with '-'.
bool valid_report_name(const char* name);

// Runs kor on its command line; ends the program on every path.
[[noreturn]] void kor_main(int argc, char** argv);
