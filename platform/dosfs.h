// DOS file services on a Linux file system.
//
// Drives are letters mapped to host directories. Paths inside the programs
// are DOS paths: "X:" drive, '\' (or '/') separators, "." and "..", 8.3
// names. Names resolve case-insensitively: an existing "jones.kor" is reused,
// a new file is created upper-case. ".." never leaves a drive's root.
// Every call sets dos_last_error() (dos_error.h) on failure.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- drives and current directories -------------------------------------
void dosfs_map_drive(char letter, const std::string& host_dir);
void dosfs_unmap_all();
// Closes every handle and forgets drives, current directories and settings:
// dosfs as a fresh process finds it.
void dosfs_reset();
bool dosfs_drive_mapped(char letter);
std::string dosfs_drive_root(char letter);            // host directory, "" if unmapped

char dosfs_current_drive();                            // 'C'
bool dosfs_set_current_drive(char letter);
// Current directory of a drive in DOS form without the drive and without a
// trailing backslash except for the root: "\" or "\DATA". Letter 0 is the
// current drive.
std::string dosfs_getcwd(char letter);
// Changes the current directory of the path's drive (not the current drive).
bool dosfs_chdir(std::string_view dos_dir);

// ---- path grammar ---------------------------------------------------------
// Makes a DOS path absolute and canonical: "C:\DATA\JONES.KOR" (upper-case,
// "." and ".." applied, '/' turned into '\'). Every component must be an 8.3
// name of valid characters (no control codes, blanks, wildcards or
// "+,;=[]<>|\""); a trailing dot ("JONES.") and trailing blanks of the whole
// path are dropped. False (dos_path_not_found or dos_invalid_drive) when it
// cannot be.
bool dos_full_path(std::string_view dos_path, std::string& full);
// Splits "C:\DATA\JONES.KOR" into 'C', "\DATA\" (always ending with a
// backslash) and "JONES.KOR" (empty for a root). The path is made full first.
struct DosPathParts { char drive; std::string dir; std::string name; };
bool dos_split_path(std::string_view dos_path, DosPathParts& parts);
// The host path of a DOS path. For an existing file or directory each
// component is matched without regard to case. If the last component does not
// exist it is given upper-case (for creating). False when the drive is not
// mapped or a directory on the way does not exist.
bool dos_to_host(std::string_view dos_path, std::string& host);
bool dos_exists(std::string_view dos_path);
bool dos_is_directory(std::string_view dos_path);

// ---- handles --------------------------------------------------------------
// Access and share values are one enumeration so that "access | share" is
// plain arithmetic. (The access values cannot be called dos_read/dos_write:
// those are the calls.)
enum DosOpenMode : int { dos_open_read = 0, dos_open_write = 1, dos_open_readwrite = 2,
                         share_compat = 0, share_deny_rw = 0x10, share_deny_w = 0x20,
                         share_deny_r = 0x30, share_deny_none = 0x40 };
using DosShare = DosOpenMode;
// Device names (CON, PRN, LPT1 ..., also as the last component of a path)
// open the mapped device. Only regular files open: a directory, or a host
// FIFO or device node inside a drive, is refused (access denied), as is
// opening a read-only file for writing. share_deny_rw holds an exclusive
// flock for the handle's life, so a second exclusive open fails with
// dos_sharing_violation; the other share modes are not enforced.
int dos_open(std::string_view dos_path, int mode_and_share);   // handle or -1
int dos_create(std::string_view dos_path, uint8_t attr = 0);   // truncates; handle or -1
// Reading a device handle gives end of file for NUL, access denied otherwise.
long dos_read(int handle, void* buf, size_t n);                 // bytes or -1
// A file write that runs out of space returns the short count (-1 when
// nothing was written) with dos_disk_full. Writing 0 bytes cuts the file at
// the current position, as DOS does.
long dos_write(int handle, const void* buf, size_t n);          // bytes or -1
long dos_seek(int handle, long offset, int whence);             // new position or -1
bool dos_close(int handle);
bool dos_is_device_handle(int handle);
// Raw/cooked mode of a device handle (IOCTL bit 5). False for a file.
bool dos_set_raw(int handle, bool raw);
bool dos_get_raw(int handle, bool& raw);

// ---- streams --------------------------------------------------------------
// fopen with a DOS path. Binary modes ("rb", "wb", "ab", "r+b", "w+b", "a+b")
// are the host file; text modes ("r", "w", "a", "r+" ...) turn CR LF into LF
// (a lone CR stays) and stop at Ctrl-Z on reading, and LF into CR LF on
// writing; ftell/fseek positions are byte offsets in the file. Appending in
// text mode first drops a Ctrl-Z that ends the file. A device name gives a
// write-only stream in raw mode (text mode still adds the CRs).
FILE* dos_fopen(std::string_view dos_path, const char* mode);

