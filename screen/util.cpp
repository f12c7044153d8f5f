/*
 * Ends the program, hands out memory, builds file names and saves the report, all around the
 * shared state in util. When memory runs out, the registered callbacks first get a chance to save
 * the user's work, then fatal_exit leaves with code 8. make_path and make_entry_path leave their
 * result in util.report_path, which the savers then read, so a later call replaces the name an
 * earlier one built. Callbacks have to be registered before the exits can use them; an unset one
 * is skipped.
 */
#include "screen/util.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "platform/video.h"
#include "screen/screen.h"

UtilState util;

namespace {

// Text of a launch-block field of `width` bytes (NUL-terminated inside it,
// or filling it).
std::string block_field(size_t offset, size_t width) {
    const uint8_t* data = launch_data();
    // Without a launch block the field reads as empty, which make_path_in takes as the current
    // drive or directory.
    if (!data) return {};
    const char* p = reinterpret_cast<const char*>(data + offset);
    return std::string(p, strnlen(p, width));
}

// Also false when no builder is set: report_path is shared by other openers of files, so a save
// without a rebuilt path could write over the file it last named.
bool path_rebuilt() { return util.path_builder && util.path_builder() == 0; }
}  // namespace

// ---- ending the program ------------------------------------------------------

void set_fatal_cleanup(void (*cleanup)()) { util.fatal_cleanup = cleanup; }
void set_fatal_underline_cursor(bool on) { util.underline_cursor = on; }

void fatal_exit(int code, const char* message) {
    // The message may live in a buffer that the clean-up releases.
    const std::string text = message ? message : "";
    if (util.fatal_cleanup) {
        // The pointer is cleared before the call, so a clean-up that itself ends in fatal_exit is
        // not entered a second time.
        auto cleanup = util.fatal_cleanup;
        util.fatal_cleanup = nullptr;
        cleanup();
    }
    if (!text.empty()) put_text(23, 0, text.c_str(), 9);
    // Code 0 leaves at once. Otherwise the message stays up until Enter (13) is read; other keys
    // are dropped.
    if (code != 0) {
        put_text(24, 0, "Hit RETURN when ready", 9);
        while (get_key() != 13) {
        }
    }
    if (util.underline_cursor) set_cursor_shape(6, 7);
    plat::dos_exit(code);
}

// ---- memory --------------------------------------------------------------

void* xmalloc(size_t size) {
    // malloc(0) may give null without being out of memory.
    if (void* p = std::malloc(size ? size : 1)) return p;
    char msg[96];
    std::snprintf(msg, sizeof msg, "\a\r\nMemory allocation error.\r\nmalloc()=%u, size=%zu\n", 0u, size);
    // Saving comes before fatal_exit, whose clean-up may release what the savers still need.
    save_before_fatal();
    fatal_exit(8, msg);
}

// The addenda are saved whether or not the report path can be rebuilt; the report needs that path.
void save_before_fatal() {
    if (!util.editor_active) return;
    if (util.addenda_saver) util.addenda_saver();
    if (path_rebuilt()) save_with_retry();
}

// Moves arena_next up by the size and returns the old position, without rounding for alignment.
// With arena_next at 4090 a request for 6 fits exactly, while one for 7 ends the program.
char* get_buf(size_t size) {
    // Even a request for nothing hands out its NUL byte.
    const size_t take = size ? size : 1;
    // Comparing with the space left, rather than adding size to arena_next, keeps a huge size from
    // wrapping round.
    if (take <= kArenaSize - util.arena_next) {
        char* p = util.arena + util.arena_next;
        *p = 0;
        util.arena_next += take;
        return p;
    }
    // Read before the savers run, as they may use the arena themselves.
    const size_t left = kArenaSize - util.arena_next;
    if (util.editor_active) {
        // One attempt without the prompt of save_with_retry, and the report goes before the
        // addenda here.
        if (path_rebuilt() && util.report_saver) util.report_saver(util.report_path);
        if (util.addenda_saver) util.addenda_saver();
    }
    char msg[96];
    std::snprintf(msg, sizeof msg, "\a\r\nBuffer allocation error.\r\nget_buf()=%zu, size=%zu\n", left, size);
    fatal_exit(8, msg);
}

// Works as a stack. After blocks of 10, 20 and 5 bytes from an empty arena, releasing the second
// sets arena_next to 10 and frees the third too. A pointer outside the used part, null included,
// changes nothing.
void release_buf(const void* p) {
    // Compared as integers, because the order of pointers into different objects is unspecified in
    // C++.
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto base = reinterpret_cast<uintptr_t>(util.arena);
    if (at >= base && at < base + util.arena_next) util.arena_next = at - base;
}

void reset_bufs() { util.arena_next = 0; }
size_t buf_free() { return kArenaSize - util.arena_next; }

// ---- file names ------------------------------------------------------------

