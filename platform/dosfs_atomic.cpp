// Replacing a file whole: temporary file in the same directory, checked
// writes, fsync, checked close, rename.
//
// The temporary ".NAME.XXXXXX" is write-locked (fcntl) for as long as it is
// written. One that nobody holds is what an interrupted save left behind,
// and the next save of NAME removes it; a remover takes the lock first, so a
// live save never loses its file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/devices.h"
#include "platform/dos_error.h"
#include "platform/dosfs_internal.h"
#include "platform/whole_file.h"

namespace plat {

using namespace dosfs_detail;

namespace {

constexpr char kTempSuffix[] = ".XXXXXX";
constexpr size_t kTempRandom = sizeof kTempSuffix - 2;   // the X's

// ".NAME.KOR." followed by the six letters and digits mkostemp puts there.
bool is_temporary_of(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + kTempRandom || entry.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : entry.substr(prefix.size()))
        if (!ascii_is_alnum(c)) return false;
    return true;
}

// Removes the temporaries of `name` in `dir` that no live save holds.
void remove_stale_temporaries(const std::string& dir, const std::string& name) {
    const std::string prefix = "." + name + ".";
    const std::string base = dir == "/" ? std::string() : dir;
    std::vector<std::string> stale, listed;
    if (dircache_with_prefix(dir, prefix, listed)) {
        for (const std::string& entry : listed)
            if (is_temporary_of(entry, prefix)) stale.push_back(entry);
    } else {
        DIR* d = ::opendir(dir.c_str());
        if (!d) return;
        size_t entries = 0;
        while (dirent* e = ::readdir(d)) {
            ++entries;
            if (is_temporary_of(e->d_name, prefix)) stale.emplace_back(e->d_name);
        }
        ::closedir(d);
        dircache_note_read(dir, entries);
    }
    for (const std::string& entry : stale) {
        const std::string path = base + "/" + entry;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st{};
        // Holding the lock while removing: a save that starts on it now
        // cannot lock it and takes another name.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && set_lock(fd, F_WRLCK, 0, 0) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// A new temporary beside `host`, locked, and still there once locked.
int create_temporary(const std::string& host, std::string& tmpl) {
    const size_t slash = host.rfind('/');
    for (int attempt = 0; attempt < 10; ++attempt) {
        tmpl = host.substr(0, slash + 1) + "." + host.substr(slash + 1) + kTempSuffix;
        const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat st{};
        if (set_lock(fd, F_WRLCK, 0, 0) == 0) {
            if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        } else if (errno != EAGAIN && errno != EACCES) {
            return fd;   // a file system without locks: written unguarded, as ever
        }
        ::close(fd);     // a remover got to it first
    }
    errno = EEXIST;
    return -1;
}

std::string dir_of(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == 0 ? std::string("/") : host.substr(0, slash);
}

void sync_dir(const std::string& dir) {
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// A file system that has no hard links (or not between these two names).
bool links_refused(int err) {
    return err == EPERM || err == EXDEV || err == EMLINK || err == ENOTSUP || err == EOPNOTSUPP ||
           err == ENOSYS;
}

// Makes `backup` the file that `host` names now, in one step: a hard link
// under a temporary name beside the backup, renamed over it. Where links are
// refused the bytes are copied (a replace of its own). 0 or an errno.
int keep_as_backup(const std::string& host, const std::string& backup) {
    const size_t slash = backup.rfind('/');
    // A link left by a save killed between the link and its rename.
    remove_stale_temporaries(dir_of(backup), backup.substr(slash + 1));
    for (int attempt = 0; attempt < 10; ++attempt) {
        static const char kAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        unsigned char r[kTempRandom];
        if (::getrandom(r, sizeof r, 0) != ssize_t(sizeof r)) return errno ? errno : EIO;
        std::string tmp = backup.substr(0, slash + 1) + "." + backup.substr(slash + 1) + ".";
        for (unsigned char c : r) tmp += kAlnum[c % (sizeof kAlnum - 1)];
        if (::link(host.c_str(), tmp.c_str()) != 0) {
            if (errno == EEXIST) continue;
            if (!links_refused(errno)) return errno;
            std::string bytes, why;
            if (read_whole_file(host, whole_file_limit::kReport, bytes, why) != WholeFile::ok) return EIO;
            return write_file_atomic(backup, bytes.data(), bytes.size()) ? 0 : EIO;
        }
        if (::rename(tmp.c_str(), backup.c_str()) != 0) {
            const int err = errno;
            ::unlink(tmp.c_str());
            return err;
        }
        return 0;
    }
    return EEXIST;
}

// write_file_atomic, keeping the file it replaces as `backup` when that is
// not empty; `backup_err` is what became of it (0 kept).
bool replace_file(const std::string& host_path, const void* data, size_t n, const std::string& backup,
                  int* backup_err);

}  // namespace

// ---- atomic replacement ----------------------------------------------------

bool dos_write_file_atomic(std::string_view dos_path, const void* data, size_t n) {
    if (!device_name(dos_path).empty()) return fail(dos_access_denied);
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return false;
    if (p.comps.empty()) return fail(dos_access_denied);
    return write_file_atomic(host, data, n);
}

bool write_file_atomic(const std::string& host_path, const void* data, size_t n) {
    return replace_file(host_path, data, n, std::string(), nullptr);
}

bool dos_write_file_keeping(std::string_view dos_path, const void* data, size_t n, std::string_view backup,
                            int& backup_error) {
    backup_error = 0;
    if (!device_name(dos_path).empty() || !device_name(backup).empty()) return fail(dos_access_denied);
    DosPath p, b;
    std::string host, backup_host;
    bool exists = false, backup_exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return false;
    if (p.comps.empty()) return fail(dos_access_denied);
    int err = 0;
    if (!parse_path(backup, b) || b.comps.empty() || !host_of(b, backup_host, &backup_exists)) {
        err = dos_last_error() ? dos_last_error() : dos_path_not_found;
        backup_host.clear();
    } else if (!check_writable_target(backup_host, backup_exists)) {
        err = dos_last_error();
        backup_host.clear();
    }
    int why = 0;
    const bool ok = replace_file(host, data, n, backup_host, &why);
    backup_error = err ? err : why ? dos_error_from_errno(why) : 0;
    return ok;
}

namespace {

bool replace_file(const std::string& host_path, const void* data, size_t n, const std::string& backup,
                  int* backup_err) {
    if (host_path.empty() || host_path.back() == '/') return fail(dos_access_denied);
    const std::string host = host_path.find('/') == std::string::npos ? "./" + host_path : host_path;
    struct stat old{};
    const bool exists = ::lstat(host.c_str(), &old) == 0;
    if (!check_writable_target(host, exists)) return false;
    bool had_old = exists && ::stat(host.c_str(), &old) == 0;

    size_t slash = host.rfind('/');
    std::string dir = slash == 0 ? std::string("/") : host.substr(0, slash);
    remove_stale_temporaries(dir, host.substr(slash + 1));
    std::string tmpl;
    int fd = create_temporary(host, tmpl);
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
    // The lock belongs to the open file, so a duplicate keeps it over the
    // checked close and the rename.
    const int keep = ::dup(fd);
    if (::close(fd) != 0 && !err) err = errno;
    // The old file becomes the backup before the new one takes its name:
    // at every moment the name holds the old report or the new one.
    const bool backing_up = !err && had_old && !backup.empty();
    if (backing_up) *backup_err = keep_as_backup(host, backup);
    if (!err && ::rename(tmpl.c_str(), host.c_str()) != 0) err = errno;
    if (err) ::unlink(tmpl.c_str());
    if (keep >= 0) ::close(keep);
    if (err) return fail_errno(err);
    // One flush of the directory makes both renames durable.
    sync_dir(dir);
    if (backing_up && *backup_err == 0 && dir_of(backup) != dir) sync_dir(dir_of(backup));
    return true;
}

}  // namespace

}  // namespace plat
