// The report file: a 128-byte header, Ctrl-Z, then every field's value as a
// NUL-terminated text in table order. Load, save, start a new one, and read
// the previous field layout (version 4).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kReportVersion = 5;
constexpr size_t kReportHeaderSize = 128;
constexpr size_t kStatelineOffset = 33, kStatelineSize = 75;

// Where the user is (kept by the form editor, written to the header).
// current_letter 0 means "not known" (the print program): the position of
// the loaded header is then saved again unchanged.
extern int current_letter;
extern int page_in_section;
extern int current_field;  // -1 none
// Where the form editor resumes, set by open_report from a valid header.
extern int resume_flag;
extern int resume_letter;  // -1 none
extern int resume_page;
extern int entry_field;    // -1 none
// Numbers of the documents last inserted into G-1-2 and E-1-1, and a third
// carried over from the header.
extern uint16_t client_number, appraiser_number, rappr_number;
// The print program's stateline, stored at offset 33 when shorter than 75.
extern char report_stateline[kStatelineSize + 1];
// Sum over the values read by the last load_report.
extern uint8_t running_checksum;
// The header as last loaded (a new report: signature and version only).
extern uint8_t loaded_header[kReportHeaderSize];

// The 8-bit running sum of the value area (each byte's signed remainder by 8).
uint8_t checksum_add(uint8_t sum, const uint8_t* bytes, size_t n);

// What load_report found.
enum ReportLoad {
    load_ok = 0,
    load_missing,      // no such file
    load_unreadable,   // exists, cannot be opened
    load_foreign,      // not a report of this form
    load_old_version,  // this form, a version that cannot be converted
    load_damaged,      // this form, cut short or without its Ctrl-Z; values read are kept
};
ReportLoad load_report_detail(const char* path);
// 0 read, 1 not read.
int load_report(const char* path);

// 0 new report, 1 a report was read. Ends the program for a report of an old
// version; warns on row 23 for a damaged one, whose file is then copied to
// the name with '$' as the last letter of the extension.
int open_report(const char* path);

enum SaveResult { save_ok = 0, save_failed = 1, save_aborted = 2 };
// Writes the report atomically: the old file stays as it was unless the new
// one is complete. save_aborted: the user chose A at "Disk Full!"; nothing
// was written and no "Error writing" prompt is to follow.
int save_report(const char* path);

// Starts an empty report: a fresh header (signature, version) and
// format_defaults.
void new_report();

// Tests: the free-space answer save_report sees instead of disk_free
// (nullptr: disk_free again).
void set_free_space_probe(long long (*probe)(int letter));

// The file that a save writes now (header, Ctrl-Z, values, checksum).
void report_bytes(std::vector<uint8_t>& out);
long report_size();
// Every value empty, COMPUTED fields their zero.
void format_defaults();

// The stateline of the loaded header, at most 74 characters.
void header_stateline(char* out, size_t size);

// Conversion of an older field layout: before field `position` (counted in
// the current numbering) `count` fields are missing from the file.
struct ConversionEntry {
    int position;
    int count;
};
// The list from `version` to the current one; false when there is none.
bool conversion_list(int version, std::vector<ConversionEntry>& out);
