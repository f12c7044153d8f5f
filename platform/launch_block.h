// The launch block as a file mapped shared between the launcher and the
// programs it starts. The launcher creates it; a program finds it through
// the environment (the DOS program prefix words):
//   TARV_BLOCK         path of the block file (the segment word)
//   TARV_BLOCK_OFFSET  must be absent or 0 (the offset word)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

constexpr uint8_t kLogonMarker = 0xA7;     // marks a block set up by the launcher
constexpr uint8_t kKorModuleCode = 0x4B;   // kor and pkor of the KOR form
constexpr size_t kLaunchBlockSize = 2048;

namespace lb {
// Head, from the block start.
constexpr size_t kNextCommand = 0, kReturnCommand = 126, kCommandSize = 126;
constexpr size_t kMarker = 252, kModuleCode = 253, kHeadSize = 254;
// Data area, from the launch data pointer (block offset 254).
constexpr size_t path_drive(int k) { return size_t(1 + 67 * k); }
constexpr size_t path_dir(int k) { return size_t(4 + 67 * k); }
constexpr int MASPATH = 0, DATPATH = 1, DEFPATH = 2, DOCPATH = 3, PIMPATH = 4, ADDPATH = 5,
              TEXTPATH = 6, PAKPATH = 7, COMPATH = 8, COPYPATH = 9, ARCPATH = 10, kPathCount = 11;
constexpr const char* kPathNames[kPathCount] = {"MASPATH", "DATPATH", "DEFPATH", "DOCPATH",
                                                "PIMPATH", "ADDPATH", "TEXTPATH", "PAKPATH",
                                                "COMPATH", "COPYPATH", "ARCPATH"};
constexpr size_t kDriveSize = 3, kDirSize = 64;
constexpr size_t kUseChooser = 818, kReportExt = 819;
constexpr size_t prog_drive(int j) { return size_t(823 + 101 * j); }
constexpr size_t prog_dir(int j) { return size_t(826 + 101 * j); }
constexpr size_t prog_name(int j) { return size_t(890 + 101 * j); }
constexpr size_t kProgNameSize = 34;
constexpr int kDrawProgram = 0, kFormProgram = 1, kPrintProgram = 2;
constexpr size_t kColourTable = 1227, kKeepBackup = 1423, kPrintOffsets = 1430,
                 kZeroText = 1431, kInsertMode = 1495, kAutosaveCount = 1496,
                 kUpperCaseText = 1499, kSignedAdjust = 1500, kAccessFlags = 1508,
                 kOverflowToAddendum = 1510, kAutoImport = 1511;
}  // namespace lb

// Maps the block named by the environment. nullptr (with the reason in
// `why`) when the program is not running under the launcher: no variable,
// a nonzero offset, a missing, short, foreign-owned or group/world-writable
// file, or a directory others can write to.
uint8_t* launch_block_map(std::string* why = nullptr);
void launch_block_unmap();

// Launcher side: creates a private directory (0700) under `parent` and a
// zeroed block file (0600) in it; returns the block's path, or "" with a
// message in `error`. The launcher holds a lock on the block until
// launch_block_remove or its end.
std::string launch_block_create(const std::string& parent, std::string& error);
// Launcher side, at start-up: removes this user's block directories under
// `parent` whose launcher is gone (nobody holds their block's lock), with
// what is in them.
void launch_block_sweep(const std::string& parent);
// Maps an existing block file for the launcher (no ownership checks needed:
// it made the file).
uint8_t* launch_block_open(const std::string& path, std::string& error);
// Launcher side, at the end: unmaps and removes the block and its directory.
void launch_block_remove(const std::string& path);

}  // namespace plat

// The attached block, as the program prefix word points at it: one pointer
// for the whole program. nullptr before the handshake.
uint8_t* launch_head();
// The launch data pointer (block offset 254); nullptr before the handshake.
uint8_t* launch_data();
// The handshake sets it; tests forget it (and unmap) with launch_detach().
void launch_set_block(uint8_t* block);
void launch_detach();
