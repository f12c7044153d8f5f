// The steps of a print job as the menus take them, over the PAK engine and
// the output channel: the printer's record and page order, the PAK, the
// paper check, the output and its start and end commands, one run.
#pragma once
#include <string>

constexpr int kJobAllBlocks = -2;   // a run of every block of the loaded PAK

// The current printer's record, and a page printer's page order.
void job_prepare();
// Only the current printer's record (a resumed job).
void job_load_printer();
// Loads the PAK at the DOS path (its blocks in the page order). False when
// it cannot run.
bool job_load_pak(const char* path);
// Block `block`'s paper against the printers, then the output opened and the
// printer's start command sent. False when nothing can be printed.
bool job_open(int block);
// One run of the loaded PAK (mode kJobAllBlocks or block + 1) with its
// progress at (row, col): 27 when the user stopped it (or it was queued).
int job_run(int row, int col, const char* path, int mode);
// The printer's end command, the output closed.
void job_close();
// The user pressed P and confirmed the stop.
bool job_stop_hit();
// The page order back to the one the printer file set.
void restore_page_order();

// The current printer's output device, for the status line.
std::string current_device();
// "name / feed / paper" of a printer slot.
std::string slot_description(int slot);
