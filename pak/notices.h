// How the PAK engine's messages reach the user while a PAK runs: the print
// program's shell installs its warning and error boxes; until it does (tests,
// tools), warnings are kept in a list and errors end the program plainly.
#pragma once
#include <string>
#include <vector>

struct PakNotices {
    void (*warning)(const char* text) = nullptr;
    // Must not return; when it does, the program ends anyway.
    void (*error)(const char* text) = nullptr;
    std::vector<std::string> kept;  // warnings given while no box was installed
};
extern PakNotices pak_notices;

// The warning box with the formatted text (the box adds its full stop).
void pak_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The error box; the program ends.
[[noreturn]] void pak_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
