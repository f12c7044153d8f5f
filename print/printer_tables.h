// The printer tables of pkor, read from the printer configuration file
// tarv.pcd: the five printer slots, the names of the printers, kinds, feeds
// and papers, and the printer record that is current. One record, reset in
// one statement (printers = PrinterTables{}).
#pragma once
#include <array>
#include <string>
#include <vector>

constexpr int kPrinterSlots = 5;
constexpr int kMaxPrinterRecords = 10;
constexpr int kMaxKindNames = 14;
constexpr int kMaxSecondNames = 14;
constexpr int kMaxFeedNames = 14;
constexpr int kMaxPaperNames = 99;
constexpr int kFirstPrinterCommand = 3;
constexpr int kLastPrinterCommand = 13;
constexpr int kMaxPrinterKind = 3;   // kinds 0-3 choose the menus' ready prompt

// The printer commands of a record by number.
enum PrinterCommand : int {
    pc_start = 3,          // start of output
    pc_end = 4,            // end of output
    pc_align_line = 7,     // start of an alignment line, and after the alignment
    pc_newline = 8,
    pc_stop = 9,           // the user stopped printing
    pc_pattern_start = 10, // page-printer alignment ...
    pc_pattern_line = 11,  // ... its argument's first letter is a page printer's order
    pc_pattern_end = 12,
    pc_pattern_step = 13,
};

// Printer types (the third number of a record's N line).
constexpr int kContinuousPrinter = 2;
constexpr int kPagePrinter = 3;

// One printer slot of the configuration file.
struct PrinterSlot {
    int record = 0;  // record number in the file, 0 unused
    int feed = 0;    // index into the feed names; bit of the feed modifier mask
    int paper = 0;   // index into the paper names
    int kind = 0;    // 0-3: bit of the kind modifier mask; the ready prompt
    std::string name, device;  // the record's
};

// A printer record: what loadpt() reads when a printer becomes current.
struct PrinterRecord {
    int number = 0;                 // 1-10, 0 when none is loaded
    std::string name;
    std::string device;             // output device or file, without a closing colon
    // Commands 3-13, each its type character and its argument.
    std::array<std::string, kLastPrinterCommand + 1> commands{};
    int check_char = 0;             // low byte of the check character
    int left_margin = 0;            // columns
    int type = 0;                   // kContinuousPrinter, kPagePrinter or neither
    int fourth = 0;                 // read by nothing
};

struct PrinterTables {
    std::array<PrinterSlot, kPrinterSlots + 1> pconfig{};  // entries 1-5
    int count = 0;                          // slots before the first unused one
    int kind_count = 0;                     // names of printer kinds: the first modifier mask
    int feed_count = 0;                     // names of feeds: the second modifier mask
    int record_count = 0;                   // printer records in the file
    // Names and devices of the records, from 1 (index 0 unused).
    std::array<std::string, kMaxPrinterRecords + 1> record_names{}, record_devices{};
    std::vector<std::string> kinds, second_names, feeds, papers;
    PrinterRecord current;                  // the record of the current printer
    std::string file;                       // the DOS path the tables were read from
};
extern PrinterTables printers;

// The value read_pak_title gives when no printer has a PAK's first paper.
constexpr int kNoPrinterMatch = 0xFC7A;
// The first slot (1 .. count) whose paper is `paper`, else kNoPrinterMatch.
int printer_for_paper(int paper);
// A name of a list by its number, "" when the list has none by that number.
const std::string& list_name(const std::vector<std::string>& list, int index);
// Whether the current record prints with the page-printer alignment pattern
// (any of commands 10-13 has an argument).
bool uses_alignment_pattern();
