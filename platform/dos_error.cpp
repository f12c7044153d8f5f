/*
 * Translates host errno values into DOS error numbers, and those into short English texts. It also
 * holds the last DOS error for the whole process. Translating stores nothing: a caller passes the
 * number to dos_set_last_error itself, and nothing here clears it after a success.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace plat {

namespace {
int g_last_error = dos_ok;
}

// Several errno values share one DOS number, so the mapping cannot be reversed: EACCES, EISDIR and
// ENOTEMPTY all give 5. A value not listed ends as general failure, 31.
int dos_error_from_errno(int err) {
    switch (err) {
    case 0: return dos_ok;
    case ENOENT: return dos_file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_path_not_found;
    case EMFILE:
    case ENFILE: return dos_too_many_open_files;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case ETXTBSY: return dos_access_denied;
    case EBADF: return dos_invalid_handle;
    case ENOMEM: return dos_insufficient_memory;
    case EXDEV: return dos_not_same_device;
    case EROFS: return dos_write_protected;
    case ENXIO:
    case ENODEV:
    case EPIPE:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENOTCONN: return dos_not_ready;
    case EBUSY: return dos_sharing_violation;
    // Two case labels with the same value do not compile, so the second name of a pair is left out
    // where the platform defines both alike; ENOTSUP below needs the same.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EDEADLK:
    case ENOLCK: return dos_lock_violation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dos_disk_full;
    case EEXIST: return dos_file_exists;
    case EINVAL:
    case ERANGE:
    case EOVERFLOW: return dos_invalid_parameter;
    case ENOSYS:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case ESPIPE: return dos_invalid_function;
    case EIO:
    default: return dos_general_failure;
    }
}

// The result is a string literal, so it stays valid and must not be freed.
const char* dos_error_text(int dos_error) {
    switch (dos_error) {
    case dos_ok: return "No error";
    case dos_invalid_function: return "Invalid function";
    case dos_file_not_found: return "File not found";
    case dos_path_not_found: return "Path not found";
    case dos_too_many_open_files: return "Too many open files";
    case dos_access_denied: return "Access denied";
    case dos_invalid_handle: return "Invalid handle";
    case dos_insufficient_memory: return "Insufficient memory";
    case dos_invalid_access: return "Invalid access code";
    case dos_invalid_drive: return "Invalid drive";
    case dos_not_same_device: return "Not same device";
    case dos_no_more_files: return "No more files";
    case dos_write_protected: return "Write protected";
    case dos_not_ready: return "Drive not ready";
    case dos_write_fault: return "Write fault";
    case dos_read_fault: return "Read fault";
    case dos_general_failure: return "General failure";
    case dos_sharing_violation: return "Sharing violation";
    case dos_lock_violation: return "Lock violation";
    case dos_disk_full: return "Disk full";
    case dos_file_exists: return "File exists";
    case dos_invalid_parameter: return "Invalid parameter";
    default: return "Unknown error";
    }
}

int dos_last_error() { return g_last_error; }
void dos_set_last_error(int dos_error) { g_last_error = dos_error; }

}  // namespace plat
