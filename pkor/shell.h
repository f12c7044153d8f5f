// pkor's outer frame: the start-up in its three ways (a report from the
// form program, a restart with a stateline, a print queue), the set-up of
// each report, the queue walk and the one way out.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kNameBufSize = 100;     // report and queue names
constexpr size_t kReturnBufSize = 126;   // the saved return command
constexpr size_t kQueueLineMax = 98;     // characters of a queue line before its line feed

struct PkorRun {
    std::array<char, kNameBufSize> report_name{};    // the report being printed
    std::array<char, kNameBufSize> queue_name{};     // the queue file being walked, or ""
    std::array<char, kReturnBufSize> return_command{};
    std::vector<std::string> args;                   // the arguments the menus get
    // Work buffers, held from start-up to the exit.
    std::vector<char> message_buf, copy_buf;
    std::array<std::array<char, 16>, 10> text_slots{};
};
extern PkorRun pk;

// The program: never returns.
[[noreturn]] void pkor_main(int argc, char** argv);

// Loads the report at the DOS path; true when it can be printed. An old
// report says so on row 23 and waits for a key; a report that cannot be
// read is named in a warning.
bool load_print_report(const char* path);
// The set-up of each report before its menus.
void p_init();

// The path of a report or queue name: DEFPATH for names beginning with
// DEFAULTS, else DATPATH. False when it does not fit.
bool report_file_path(const char* name, std::string& path);

// Walks the print queue file at the DOS path (the name as given in
// queue_name); with `fresh`, stale marks are cleared first.
void walk_queue(const char* path, bool fresh);

// The default stateline of the queue: item C's when C is available.
const char* default_stateline();
