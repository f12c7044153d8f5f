// DOS file handles over host file descriptors and character devices.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/devices.h"
#include "platform/dos_error.h"
#include "platform/dosfs_internal.h"

namespace plat {

namespace dosfs_detail {

namespace {

// Finds the lowest free slot but does not reserve it: the slot counts as free until the caller
// stores a Handle there. Sets the last error when the table is full.
int new_handle() {
    for (int i = 0; i < kMaxHandles; ++i)
        if (g_dosfs.handles[size_t(i)].kind == Kind::free) return i;
    dos_set_last_error(dos_too_many_open_files);
    return -1;
}

}  // namespace

// Turns a DOS handle number into its table slot. Out-of-range and closed handles both give
// nullptr, which callers report as an invalid handle.
Handle* handle_of(int h) {
    int i = h - kFirstHandle;
    if (i < 0 || i >= kMaxHandles || g_dosfs.handles[size_t(i)].kind == Kind::free) return nullptr;
    return &g_dosfs.handles[size_t(i)];
}

// Takes over fd in every case: when no slot is free it is closed here, so callers must not close
// it after a failure.
int add_file_handle(int fd) {
    int i = new_handle();
    if (i < 0) {
        ::close(fd);
        return -1;
    }
    g_dosfs.handles[size_t(i)] = Handle{Kind::file, fd, -1, {}, {}};
    return i + kFirstHandle;
}

// Opens a host file that must be a regular file, never blocking on a FIFO.
int open_regular(const std::string& host, int flags, mode_t mode) {
    // O_NONBLOCK lets the open of a FIFO return at once, so the type check below can refuse it.
    // For regular files the flag is cleared again afterwards.
    int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        fail_errno(errno);
        return -1;
    }
    struct stat st{};
    // Checks the opened descriptor, not the path, so the file cannot be swapped between the check
    // and its use.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(dos_access_denied);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Repeats short writes until all n bytes are out. On failure errno tells the cause and done the
// bytes already written: if 600 of 1000 go out before the disk fills, done is 600.
bool write_all(int fd, const char* p, size_t n, size_t* done) {
    size_t off = 0;
    while (off < n) {
        ssize_t w = ::write(fd, p + off, n - off);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (done) *done = off;
            return false;
        }
        // A zero return sets no errno and would loop forever, so it is reported as a full disk.
        if (w == 0) {
            errno = ENOSPC;
            if (done) *done = off;
            return false;
        }
        off += size_t(w);
    }
    if (done) *done = off;
    return true;
}

// A host file (existing or not) for writing: refuses directories, non-files
// and read-only files.
bool check_writable_target(const std::string& host, bool exists) {
    if (!exists) return true;
    struct stat st{};
    // The file may have vanished since the lookup; the later open then decides.
    if (::stat(host.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode)) return fail(dos_access_denied);
    // Looks at the mode bits instead of asking the system for access, so a read-only file is
    // refused even to root.
    if ((st.st_mode & 0222) == 0) return fail(dos_access_denied);
    return true;
}

}  // namespace dosfs_detail

using namespace dosfs_detail;

namespace {

int open_device_handle(const std::string& dev) {
    int i = new_handle();
    // The slot comes first, so that a device is not opened with nowhere to record it.
    if (i < 0) return -1;
    int id = device_open(dev);
    if (id < 0) return -1;
    g_dosfs.handles[size_t(i)] = Handle{Kind::device, -1, id, dev, {}};
    return i + kFirstHandle;
}

}  // namespace

// Closes the open handles before clearing the state; overwriting the table first would leak their
// descriptors and leave devices open.
void dosfs_reset() {
    for (int h = kFirstHandle; h < kFirstHandle + kMaxHandles; ++h)
        if (handle_of(h)) dos_close(h);
    g_dosfs = DosfsState{};
}

// ---- handles --------------------------------------------------------------

