// The printer configuration file tarv.pcd in PAKPATH, read with the PAK line
// reader. This version reads its printer slots and default settings; the
// printer records and name lists follow with the printer output.
#pragma once
#include "pak/reader.h"

// Fills the printer slots and the defaults of st (stage, copies, queuing,
// order, spawn). 0 read; 1 with err set (a missing file is
// "loadpaper() Paper file [%s] not found").
int loadpaper(PakError& err);
// The same from a file at a DOS path (tests).
int loadpaper_from(const char* path, PakError& err);
