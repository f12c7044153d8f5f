// The PAK interpreter: runs the loaded block table block by block, owns the
// control commands (labels, jumps, the copies loop, pages), skips commands
// whose modifier masks do not fit the current printer, watches for the stop
// key, diverts a job to the print queue and resumes a job after a hand-over.
#pragma once
#include <string>

// What the print program's shell lends the engine besides its warning and
// error boxes (pak/notices.h): the information box, the stop question and
// the status line. Without them (tests) information is kept with the
// warnings and the stop question answers no.
struct PakShell {
    void (*info)(const char* text) = nullptr;
    bool (*ask_stop)() = nullptr;        // "Do you want to stop. Y/N <Y> _"
    void (*redraw_status)() = nullptr;   // after a D command changed the output
};
extern PakShell pak_shell;
void pak_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool pak_ask_stop();
void pak_redraw_status();

// Run modes of propak().
constexpr int kRunLoadOnly = 0;     // load the PAK and return
constexpr int kRunLoadAll = -1;     // load the PAK and run every block
constexpr int kRunLoaded = -2;      // run every block of the PAK already loaded
// n >= 1: run only block n-1 of the PAK already loaded.

constexpr int kStopResult = 27;     // doprint()'s Esc: leave the copy loop

// The run errors of pak_errmsg().
enum PakRunError : int {
    pr_bad_i_line = 1,
    pr_wrong_line_type,
    pr_label_missing,
    pr_bad_j_line,
};

struct PakRun {
    bool stop = false;        // the stop flag: ends the run at the next command
    bool queue_run = false;   // the queue PAK is running: no diversion
    bool jumped = false;      // the command moved the run to a label
    bool loop_done = false;   // the live copies-loop state (saved into st for a hand-over)
    int loop_count = 0;
    int reps_left = 0;
    std::string path;         // the PAK being run, for the run errors
};
extern PakRun pakrun;

// Runs (or loads) a PAK: `path` is its DOS path, `mode` as above; with
// `show` the block titles go on the status row at (row, col). Nonzero when
// the stop key ended the run.
int propak(const char* path, int mode, bool show, int row, int col);
// One run for the menus: mode -2 or a block number (0 and -1 are fatal).
// kStopResult when the run was stopped or queuing is on, else 0.
int doprint(int row, int col, const char* path, int mode);
// Makes the first ':' command named `name` (either case) the current block
// and command; a missing label is the run error "Label missing".
void find_label(const char* name);
// Whether the current command runs on the current printer's kind and feed.
bool modifiers_match();
// The stop flag, or P pressed and the stop confirmed; other keys are
// thrown away.
bool stop_key_hit();
// The run error box "%s. {B%d C%d [%s]}"; the program ends.
[[noreturn]] void pak_errmsg(int code);
// Its text (tests).
std::string pak_errmsg_text(int code);
