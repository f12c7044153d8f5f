// Files the programs read whole (settings, key scripts, help, custom page,
// product file): only a regular file of a sane size is taken, so that a FIFO,
// a device such as /dev/zero or a directory under such a name gives a clear
// message instead of a hang or an allocation failure.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The largest file of each kind, in one place.
namespace whole_file_limit {
constexpr size_t kSettings = size_t(1) << 20;      // TARV_INI / TARVRUN.INI
constexpr size_t kKeyScript = size_t(4) << 20;     // TARV_KEYS_FILE
constexpr size_t kHelp = size_t(4) << 20;          // FORM.HLP
constexpr size_t kCustomPage = size_t(1) << 20;    // KOR.FRM, CUSTOM.FRM
constexpr size_t kProductInfo = size_t(1) << 20;   // KOR_MAP.FMI
constexpr size_t kReport = size_t(16) << 20;       // a report read for its backup
constexpr size_t kShipped = size_t(16) << 20;      // data files an installation copies
constexpr size_t kPageData = size_t(1) << 20;     // what tarvpage composes pages from
constexpr size_t kDocLibrary = size_t(8) << 20;   // a document or scrap library
constexpr size_t kSpoolFile = size_t(8) << 20;    // a file the block and library printer prints
}  // namespace whole_file_limit

enum class WholeFile { ok, missing, unreadable, not_regular, too_large };

// Reads all of host file `path`, which must be a regular file of at most
// `limit` bytes; opening never waits on a FIFO. Anything but ok leaves a
// one-line `error` naming the host file ("<path>: not a regular file").
WholeFile read_whole_file(const std::string& path, size_t limit, std::string& out,
                          std::string& error);
// The same for a DOS path; `text` reads as a text stream does (CR LF as LF,
// up to a Ctrl-Z).
WholeFile dos_read_whole_file(std::string_view dos_path, size_t limit, bool text,
                              std::string& out, std::string& error);
// Whether a file exists and is no regular file of at most `limit` bytes,
// without reading it; `error` as above.
bool dos_unusable_file(std::string_view dos_path, size_t limit, std::string& error);

// Reads a file the program cannot do without: missing or unreadable gives
// false (the caller goes on without it), any other failure ends the program
// with exit_unusable_file. For the files read at start-up.
bool dos_read_whole_or_exit(std::string_view dos_path, size_t limit, bool text, std::string& out);
// For a file read later, piece by piece: ends the program at start-up when
// `dos_path` exists but is no regular file of at most `limit` bytes.
void dos_require_usable_file(std::string_view dos_path, size_t limit);

// Ends the program over a file it cannot take: the display is given back,
// "<program>: <message>" goes to stderr, and the exit code is 1.
[[noreturn]] void exit_unusable_file(const std::string& message);

}  // namespace plat
