// The stateline: the print state as one printable text, so that a job can
// hand the program over to another one and go on where it stopped. It rides
// on pkor's command line and in a queued report's header.
//
// Its failures come back as results (err: "ck_stateline() oversized",
// "get_stateline_data() bad <...>", ...); the shell shows them in its error
// box and ends, so that a damaged stateline prints nothing.
#pragma once
#include <cstddef>

#include "pak/reader.h"

constexpr size_t kStatelineMax = 74;

// Two upper-case hexadecimal digits of 0-255 and a NUL into out; false (out
// "") for any other number.
bool to_hex(int n, char out[3]);

// Length, characters and, unless the function letter is K, the version
// group. With the PAK trace on the stateline is shown first. 0 good, 1 bad.
int ck_stateline(const char* sl, PakError& err);

// Writes st.stateline from the print state with the function letter and
// checks it as get_stateline_data() would read it. 0 built, 1 with err.
int build_stateline(char letter, PakError& err);

// What the stateline says of debug mode and the PAK trace; whether they
// count is the shell's choice (the installation may not allow debug mode).
struct StatelineFlags {
    bool debug = false;
    bool trace = false;
};

// Checks every field and sets the print state from it: settings the printer
// file locked keep their locked values. 0 read, 1 with err (st untouched).
int get_stateline_data(const char* sl, StatelineFlags& flags, PakError& err);

// Checks the stateline and types its menu keys into the key buffer.
int replay_menu_keys(const char* sl, PakError& err);
