// DOS file attributes (read-only as permission bits, hidden and system as an
// extended attribute) and region locks.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/dos_error.h"
#include "platform/dosfs_internal.h"

namespace plat {

namespace dosfs_detail {

namespace {

bool ranges_overlap(long a, long alen, long b, long blen) {
    return a < b + blen && b < a + alen;
}

}  // namespace

uint8_t xattr_bits(const std::string& host) {
    char buf[16];
    ssize_t n = ::getxattr(host.c_str(), kAttrXattr, buf, sizeof buf - 1);
    if (n <= 0) return 0;
    buf[n] = 0;
    unsigned long v = std::strtoul(buf, nullptr, 0);
    return uint8_t(v & (attr_hidden | attr_system));
}

uint8_t attr_of(const std::string& host, const struct stat& st) {
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode)) {
        a = attr_directory;
    } else {
        a = attr_archive;
        if ((st.st_mode & 0222) == 0) a |= attr_readonly;
    }
    return uint8_t(a | xattr_bits(host));
}

mode_t current_umask() {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

int set_lock(int fd, short type, long offset, long length) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    if (g_dosfs.ofd_locks) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
        if (errno != EINVAL) return -1;
        g_dosfs.ofd_locks = false;            // an old kernel: locks per process
    }
    return ::fcntl(fd, F_SETLK, &fl);
}

}  // namespace dosfs_detail

using namespace dosfs_detail;

// ---- attributes -------------------------------------------------------------

bool dos_get_attr(std::string_view dos_path, uint8_t& attr) {
    std::string host;
    struct stat st{};
    if (!existing_file(dos_path, host, st)) return false;
    attr = attr_of(host, st);
    return true;
}

bool dos_set_attr(std::string_view dos_path, uint8_t attr) {
    if (attr & (attr_directory | attr_volume)) return fail(dos_access_denied);
    std::string host;
    struct stat st{};
    if (!existing_file(dos_path, host, st)) return false;
    const mode_t now = st.st_mode & 07777;
    mode_t mode = now;
    if (!S_ISDIR(st.st_mode)) {
        if (attr & attr_readonly) {
            mode &= ~mode_t(0222);
        } else if ((mode & 0222) == 0) {
            // Write back for whoever may read it, as far as the umask lets.
            mode |= ((mode & 0444) >> 1) & ~current_umask();
            mode |= S_IWUSR;
        }
    }
    uint8_t bits = attr & (attr_hidden | attr_system);
    if (bits != xattr_bits(host)) {
        // Changing a user attribute needs write permission on the file.
        bool lent = !S_ISDIR(st.st_mode) && (now & S_IWUSR) == 0 &&
                    ::chmod(host.c_str(), now | S_IWUSR) == 0;
        int rc;
        if (bits) {
            char v[8];
            std::snprintf(v, sizeof v, "0x%02X", bits);
            rc = ::setxattr(host.c_str(), kAttrXattr, v, std::strlen(v), 0);
        } else {
            rc = ::removexattr(host.c_str(), kAttrXattr);
            if (rc != 0 && errno == ENODATA) rc = 0;
        }
        int err = errno;
        if (lent && mode == now) ::chmod(host.c_str(), now);
        // A file system without extended attributes keeps no hidden bit; any
        // other refusal is a real failure (the bit is an in-use mark).
        if (rc != 0 && err != ENOTSUP && err != EOPNOTSUPP) {
            if (lent) ::chmod(host.c_str(), now);
            return fail_errno(err);
        }
    }
    if (mode != now && ::chmod(host.c_str(), mode) != 0) return fail_errno(errno);
    return true;
}

// ---- region locks -----------------------------------------------------------

bool dos_lock(int handle, long offset, long length) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle);
    if (h->kind != Kind::file) return fail(dos_invalid_function);
    if (offset < 0 || length <= 0) return fail(dos_invalid_parameter);
    for (const auto& [o, l] : h->locks)
        if (ranges_overlap(o, l, offset, length)) return fail(dos_lock_violation);
    if (set_lock(h->fd, F_WRLCK, offset, length) != 0) {
        // A handle opened for reading can only hold a read lock; it still
        // keeps writers' locks out.
        if (errno != EBADF || set_lock(h->fd, F_RDLCK, offset, length) != 0) {
            if (errno == EAGAIN || errno == EACCES) return fail(dos_lock_violation);
            return fail_errno(errno);
        }
    }
    h->locks.emplace_back(offset, length);
    return true;
}

bool dos_unlock(int handle, long offset, long length) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle);
    if (h->kind != Kind::file) return fail(dos_invalid_function);
    auto it = std::find(h->locks.begin(), h->locks.end(), std::make_pair(offset, length));
    if (it == h->locks.end()) return fail(dos_lock_violation);
    if (set_lock(h->fd, F_UNLCK, offset, length) != 0) return fail_errno(errno);
    h->locks.erase(it);
    return true;
}

}  // namespace plat
