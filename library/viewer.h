// The document and scrap list viewer and the library tidying it offers.
#pragma once
#include <cstdint>
#include <string>

#include "platform/process.h"

// The numbers the user types after F6 or in the list ("3,12,7"), shared by
// the dialogue in a field, the addendum insertion and the list.
constexpr int kNumberListMax = 40;
struct number_list_state {
    char text[kNumberListMax + 1] = "";
    int len = 0;
    // The first number of the list, 0 when none. The dialogue also sets -1
    // (append as a new entry) and -2 (nothing chosen).
    int current = 0;
};
extern number_list_state numbers;

// Empties the list; the current number becomes 0.
void clear_number_list();
// A digit or comma is appended while the list is shorter than 40 characters,
// unless it makes the last number above 512; Backspace takes the last
// character off. Each accepted key changes the dialogue's pending marker
// count by one. False when refused.
bool append_number_char(uint16_t key);
// The list's numbers in order (empty places between commas skipped); at most
// `max` of them into `out`. The count stored.
int number_list_values(int* out, int max);

// Whether this station may change the library now (the dialogue's last
// availability check); blanking, renumbering and sorting in the list ask it.
// Left null, the library's in-use mark decides.
extern bool (*library_changeable)(bool scraps);

// Shows the library; the current number chosen there, or 0.
int view_library(const char* path, bool scraps);
// Squeezes the blank entries out of the library; a library left without an
// entry is deleted.
void renumber_library(const char* path);
// Sorts the library's entries by their first text, blank entries left out.
void alphabetize_library(const char* path);

// Runs spooler.com from the print program's directory (the launch block) on
// `file`; its error output comes back in the result's message.
plat::RunResult run_spooler(const char* file);
// What the row-24 message says when spooler.com (Alt-P here, ^K P in the
// Addendum Writer) ran and did not print: its own last word, or its exit code
// when it said nothing.
std::string spooler_complaint(const plat::RunResult& r);