int dos_open(std::string_view dos_path, int mode_and_share) {
    // The low three bits select the access, bits 4 to 6 the sharing mode. The range check also
    // keeps the index into flags valid.
    int access = mode_and_share & 0x07;
    if (access > dos_open_readwrite) {
        fail(dos_invalid_access);
        return -1;
    }
    std::string dev = device_name(dos_path);
    if (!dev.empty()) return open_device_handle(dev);
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return -1;
    if (!exists) {
        fail(dos_file_not_found);
        return -1;
    }
    if (access != dos_open_read && !check_writable_target(host, true)) return -1;
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    int fd = open_regular(host, flags[access]);
    if (fd < 0) return -1;
    // Only the deny-all mode takes a lock here, exclusive and without waiting. A flock failure
    // other than a conflict does not stop the open. The lock goes away when the file is closed.
    if ((mode_and_share & 0x70) == share_deny_rw && ::flock(fd, LOCK_EX | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK) {
        ::close(fd);
        fail(dos_sharing_violation);
        return -1;
    }
    return add_file_handle(fd);
}

int dos_create(std::string_view dos_path, uint8_t attr) {
    std::string dev = device_name(dos_path);
    if (!dev.empty()) return open_device_handle(dev);
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return -1;
    if (!check_writable_target(host, exists)) return -1;
    int fd = open_regular(host, O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0) return -1;
    // The mode changes after the open, so this handle can still write to the file it has just made
    // read-only.
    if (attr & attr_readonly) ::fchmod(fd, 0444 & ~current_umask());
    // An existing file keeps its extended attribute through truncation, so the old bits must be
    // replaced or removed. The text form is what xattr_bits parses.
    if (attr & (attr_hidden | attr_system)) {
        char v[8];
        std::snprintf(v, sizeof v, "0x%02X", attr & (attr_hidden | attr_system));
        ::fsetxattr(fd, kAttrXattr, v, std::strlen(v), 0);
    } else if (exists) {
        ::fremovexattr(fd, kAttrXattr);
    }
    return add_file_handle(fd);
}

long dos_read(int handle, void* buf, size_t n) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle), -1;
    if (h->kind == Kind::device) {
        // NUL reads as an immediate end of file; other devices cannot be read through a handle.
        if (h->dev_name == "NUL") return 0;
        return fail(dos_access_denied), -1;
    }
    for (;;) {
        ssize_t r = ::read(h->fd, buf, n);
        if (r >= 0) return long(r);
        if (errno == EBADF) return fail(dos_access_denied), -1;   // opened for writing only
        if (errno != EINTR) return fail_errno(errno), -1;
    }
}

long dos_write(int handle, const void* buf, size_t n) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle), -1;
    if (h->kind == Kind::device) return device_write(h->dev, buf, n);
    // Writing zero bytes sets the file's length to the current position: at offset 100, a 250-byte
    // file is cut to 100 and a 50-byte one grows to 100.
    if (n == 0) {
        off_t pos = ::lseek(h->fd, 0, SEEK_CUR);
        if (pos < 0 || ::ftruncate(h->fd, pos) != 0) return fail_errno(errno), -1;
        return 0;
    }
    size_t done = 0;
    if (write_all(h->fd, static_cast<const char*>(buf), n, &done)) return long(n);
    fail(errno == EBADF ? dos_access_denied : dos_error_from_errno(errno));
    // A partial write returns its count with the last error set; -1 means nothing was written.
    // Callers must compare the result with n.
    return done ? long(done) : -1;
}

long dos_seek(int handle, long offset, int whence) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle), -1;
    if (whence < 0 || whence > 2) return fail(dos_invalid_function), -1;
    // Devices have no position, so a seek with a valid whence succeeds at 0.
    if (h->kind == Kind::device) return 0;
    static const int how[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t r = ::lseek(h->fd, offset, how[whence]);
    if (r < 0) return fail_errno(errno), -1;
    return long(r);
}

bool dos_close(int handle) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle);
    // The slot is freed before the close, so the handle is gone even if closing reports an error,
    // and a second dos_close cannot hit a reused descriptor.
    Handle old = std::move(*h);
    *h = Handle{};
    if (old.kind == Kind::device) return device_close(old.dev);
    if (::close(old.fd) != 0) return fail_errno(errno);
    return true;
}

// A bad handle gives plain false and leaves the last error alone.
bool dos_is_device_handle(int handle) {
    Handle* h = handle_of(handle);
    return h && h->kind == Kind::device;
}

bool dos_set_raw(int handle, bool raw) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle);
    if (h->kind != Kind::device) return fail(dos_invalid_function);
    return device_set_raw(h->dev, raw);
}

bool dos_get_raw(int handle, bool& raw) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle);
    if (h->kind != Kind::device) return fail(dos_invalid_function);
    raw = device_is_raw(h->dev);
    return true;
}

}  // namespace plat