// ---- directory search -----------------------------------------------------
enum DosAttr : uint8_t { attr_readonly = 0x01, attr_hidden = 0x02, attr_system = 0x04,
                         attr_volume = 0x08, attr_directory = 0x10, attr_archive = 0x20 };
struct DosFindEntry {
    std::string name;
    uint8_t attr = 0;
    uint32_t size = 0;
    uint16_t date = 0, time = 0;
};
struct DosFind {
    std::string name;        // as DOS would show it: upper-case 8.3
    uint8_t attr = 0;
    uint32_t size = 0;
    uint16_t date = 0, time = 0;  // DOS packed date and time
    // search state
    std::string host_dir, pattern;
    uint8_t want_attr = 0;
    size_t next = 0;
    std::vector<DosFindEntry> entries;   // the matches, read at findfirst
};
// Host names that are not valid 8.3 names are skipped; lower-case host names
// show upper-case (once, when two differ only in case). Directories, hidden
// and system files are found only when asked for in `attr`, as in DOS; "."
// and ".." come with directories outside a root. Regular files carry
// attr_archive. The matches are sorted by name and read once, at findfirst.
// No match: dos_file_not_found from findfirst, dos_no_more_files from
// findnext; a missing directory: dos_path_not_found.
bool dos_findfirst(std::string_view dos_pattern, uint8_t attr, DosFind& f);
bool dos_findnext(DosFind& f);
// DOS wildcard match of an 8.3 name ("*.KOR", "JO?ES.*", "*.*", "*"),
// ignoring case. Name and extension are matched apart, each padded with
// blanks: '*' fills the rest of its part with '?', and '?' matches any
// character or the padding. So "*" matches only names without an extension,
// "*.*" every name, and "JONES" not "JONES.KOR".
bool dos_wild_match(std::string_view pattern, std::string_view name);
// A valid 8.3 name (1-8 characters, optional dot and 1-3 more), either case.
bool dos_valid_83(std::string_view name);

// ---- file operations ------------------------------------------------------
// Rename or move within one drive: dos_not_same_device across drives,
// dos_access_denied when the target exists.
bool dos_rename(std::string_view from, std::string_view to);
// Refuses directories and read-only files (dos_access_denied).
bool dos_delete(std::string_view dos_path);
// A new directory (dos_access_denied when the name is taken); removing one
// refuses a root, a file and a directory that is not empty (dos_access_denied)
// and a missing one (dos_path_not_found).
bool dos_mkdir(std::string_view dos_path);
bool dos_rmdir(std::string_view dos_path);
// Read-only is a file without write permission bits; hidden and system are
// kept in the extended attribute "user.dos.attrib" ("0x02"), silently not
// kept where the file system has none. Directory and volume bits cannot be
// set (dos_access_denied).
bool dos_get_attr(std::string_view dos_path, uint8_t& attr);
bool dos_set_attr(std::string_view dos_path, uint8_t attr);
bool dos_file_size(std::string_view dos_path, long& size);
// Free bytes on a drive, -1 when the drive is not mapped.
long long dos_disk_free(char letter);
// Creates a new file with a unique name (8 upper-case letters and digits, no
// extension) in a DOS directory ("C:" is the drive's current directory);
// returns the handle and its full DOS name.
int dos_create_unique(std::string_view dos_dir, std::string& full_name);
// Region locks (fcntl, per open file where the kernel has it, so two handles
// conflict even in one process). False with dos_lock_violation when the
// region is held through another handle, overlaps a region this handle holds,
// or (unlock) is not exactly a region this handle locked.
bool dos_lock(int handle, long offset, long length);
bool dos_unlock(int handle, long offset, long length);
// Remote-drive test: a setting ("remote = 1" per drive) or statfs of the host
// directory (NFS, SMB/CIFS ...).
bool dos_drive_is_remote(char letter);
void dosfs_set_remote(char letter, bool remote);

// ---- atomic replacement ----------------------------------------------------
// Writes a file whole: temporary file in the same directory, checked writes,
// fsync, checked close, rename. The old file is untouched on failure; its
// permissions and DOS attributes carry over. A read-only target is refused.
// The temporary (".NAME.XXXXXX") is fcntl-locked while it is written; the
// file's temporaries that nobody holds (left by a killed save) are removed.
bool dos_write_file_atomic(std::string_view dos_path, const void* data, size_t n);
// The same for a host path (the outside programs may be given one).
bool write_file_atomic(const std::string& host_path, const void* data, size_t n);
// dos_write_file_atomic that keeps the file it replaces as `backup`
// (replacing an older backup in one step): the old file is hard-linked
// beside the backup and renamed over it just before the new file takes its
// name, and one flush of the directory makes both durable. Where the file
// system refuses links the old bytes are copied. The result is the save's;
// `backup_error` is 0 when the backup was kept (or there was no old file),
// else the DOS error that stopped it.
bool dos_write_file_keeping(std::string_view dos_path, const void* data, size_t n, std::string_view backup,
                            int& backup_error);

}  // namespace plat
