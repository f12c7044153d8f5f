// The printer configuration file tarv.pcd in PAKPATH, read with the PAK line
// reader: the printer slots, the default settings, the printer records, and
// the names of printer kinds, feeds and papers; the record of the current
// printer; a block's paper against the printers.
#pragma once
#include "pak/reader.h"

// Reads the configuration part of the file into `printers` (slots, names
// and devices of the records, the name lists) and the defaults of st. Every
// used slot's record, feed, paper and kind must name one the file defines
// ("Number value out of range" at the slot's line). 0 read; 1 with err set
// (a missing file is "loadpaper() Paper file [%s] not found").
int loadpaper(PakError& err);
// The same from a file at a DOS path (tests).
int loadpaper_from(const char* path, PakError& err);

// Reads printer record `record` (1-10) of the file loadpaper() read into
// printers.current, replacing the one there. Returns the record number; 0
// with err set ("loadpt() Bad config table value? location=%d" for a number
// the file does not have).
int loadpt(int record, PakError& err);

// Block `block` of the loaded PAK against the current printer: when
// configuration checking is on and the printer has not the block's paper
// for the stage, the first slot that has it becomes current (the output is
// ended, closed and opened again on it when it was open). 0 done; 1 with
// err set (a stage other than D or F is "config_ok()").
int config_ok(int block, PakError& err);

// 2 remembers the page order, 1 puts it back; 0, before a job that is not
// being resumed, makes a page printer's order (the first letter of its
// command 11, A, I or N) the page order.
void printer_order(int mode);
