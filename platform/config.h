// The installation's settings: one INI file (parsed with inih).
//
//   [drives]     C = <host directory>   (relative to the INI file's directory)
//                C_remote = 1           (treat as a shared network drive)
//   [paths]      MASPATH = C:\  ... ARCPATH = C:\ARC\     (launch-block path entries)
//   [programs]   record0 .. record3 = <DOS directory + file>, e.g. C:\BIN\KOR
//   [program_map] <DOS file name> = <host program>, e.g. KOR = /usr/local/bin/kor
//   [launch]     use_chooser, report_ext, colours (16 hex bytes), keep_backup,
//                print_offsets, zero_screen, zero_print, insert_mode,
//                autosave_count, upper_case_text, signed_adjust, access_flags,
//                overflow_to_addendum, auto_import
//   [devices]    PRN = file:C:\OUT\PRN.TXT | pipe:lp -d QUEUE -o raw |
//                cups:QUEUE [convert] |
//                node:/dev/usb/lp0 | console | null
//   [debug]      run_log = <host file>; debug_mode = 0|1 (pkor's debug mode may be
//                switched on), debug_letters, debug_variable,
//                debug_stateline_variable
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/whole_file.h"

namespace plat {

struct Config {
    Config();                                   // the defaults of a new installation
    std::string ini_path;                       // host path of the INI file
    std::map<char, std::string> drives;         // 'C' -> absolute host directory
    std::map<char, bool> remote;                // [drives] C_remote = 1: a shared network drive
    std::array<std::string, 11> paths;          // DOS paths of the 11 path entries ("C:\DATA\")
    std::array<std::string, 4> programs;        // DOS "drive:dir\file" of program records 0..3
    std::map<std::string, std::string> program_map;  // upper-case DOS file name (no ext) -> host path
    std::map<std::string, std::string> devices;      // upper-case device name -> mapping text

    bool use_chooser = false;
    std::string report_ext = "KOR";
    std::array<uint8_t, 16> colours;
    uint8_t keep_backup = 1, print_offsets = 0, insert_mode = 1, autosave_count = 0,
            upper_case_text = 0, signed_adjust = 0, access_flags = 0x05,
            overflow_to_addendum = 1, auto_import = 0;
    std::string zero_screen, zero_print;        // zero_text class 0 (each up to 7 chars)

    std::string run_log;                        // host path, empty = off

    // pkor's debug mode: whether it may be switched on at all, the three
    // letters typed after the code FEh or FFh, and the environment variables
    // that switch it on when the menus start and after a stateline is read.
    bool debug_mode = false;
    std::string debug_letters = "DBG";
    std::string debug_variable = "PKDEBUG";
    std::string debug_stateline_variable = "PKDBGSL";
};

// The default colour scheme (colour index -> attribute byte).
extern const std::array<uint8_t, 16> kDefaultColours;

// Reads the INI file. False with a one-line message ("<file>:<line>: ...")
// that says what is wrong; `file_status` tells a file that cannot be taken
// at all (not a regular file, too large, unreadable) from wrong contents.
bool config_load(const std::string& ini_path, Config& cfg, std::string& error,
                 WholeFile* file_status = nullptr);

// Hands the drive map, device map and program map to dosfs, devices and
// process. False with a message when a mapping is unusable.
bool config_apply(const Config& cfg, std::string& error);

// For the suite's helper programs: under the launcher (TARV_INI) the
// installation's settings, read and applied; else drive C: is the current
// directory.
bool config_load_for_tool(Config& cfg, std::string& error);

// Writes the launch-block fields from the settings (the launcher).
void config_fill_block(const Config& cfg, uint8_t* block);

}  // namespace plat
