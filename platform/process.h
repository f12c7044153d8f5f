// DOS program execution, COMSPEC and exit.
//
// A command line is split at blanks and run directly (never through a shell).
// Its first word is a DOS program name ("KOR", "C:\BIN\PKOR.EXE", "pkor"),
// resolved through the program map (by file name without extension) and then
// through the drive map. The display is given back to the terminal while the
// child runs and repainted afterwards.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Splits at blanks and tabs; runs of blanks count once. No quoting: DOS
// command tails have none.
std::vector<std::string> split_command_line(std::string_view line);

// Program map: upper-case DOS file name without extension -> host program.
void process_map_program(const std::string& dos_name, const std::string& host_path);
void process_unmap_all();
// The host program for a DOS program word. False with a one-line message
// ("Program not found: OCRFILL.EXE") when it cannot be resolved.
bool resolve_program(std::string_view dos_program, std::string& host, std::string& error);

struct RunResult {
    bool started = false;      // false: not found / not executable (error says why)
    int exit_code = -1;        // the child's exit code; 128+n when killed by signal n
    std::string error;
    std::string message;       // with capture_message: the last line of its error output
};

// Environment given to every child on top of the inherited one (the launcher
// sets TARV_BLOCK and TARV_INI here).
void process_set_child_env(const std::string& name, const std::string& value);

// Runs a program with DOS arguments. The display is suspended for it and
// repainted afterwards. With capture_message the program's error output is
// kept from the terminal (the repaint would hide it at once) and its last
// line, in printable ASCII, comes back for the caller to show.
RunResult run_program(const std::vector<std::string>& argv, bool capture_message = false);
RunResult run_command_line(std::string_view line);

// Tests replace the runner to record program runs instead of starting them.
using ProgramRunner = std::function<RunResult(const std::string& host, const std::vector<std::string>& argv)>;
void process_set_runner(ProgramRunner runner);   // empty restores the real one

// The command processor for PAK "S" lines: COMSPEC when it names a program
// that resolves, else /bin/sh is NOT used: the default is "COMMAND.COM",
// which the program map may point at a host program.
std::string comspec();

// Ctrl-C, Ctrl-Break (SIGQUIT) and Ctrl-Z do nothing.
void process_ignore_interrupts();
// A write past a file-size limit (ulimit -f) fails with EFBIG, as a full
// disk does, instead of killing the program with the user's work.
void process_ignore_file_size_signal();

// Restores the terminal, writes the deferred standard output and ends the
// process with `code`.
[[noreturn]] void dos_exit(int code);

}  // namespace plat
