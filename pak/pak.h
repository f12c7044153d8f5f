// The PAK block table: a print script read into up to 105 blocks of up to
// 34 commands, reordered for the page order, and the title reader that
// builds the main menu.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pak/reader.h"

constexpr int kPakBlockRecords = 106;   // the record after the last block ends the table
constexpr int kPakMaxBlocks = 105;
constexpr int kPakMaxCommands = 34;

struct PakCommand {
    std::string text;         // the type character, then the argument
    uint8_t kind_mask = 0;    // printer kinds the command runs on (0: all)
    uint8_t feed_mask = 0;    // feeds
};

struct PakBlock {
    std::string title;
    bool hidden = false;      // H header: not offered as a page, always printed
    int16_t ord = 0;          // position in the ALT order, 0 left out
    int16_t rep = 0;          // runs in a row, at least 1
    int16_t pagetype = 0;
    int16_t draft_ptype = 0;  // paper for the DRAFT stage
    int16_t final_ptype = 0;  // paper for the FINAL stage
    std::vector<PakCommand> commands;
};

struct PakTable {
    std::array<PakBlock, kPakBlockRecords> blocks{};
    int count = 0;            // blocks loaded
};
extern PakTable pak;

// Reads the PAK file at the DOS path into the table (replacing what was
// there) and applies set_pakorder(). 0 loaded; 1 with err set.
int loadpak(const char* path, PakError& err);
// The page order of st.order_f: N leaves the table, I reverses it, A sorts it
// by ord and leaves out the blocks whose ord is 0. 0 done; 1 for another
// order (err: "set_pakorder()").
int set_pakorder(PakError& err);

// What read_pak_title found.
enum PakTitle { title_found = 0, title_missing = 1, title_failed = 2 };
// The PAK's title and the printer of its first page: the first slot whose
// paper is the first block's final-ptype, else kNoPrinterMatch.
int read_pak_title(const char* path, std::string& title, int& printer, PakError& err);
