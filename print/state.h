// The print state of pkor (`st`) and the single-page menus: what the
// stateline carries, what the menus show and what a job runs with. Each is
// one record, reset in one statement (st = PrintState{}).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "print/printer_tables.h"

struct PrintState {
    // Settings; lower case means locked (the menus may not change them).
    char stage_f = 'F';   // F final, D draft
    char copies_f = 'N';  // N the default copies may change, L locked
    char queue_f = 'F';   // N queuing on, F off
    char order_f = 'N';   // N NORM, I INV, A ALT
    char spawn_f = 'F';   // N W/Z run as a child, F they hand over
    char copies_key = '1';
    int menu = 1;         // 1 main, 2 single page, 3 configuration

    bool debug_mode = false;
    bool pak_trace = false;
    bool test_mark5 = false;  // Alt-5: read by nothing
    bool test_mark6 = false;  // Alt-6: "X" on the information line

    // The start state of p_init().
    int spage_index = 0;
    bool config_check = true;
    bool infinite_copies = false;
    bool resuming = false;
    std::string output_file;
    uint8_t d_block = 0xFF, d_command = 0xFF;
    int status_row1 = 14, status_row2 = 15;
    char saved_order = 'N';   // the configured order, restored after each job
    int current_printer = 1;  // slot 1-5
    char selected_item = 'A';

    // From the report and the launch block.
    long report_filesize = -1, reportaw_filesize = -1;
    int top_lines = 0, left_margin = 0;
    std::string report_base;  // the report name without its extension

    // What the stateline carries besides the settings above.
    std::string stateline;    // the one read or built last
    char job_key = '1';       // the copies key that started the job
    int carried = 1;          // handed on unchanged from run to run
    int prtline = 1;          // the print line (PRTLINE&)
    bool align_due = true;    // the alignment prompt is still due for the job
    char main_copy = '1';     // copy being printed from the main menu
    char spage_copy = '1';    // and from the single-page menu
    int spage_block = 0x30;   // block being printed from the single-page menu
    std::string spage_selection;  // 26 page letters' screen bits, as read

    // The PAK run's position, kept here because a hand-over restarts the
    // program and the run goes on where it stopped.
    int cur_block = 0, cur_command = 0;
    bool loop_done = false;
    int loop_count = 0, reps_left = 1, run_block = 0;
};
extern PrintState st;

// The single-page menus (0 for item B, 1 for item D) over the blocks of a
// PAK: which blocks are lettered, on which screen, and selected.
constexpr int kSpageBlocks = 105;
struct SinglePageMenu {
    std::array<char, kSpageBlocks> shown{};      // letter A-Z, 0 for none
    std::array<uint8_t, kSpageBlocks> shownpg{}; // menu screen of that letter, from 1
    std::array<bool, kSpageBlocks> selected{};
    std::array<bool, kSpageBlocks> block{};      // printed by the single-page loop
    char menuend = 'Z';
    int last_block = 0, num_shown = 0, page = 1, ablock = 0, maxpage = 1;
};
extern std::array<SinglePageMenu, 2> spage;

// The stage, queue, order and spawn settings and the copies lock back to
// their unlocked forms (debug mode does this).
void unlock_settings();
