// kor's entry: start-up, the main loop and leaving with the hand-over.
#pragma once

// When set, the next pass opens the selection menu instead of the form.
extern bool menu_first;

// save_report as kor shows it: "Saving..." on row 24, and while the disk
// has too little room "Disk Full!: A=Abort/R=Retry " until R finds room or A
// gives up (save_aborted).
int kor_save_report(const char* path);

// Runs kor on its command line; ends the program on every path.
[[noreturn]] void kor_main(int argc, char** argv);
