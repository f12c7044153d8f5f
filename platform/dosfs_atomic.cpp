// Replacing a file whole: temporary file in the same directory, checked
// writes, fsync, checked close, rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/devices.h"
#include "platform/dos_error.h"
#include "platform/dosfs_internal.h"

namespace plat {

using namespace dosfs_detail;

// ---- atomic replacement ----------------------------------------------------

bool dos_write_file_atomic(std::string_view dos_path, const void* data, size_t n) {
    if (!device_name(dos_path).empty()) return fail(dos_access_denied);
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return false;
    if (p.comps.empty()) return fail(dos_access_denied);
    if (!check_writable_target(host, exists)) return false;
    struct stat old{};
    bool had_old = exists && ::stat(host.c_str(), &old) == 0;

    size_t slash = host.rfind('/');
    std::string dir = slash == 0 ? std::string("/") : host.substr(0, slash);
    std::string tmpl = host.substr(0, slash + 1) + "." + host.substr(slash + 1) + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return fail_errno(errno);

    int err = 0;
    mode_t mode = had_old ? (old.st_mode & 07777) : (0666 & ~current_umask());
    if (::fchmod(fd, mode) != 0) err = errno;
    if (had_old) {
        char v[16];
        ssize_t len = ::getxattr(host.c_str(), kAttrXattr, v, sizeof v);
        if (len > 0) ::fsetxattr(fd, kAttrXattr, v, size_t(len), 0);
    }
    if (!err && !write_all(fd, static_cast<const char*>(data), n)) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmpl.c_str(), host.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.c_str());
        return fail_errno(err);
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace plat
