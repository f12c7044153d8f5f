// Shared by the dosfs_*.cpp files only: the drive table, the path parser,
// the handle table and the host-file helpers several of them need.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "platform/dosfs.h"

namespace plat::dosfs_detail {

inline constexpr char kAttrXattr[] = "user.dos.attrib";

// ---- errors -----------------------------------------------------------------
// Set the DOS error and give false, so that a failing path reads "return fail(...)".
bool fail(int dos_error);
bool fail_errno(int err);

// ---- drives and paths ---------------------------------------------------------
struct Drive {
    std::string root;                     // host directory, "" when unmapped
    std::vector<std::string> cwd;         // DOS components below the root
    int remote = -1;                      // setting: -1 none, else 0/1
};
Drive* drive_of(char letter);
Drive* mapped(char letter);

// A parsed DOS path: drive and canonical upper-case components.
struct DosPath {
    char drive = 0;
    std::vector<std::string> comps;
};
// The grammar of DOS paths. With `wild_last` the last component may be a
// wildcard pattern (directory searches).
bool parse_path(std::string_view in, DosPath& out, bool wild_last = false);
// "C:\" and the first `ncomps` components.
std::string dos_text(const DosPath& p, size_t ncomps);
// Finds `name` (upper-case) in a host directory ignoring case; an exact
// upper-case entry wins, otherwise the smallest matching host name.
bool find_entry(const std::string& host_dir, const std::string& name, std::string& found);
// The same from a listing kept up to date (dosfs_dircache.cpp); `known` is
// false when the directory has none and must be read.
bool dircache_find(const std::string& dir, const std::string& upper, std::string& found, bool& known);
// The host names in `dir` that begin with `prefix`; false when the
// directory must be read.
bool dircache_with_prefix(const std::string& dir, const std::string& prefix, std::vector<std::string>& out);
// A read of `dir` (`entries` names) made because it had no listing: one read
// often enough has a listing from then on.
void dircache_note_read(const std::string& dir, size_t entries);
// How many entries' worth of reads make a directory kept (0: from the first
// lookup, as tests want); gives the previous value.
size_t dircache_watch_after(size_t entries);
// Host path of a parsed path. The directories on the way must exist; the
// last component is the existing entry or, when missing, its upper-case name.
bool host_of(const DosPath& p, std::string& host, bool* exists = nullptr);
// The host path and status of an existing file or directory; false (with
// the DOS error set) when it is not there.
bool existing_file(std::string_view dos_path, std::string& host, struct stat& st);

// ---- attributes -----------------------------------------------------------------
uint8_t xattr_bits(const std::string& host);
uint8_t attr_of(const std::string& host, const struct stat& st);
mode_t current_umask();

// ---- handles and host files -------------------------------------------------------
enum class Kind { free, file, device };
struct Handle {
    Kind kind = Kind::free;
    int fd = -1;
    int dev = -1;
    std::string dev_name;
    std::vector<std::pair<long, long>> locks;
};
Handle* handle_of(int h);
// A DOS handle for a host fd (closed when the table is full).
int add_file_handle(int fd);
// Opens a host file that must be a regular file, never blocking on a FIFO.
int open_regular(const std::string& host, int flags, mode_t mode = 0666);
bool write_all(int fd, const char* p, size_t n, size_t* done = nullptr);
// A host file (existing or not) for writing: refuses directories, non-files
// and read-only files.
bool check_writable_target(const std::string& host, bool exists);

// ---- state ------------------------------------------------------------------------
inline constexpr int kFirstHandle = 5;      // 0-4 belong to the standard devices in DOS
inline constexpr int kMaxHandles = 64;

// Everything dosfs remembers between calls; a fresh process starts with
// DosfsState{}.
struct DosfsState {
    std::array<Drive, 26> drives{};
    char current = 'C';                           // the current drive
    std::array<Handle, kMaxHandles> handles{};
    bool ofd_locks = true;                        // false on a kernel without open-file locks
    unsigned unique_counter = 0;                  // names of dos_create_unique without getrandom
};
extern DosfsState g_dosfs;

// ---- locks ------------------------------------------------------------------------
// fcntl lock of a region, per open file where the kernel has it; 0 or -1
// with errno.
int set_lock(int fd, short type, long offset, long length);

}  // namespace plat::dosfs_detail
