// The commands of a PAK (and the printer commands of the printer file) that
// act outside the interpreter: control bytes and files to the printer, the
// output file, lines appended to files, deletions, DOS commands, programs
// run as children or by handing over to the launcher, messages and the end.
#pragma once
#include <cstdint>
#include <string>

// Lends the output channel the printer commands and the resumed D file.
void install_pak_engine();

// Carries out one command: its type character, then its argument. The
// result matters only to the printer-command callers (0 done).
int docommand(const char* command);

// What spawn() gives back: the high byte kSpawnFailed when the program did
// not start (low byte: 2 not found, 8 no memory, another DOS error), else
// the termination type (0 normal) and the exit code.
constexpr uint16_t kSpawnFailed = 0xFF00;
// Runs the program with the argument text as its command tail, split at
// blanks and started directly, and waits for it.
uint16_t spawn(const char* program, const char* args);

// Options of the B command: /T stop at Ctrl-Z, /R LF before CR, /L CR
// before LF, /Z raw mode on a device for the copy.
struct CopyOptions {
    bool ctrl_z = false, lf_before_cr = false, cr_before_lf = false, raw = false;
};
// The file name (up to the first slash, blanks cut) and the options.
std::string copy_options(const char* arg, CopyOptions& o);
// Copies the file named in `arg` to the output (the B command).
void pbcopy(const char* arg);

// What a hand-over needs from the print program: the name it restarts with
// (the queue file being walked, else the report) and the saved return
// command, which goes on behind the restart.
struct Restart {
    std::string program = "pkor.exe";
    std::string name;
    std::string saved_return;
    std::string report;   // the report's own name, for saving it to the queue
};
extern Restart restart;

// The return command of a hand-over: "pkor.exe NAME STATELINE SAVED".
std::string restart_command(const char* stateline);
// Hands over to the launcher with the command line (O, R, and W/Z when not
// spawning): the state goes into a J stateline, the command line and the
// restart into the launch block, and the program ends with code 0. A command
// line or restart that does not fit the launch block is refused with a
// warning and stops the run; nothing is cut.
void hand_over(const char* command_line);
