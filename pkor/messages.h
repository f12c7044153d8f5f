// pkor's messages: the warning, error and information boxes, the stop
// question, the parser's error box and the PAK trace.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "pak/reader.h"

// A composed message may hold this many characters, its prefix included.
constexpr size_t kMessageMax = 300;

// A framed box from row 10 with the text (a full stop is added to the
// format) until Enter (or Ctrl-V) is pressed; the screen is restored.
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same as an error box; then the program ends through its exit (code 0).
[[noreturn]] void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same as an information box (Enter only).
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Do you want to stop. Y/N <Y> _" on row 24: Enter, Y or F3 yes, N no.
bool ask_stop();

// How a box's text breaks into lines of 68 characters (tests).
std::vector<std::string> box_lines(const std::string& text);

// The parser's fatal error: the accepted versions first when the file's
// version was refused, then the error box.
[[noreturn]] void errmsg(const PakError& e);
// A warning the parser left (closefile()), when there is one.
void pak_warning(const PakError& e);

// Text to the console as the program's standard output wrote it: a line
// feed also returns the carriage.
void console_print(const std::string& text);

// The PAK trace: each shown in a warning box while st.pak_trace is on.
void trace_command(int block, int command, const char* text);
void trace_replaced(const char* text);
void trace_stateline(const char* stateline);
// "PAK TRACE" at row 0, column 0 in colour 10 while the trace is on.
void show_trace_mark();
