// DOS error numbers and their texts.
#pragma once

namespace plat {

enum DosError : int {
    dos_ok = 0,
    dos_invalid_function = 1,
    dos_file_not_found = 2,
    dos_path_not_found = 3,
    dos_too_many_open_files = 4,
    dos_access_denied = 5,
    dos_invalid_handle = 6,
    dos_insufficient_memory = 8,
    dos_invalid_access = 12,    // open with a bad access mode
    dos_invalid_drive = 15,
    dos_not_same_device = 17,
    dos_no_more_files = 18,
    dos_write_protected = 19,
    dos_not_ready = 21,
    dos_write_fault = 29,
    dos_read_fault = 30,
    dos_general_failure = 31,
    dos_sharing_violation = 32,
    dos_lock_violation = 33,
    dos_disk_full = 39,     // handle disk full
    dos_file_exists = 80,
    dos_invalid_parameter = 87,
};

// errno -> DOS error number. ENOENT gives file-not-found; a caller that
// knows a directory was missing says path-not-found itself.
int dos_error_from_errno(int err);
// The text of a DOS error ("File not found", ...).
const char* dos_error_text(int dos_error);

// The last DOS error set by a dosfs/devices call (extended error information).
int dos_last_error();
void dos_set_last_error(int dos_error);

}  // namespace plat
