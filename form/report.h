// The report file: a 128-byte header, Ctrl-Z, then every field's value as a
// NUL-terminated text in table order. Load, save, start a new one, read the
// previous field layout (version 4), and check report names.
//
// Nothing here writes to the screen or waits for a key: loading and saving
// return what happened, and each program's shell tells the user in its own
// way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/util.h"

constexpr int kReportVersion = 5;

// Byte offsets of the header.
namespace rh {
constexpr size_t kSignature = 0, kSignatureSize = 5;  // "KOR:" and a NUL
constexpr size_t kVersion = 6;
constexpr size_t kClient = 12, kAppraiser = 14, kReviewer = 16;  // little-endian words
constexpr size_t kLetter = 18, kPage = 19, kField = 20;          // saved position
constexpr size_t kStateline = 33, kStatelineSize = 75;
constexpr size_t kCarryText = 108, kCarryTextSize = 17;  // carried over unread
constexpr size_t kCarryWord = 125;
constexpr size_t kChecksum = 127;
constexpr size_t kSize = 128;  // the Ctrl-Z follows, then the values
// The fields from the stateline on lie end to end.
static_assert(kStateline + kStatelineSize == kCarryText && kCarryText + kCarryTextSize == kCarryWord &&
              kCarryWord + 2 == kChecksum && kChecksum + 1 == kSize);
}  // namespace rh
constexpr size_t kReportHeaderSize = rh::kSize;
constexpr size_t kStatelineSize = rh::kStatelineSize;

// What the program knows of its report besides the values.
struct ReportState {
    // Where the user is (kept by the form editor, written to the header).
    // current_letter 0 means "not known" (the print program): the position
    // of the loaded header is then saved again unchanged.
    int current_letter = 0;
    int page_in_section = 0;
    int current_field = -1;  // -1 none
    // Where the form editor resumes, set by open_report from a valid header.
    int resume_flag = 0;
    int resume_letter = -1;  // -1 none
    int resume_page = 0;
    int entry_field = -1;    // -1 none
    // Numbers of the documents last inserted into G-1-2 and E-1-1, and a
    // third carried over from the header.
    uint16_t client_number = 0, appraiser_number = 0, rappr_number = 0;
    // The print program's stateline, stored at offset 33 when shorter than 75.
    char report_stateline[kStatelineSize + 1] = "";
    // Sum over the values read by the last load_report.
    uint8_t running_checksum = 0;
    // The header as last loaded (a new report: signature and version only).
    uint8_t loaded_header[kReportHeaderSize] = {};
    // A damaged report that still has to be copied aside before it is
    // replaced: its path and the copy's.
    std::string aside_from, aside_to;
    // Where the next save keeps the file it replaces ("" nowhere), and what
    // became of that backup: 0 kept, else the DOS error. Taken by the first
    // save that writes the report.
    std::string backup_to;
    int backup_error = 0;
    // Tests set the free space a save sees (nullptr: the drive's own).
    long long (*free_space_probe)(int letter) = nullptr;
};
extern ReportState rpt;

// The 8-bit running sum of the value area (each byte's signed remainder by 8).
uint8_t checksum_add(uint8_t sum, const uint8_t* bytes, size_t n);

// ---- loading ------------------------------------------------------------------

// What a report file held.
enum ReportLoad {
    load_ok = 0,       // every value read
    load_missing,      // no such file
    load_empty,        // shorter than a header (0 bytes too): holds no report
    load_unreadable,   // there, but it cannot be read (dos_last_error tells why)
    load_foreign,      // not a report of this form
    load_old_version,  // this form, a version that cannot be converted
    load_damaged,      // this form, cut short or without its Ctrl-Z; the values read are kept
};
// The values were taken from the file (all of them, or those before the damage).
inline bool report_was_read(ReportLoad r) { return r == load_ok || r == load_damaged; }
// There is nothing to read: a new report starts in its place.
inline bool report_starts_new(ReportLoad r) {
    return r == load_missing || r == load_empty || r == load_foreign;
}

// Reads the values and the header (loaded_header, running_checksum). Values
// past a damage are emptied. The checksum is not compared here.
ReportLoad load_report(const char* path);

// What open_report found, with what a shell needs to tell the user.
struct ReportOpen {
    ReportLoad load = load_missing;
    bool checksum_ok = false;   // load_ok and the header's checksum matches
    bool position = false;      // the saved position was taken (resume_flag ...)
    // load_damaged: the file's bytes were copied to aside_name (NAME.KO$);
    // when they could not be, the copy is tried again before the file is
    // first replaced, and that save fails until it succeeds.
    bool aside_copied = false;
    char aside_name[13] = "";
    int dos_error = 0;          // load_unreadable: the DOS error
};
// Loads the report; for a sound one takes the document numbers and the
// saved position; copies a damaged one aside; starts a new report when there
// is none (report_starts_new). For an old version or an unreadable file the
// values are emptied and nothing else is done: the report cannot be used.
ReportOpen open_report(const char* path);

// The text a shell shows for what open_report found, at most 80 characters;
// "" when there is nothing to say. Damaged: a warning to acknowledge. Old
// version, unreadable: the message the program ends with.
std::string report_open_message(const ReportOpen& r, const char* path);

// ---- saving -----------------------------------------------------------------

// What a save came to. save_report itself gives ok, failed or disk_full; a
// shell that asks the user at a full disk gives save_aborted when the user
// gives up there (the saver contract of save_with_retry).
enum SaveResult {
    save_ok = 0,         // written whole
    save_failed = 1,     // not written (dos_last_error tells why); the old file is as it was
    save_aborted = 2,    // the user gave up at the disk-full question: nothing written
    save_disk_full = 3,  // less free space than the report needs: nothing written
};
static_assert(save_ok == 0 && save_aborted == kSaverGaveUp,
              "save_with_retry reads a saver's 0 as saved and kSaverGaveUp as given up");
// Writes the report atomically: the old file stays as it was unless the new
// one is complete. The free space is checked first (an unknown amount is left
// to the write to judge). With rpt.backup_to set, the file replaced becomes
// that backup in the same step (a link and a rename, see
// dos_write_file_keeping).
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

// ---- names ------------------------------------------------------------------

// The form's report extension (the launch block's report_ext; KOR when it
// has none).
std::string report_ext();

// A report name as it comes in (command line, file selector): an 8.3 name
// of letters, digits and _ - ~ $ ! # @, without blanks, not starting with
// '-', whose name part is no DOS device (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, CLOCK$ ...). True with `name` the upper-case name, `ext` added
// when none was typed; false with `why`, a short sentence for the user
// (`name` unchanged).
bool check_report_name(std::string_view typed, std::string_view ext, std::string& name,
                       std::string& why);

// ---- older layouts -------------------------------------------------------------

// Conversion of an older field layout: before field `position` (counted in
// the current numbering) `count` fields are missing from the file.
struct ConversionEntry {
    int position;
    int count;
};
// The list from `version` to the current one; false when there is none.
bool conversion_list(int version, std::vector<ConversionEntry>& out);
