// Pieces the DOS commands share.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/tarvcmd/tarvcmd.h"

namespace tarvcmd {

bool has_wildcard(std::string_view s);

// Writes a line with DOS's CR LF.
void say(const Io& io, std::string_view text);

// The arguments of a DOS command: separated by blanks, tabs, ',', ';' and
// '='; a '/' starts a switch even without a blank before it ("A.TXT/B").
// With `plus`, '+' is a token of its own (COPY's concatenation).
std::vector<std::string> tokens(std::string_view args, bool plus = false);
bool is_switch(const std::string& tok);

// The directory (full DOS form, "C:\DATA") and the name pattern of a file
// argument: "DATA\*.TXT" -> C:\DATA, *.TXT; a directory alone ("DATA", "C:",
// "..") stands for all its files. False when the drive or directory is not
// there (`dos_error` says which).
struct Pattern {
    std::string dir;       // "C:\DATA"
    std::string name;      // "*.TXT"
    std::string shown;     // the directory as typed, for listing names: "DATA\"
};
bool split_pattern(std::string_view arg, Pattern& p, int& dos_error);
// "C:\DATA" + "A.TXT" -> "C:\DATA\A.TXT" (the root keeps one backslash).
std::string join(std::string_view dir, std::string_view name);

// The names of the files (not directories, hidden or system files) that a
// pattern matches, sorted.
std::vector<std::string> matching_files(const Pattern& p);

int do_copy(std::string_view args, const Io& io);

}  // namespace tarvcmd
