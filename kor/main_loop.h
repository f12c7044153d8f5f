// kor's entry: start-up, the main loop and leaving with the hand-over.
#pragma once

#include "form/report.h"

// What kor's shell remembers between the form and the menu.
struct KorState {
    // When set, the next pass opens the selection menu instead of the form.
    bool menu_first = false;
    // What the next edit_form starts from: a section letter, or Enter.
    int start_key = 0;
    // The last pass ended in the menu (not in a page the menu opened).
    bool left_from_menu = false;
    // Where the menu was opened from in sections A to E; kept across menus so
    // that F4 from a menu opened in F to I goes back there.
    int menu_field = 0, menu_page = 0;
    // What the report file held at start-up.
    ReportLoad opened_as = load_missing;
};
extern KorState kor;

// save_report as kor shows it: "Saving..." on row 24, and while the disk
// has too little room "Disk Full!: A=Abort/R=Retry " until R finds room or A
// gives up (save_aborted).
int kor_save_report(const char* path);

// Runs kor on its command line; ends the program on every path.
[[noreturn]] void kor_main(int argc, char** argv);
