// The service layer under both programs: the one way out (fatal_exit),
// allocation that never returns null, the 4096-byte scratch arena, file
// names built from the launch block's directories, ASCII text helpers, free
// space, the in-use marks of shared library files and the report's
// save-or-ask loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <type_traits>

#include "platform/launch_block.h"

// ---- ending the program ------------------------------------------------------

// Called by fatal_exit before it shows its message: the program's own
// clean-up. kor also asks for the underline cursor at the end.
void set_fatal_cleanup(void (*cleanup)());
void set_fatal_underline_cursor(bool on);

// Ends the program: message on row 23 in colour 9; for a nonzero code
// "Hit RETURN when ready" on row 24 and a wait for Enter.
// Codes: 0 normal end and hand-over, 1 launch block, file version, window
// stack; 2 text buffer and layout; 8 memory; 255 access denied.
[[noreturn]] void fatal_exit(int code, const char* message);

// ---- memory --------------------------------------------------------------

// Never null: on exhaustion the report is saved (when editor_active) and the
// program ends with code 8.
// While the editor runs: saves the addenda and the report (with the retry
// prompt) before a fatal end, so that the user's work survives it.
void save_before_fatal();
void* xmalloc(size_t size);
// Frees *p when it is not null and sets it to null.
template <typename T>
void xfree(T** p) {
    if (p && *p) {
        std::free(static_cast<void*>(const_cast<std::remove_cv_t<T>*>(*p)));
        *p = nullptr;
    }
}

constexpr size_t kArenaSize = 4096;
// `size` bytes from the arena, the first set to NUL. When they do not fit the
// program ends with code 8 (after saving the report when editor_active).
char* get_buf(size_t size);
// Everything from p on becomes free again, when p lies in the used part.
void release_buf(const void* p);
void reset_bufs();
size_t buf_free();

// ---- program buffers -----------------------------------------------------

// Sizes of util.report_path and util.command_buf (below).
constexpr size_t kReportPathSize = 80;
constexpr size_t kCommandBufSize = 1000;

// ---- file names ------------------------------------------------------------

// Drive + directory + name into report_path. A drive or directory "0:" is the
// master entry's; an empty drive is the current drive; an empty directory is
// the current directory of the drive, with a closing backslash. 0 done; 1 the
// name does not fit (report_path is then "").
int make_path(const char* drive, const char* dir, const char* name);
// The same into a caller's buffer of `size` bytes.
int make_path_in(char* out, size_t size, const char* drive, const char* dir, const char* name);
// make_path from path entry k (plat::lb::MASPATH ...) of the launch block.
int make_entry_path(int k, const char* name);

// Cuts the extension of the last component of a path: its first '.' becomes
// NUL. Returns where the dot was, or null when the name has none (a dot in a
// directory name is not an extension).
char* cut_ext(char* path);

// ---- ASCII text helpers ----------------------------------------------------

// Blank: tab, line feed, space. Printable: 32-126. Letters: A-Z, a-z.
bool is_blank(int c);
bool is_printable(int c);
bool is_letter(int c);
bool is_digit(int c);
int to_upper_ascii(int c);
int to_lower_ascii(int c);
char* str_upper(char* s);
char* str_lower(char* s);
// Compares without regard to the case of ASCII letters: <0, 0, >0.
int str_icmp(const char* a, const char* b);
// The first non-blank of the text.
const char* skip_blanks(const char* s);
char* skip_blanks(char* s);
// Removes trailing tabs, line feeds, carriage returns and spaces in place.
char* trim_right(char* s);
// Copies at most size - 1 bytes and a NUL; returns the source's length, so
// that a result >= size means the text was cut.
size_t str_copy(char* dst, size_t size, const char* src);

// ---- drives and shared files ---------------------------------------------

// Free bytes on the drive, -1 when the letter is not A-Z (either case) or the
// drive is not there.
long disk_free(int letter);
// 1 when the drive is remote, region locks work on it and its files keep the
// hidden attribute (the in-use mark).
int is_shared_drive(int letter);
// The in-use mark of a library file. On a shared drive the claim takes a lock
// (held until the release or the end of the program) on a lock file beside
// the library (JONES.KOD: JONES.KO#), and marks the file hidden: 1 claimed,
// 0 in use elsewhere or missing. On any other drive: 1 when the file exists.
int claim_shared_file(const char* path);
int release_shared_file(const char* path);

// ---- saving the report -------------------------------------------------------

// The program's report save: 0 saved; kSaverGaveUp when the user already
// gave up at its own prompt (disk full); anything else failed.
constexpr int kSaverGaveUp = 2;
void set_report_saver(int (*save)(const char* path));
// Saves the addendum file before an exhaustion exit.
void set_addenda_saver(void (*save)());
// Rebuilds report_path for the report (0 done), before an exhaustion save.
void set_report_path_builder(int (*build)());

enum RetrySave { retry_saved = 0, retry_given_up = 1, retry_no_saver = 2 };
// Saves the report on report_path; while that fails, asks
// "Error writing %s:  A=Abort/R=Retry " and tries again unless A.
int save_with_retry();

// ---- the service layer's state ------------------------------------------------

struct UtilState {
    // Set by kor while its key loop runs: only then do the exhaustion exits
    // save the report first.
    bool editor_active = false;
    // The full file name written by make_path, shared by every opener of files.
    char report_path[kReportPathSize] = "";
    // Scratch for command lines and file names (in kor also the edit buffer).
    char command_buf[kCommandBufSize] = "";
    // The program's clean-up before fatal_exit shows its message, and the
    // underline cursor kor asks for at the end.
    void (*fatal_cleanup)() = nullptr;
    bool underline_cursor = false;
    // How the program saves the report and its addenda and rebuilds the
    // report path, for the exhaustion exits and save_with_retry.
    int (*report_saver)(const char* path) = nullptr;
    void (*addenda_saver)() = nullptr;
    int (*path_builder)() = nullptr;
    // The get_buf arena and its next free byte.
    alignas(16) char arena[kArenaSize] = {};
    size_t arena_next = 0;
    // Lock handles of the library files this program has claimed, by full
    // DOS path (open files: release_shared_file them before a reset).
    std::map<std::string, int> claims;
};
extern UtilState util;