int make_path_in(char* out, size_t size, const char* drive, const char* dir, const char* name) {
    if (!out || size == 0) return 1;
    out[0] = 0;
    using namespace plat::lb;
    // Texts longer than any path are refused rather than cut.
    std::string d = drive ? std::string(drive, strnlen(drive, size)) : std::string();
    if (d == "0:") d = block_field(path_drive(MASPATH), kDriveSize);
    if (d.empty()) d = std::string(1, plat::dosfs_current_drive()) + ":";

    std::string result = d;
    std::string p = dir ? std::string(dir, strnlen(dir, size)) : std::string();
    if (p == "0:") p = block_field(path_dir(MASPATH), kDirSize);
    // The directory asked for is that of the drive chosen above: for "D:" the letter passed is D.
    if (p.empty()) {
        const int letter = to_upper_ascii(static_cast<unsigned char>(result[0]));
        p = plat::dosfs_getcwd(is_letter(letter) ? char(letter) : 0);
        if (p.empty() || p.back() != '\\') p += '\\';
    }
    result += p;
    if (name) result.append(name, strnlen(name, size));
    // The NUL needs a byte too: with size 80, 79 characters fit and 80 are refused. A part cut at
    // size characters still reaches this limit.
    if (result.size() >= size) return 1;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 0;
}

int make_path(const char* drive, const char* dir, const char* name) {
    return make_path_in(util.report_path, sizeof util.report_path, drive, dir, name);
}

int make_entry_path(int k, const char* name) {
    using namespace plat::lb;
    // report_path is emptied as in a failed make_path, so no stale name is left to be opened.
    if (k < 0 || k >= kPathCount) {
        util.report_path[0] = 0;
        return 1;
    }
    const std::string drive = block_field(path_drive(k), kDriveSize);
    const std::string dir = block_field(path_dir(k), kDirSize);
    return make_path(drive.c_str(), dir.c_str(), name);
}

char* cut_ext(char* path) {
    if (!path) return nullptr;
    char* name = path;
    for (char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    char* dot = std::strchr(name, '.');
    if (dot) *dot = 0;
    return dot;
}

// ---- ASCII text helpers ----------------------------------------------------

bool is_blank(int c) { return c == '\t' || c == '\n' || c == ' '; }
bool is_printable(int c) { return c >= 32 && c <= 126; }
bool is_letter(int c) { return plat::ascii_is_letter(c); }
bool is_digit(int c) { return plat::ascii_is_digit(c); }
int to_upper_ascii(int c) { return plat::ascii_upper(c); }
int to_lower_ascii(int c) { return plat::ascii_lower(c); }

char* str_upper(char* s) { return plat::ascii_upper_in_place(s); }

char* str_lower(char* s) { return plat::ascii_lower_in_place(s); }

int str_icmp(const char* a, const char* b) {
    // Null equals only null and sorts before any text.
    if (!a || !b) return a == b ? 0 : a ? 1 : -1;
    return plat::ascii_icompare(a, b);
}

const char* skip_blanks(const char* s) {
    while (s && is_blank(static_cast<unsigned char>(*s))) ++s;
    return s;
}

char* skip_blanks(char* s) {
    while (s && is_blank(static_cast<unsigned char>(*s))) ++s;
    return s;
}

char* trim_right(char* s) {
    if (!s) return s;
    // n shrinks from the end; a text of blanks alone reaches 0 and becomes empty.
    size_t n = std::strlen(s);
    while (n > 0 && (is_blank(static_cast<unsigned char>(s[n - 1])) || s[n - 1] == '\r')) --n;
    s[n] = 0;
    return s;
}

size_t str_copy(char* dst, size_t size, const char* src) {
    const size_t n = src ? std::strlen(src) : 0;
    if (!dst || size == 0) return n;
    // With size 4, "ABCDE" gives n = 5 and k = 3: dst gets "ABC" and the returned 5 shows the cut.
    const size_t k = n < size ? n : size - 1;
    // A null src has k = 0 and must not reach memcpy.
    if (k) std::memcpy(dst, src, k);
    dst[k] = 0;
    return n;
}

// ---- drives ------------------------------------------------------------------

long disk_free(int letter) {
    const int l = to_upper_ascii(letter);
    if (l < 'A' || l > 'Z') return -1;
    const long long free = plat::dos_disk_free(char(l));
    return free < 0 ? -1 : long(free);
}

// ---- saving the report -------------------------------------------------------

void set_report_saver(int (*save)(const char* path)) { util.report_saver = save; }
void set_addenda_saver(void (*save)()) { util.addenda_saver = save; }
void set_report_path_builder(int (*build)()) { util.path_builder = build; }

int save_with_retry() {
    if (!util.report_saver) return retry_no_saver;
    for (;;) {
        const int rc = util.report_saver(util.report_path);
        if (rc == 0) return retry_saved;
        if (rc == kSaverGaveUp) return retry_given_up;
        // The fixed text takes 33 characters and the path at most 79, so with the NUL 113 of the
        // 120 bytes are enough.
        char msg[kReportPathSize + 40];
        std::snprintf(msg, sizeof msg, "Error writing %s:  A=Abort/R=Retry ", util.report_path);
        put_text(23, 4, msg, 9);
        // On the prompt's last blank, where the answer goes.
        const int end = 4 + int(std::strlen(msg)) - 1;
        // A path of 12 characters makes a message of 45, so end is 48; a long one is held at
        // column 79.
        set_cursor(23, end < 79 ? end : 79);
        const int key = wait_key_in("AR\r", 1);
        put_text(23, 2, std::string(76, ' ').c_str(), 11);
        // Enter is accepted as well and counts as a retry.
        if (key == 'A') return retry_given_up;
    }
}
