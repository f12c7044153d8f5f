// tarvcmd: the command processor that COMSPEC names ("COMMAND /C line").
// It knows COPY, DEL/ERASE, REN, TYPE, ECHO, MD, RD, CD, REM and drive
// changes over the drive map, with DOS paths and wildcards, and the DOS
// redirections < > >> and the pipe |. Every other command word is a program
// of the program map (or a program file on a drive); nothing is ever handed
// to a Unix shell.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tarvcmd {

// A command's standard input and output.
struct Io {
    std::function<bool(const char* data, size_t n)> out;   // false: the write failed
    std::function<long(char* buf, size_t n)> in;           // bytes read, 0 at the end
    // Whether `out` / `in` are this process's fd 1 / fd 0, which a program
    // run from here can then use directly.
    bool out_is_stdout = false;
    bool in_is_stdin = false;
};

// Runs one command line and returns its exit code: a program's own code, 0
// for a DOS command that did what it was asked, 1 when it failed (DOS leaves
// the code alone there, which would report a failure as success).
int run_line(std::string_view line, const Io& io);

// "C:\DATA>" for the interactive prompt.
std::string prompt();

// DOS template naming as COPY and REN use it: '?' takes the character at
// its place, '*' the rest of the part ("*.BAK" on "A.TXT" is "A.BAK").
std::string apply_template(std::string_view pattern, std::string_view name);

int tarvcmd_main(int argc, char** argv);

}  // namespace tarvcmd
