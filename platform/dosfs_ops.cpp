// File operations on whole files and drives: rename, delete, directories, size, free
// space, unique files and the remote-drive test.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/devices.h"
#include "platform/dos_error.h"
#include "platform/dosfs_internal.h"

namespace plat {

using namespace dosfs_detail;

// ---- file operations ------------------------------------------------------

bool dos_rename(std::string_view from, std::string_view to) {
    // Both names are parsed before the host is touched, and parse_path and host_of have already
    // set the DOS error when they give false.
    DosPath a, b;
    if (!parse_path(from, a) || !parse_path(to, b)) return false;
    if (a.drive != b.drive) return fail(dos_not_same_device);
    // An empty component list is the root of a drive, as in "C:\", which can be neither source nor
    // target.
    if (a.comps.empty() || b.comps.empty() || !device_name(from).empty() || !device_name(to).empty())
        return fail(dos_access_denied);
    std::string ha, hb;
    bool ea = false, eb = false;
    if (!host_of(a, ha, &ea)) return false;
    if (!ea) return fail(dos_file_not_found);
    if (!host_of(b, hb, &eb)) return false;
    // Names match without regard to case, so renaming a file to its own name in other letters also
    // ends here.
    if (eb) return fail(dos_access_denied);
    // RENAME_NOREPLACE lets the kernel refuse a target that appeared after the host_of lookup;
    // plain rename() would replace it silently.
    if (::renameat2(AT_FDCWD, ha.c_str(), AT_FDCWD, hb.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return fail(dos_access_denied);
    // These two can mean that the kernel or file system lacks the flag, so plain rename() gets a
    // try. EINVAL for a directory moved below itself comes back from rename() and is reported
    // there.
    if (errno != EINVAL && errno != ENOSYS) return fail_errno(errno);
    if (::rename(ha.c_str(), hb.c_str()) != 0) return fail_errno(errno);
    return true;
}

bool dos_delete(std::string_view dos_path) {
    if (!device_name(dos_path).empty()) return fail(dos_access_denied);
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return false;
    if (!exists) return fail(dos_file_not_found);
    // lstat looks at a link itself, because unlink() removes the link and not its target.
    struct stat st{};
    if (::lstat(host.c_str(), &st) != 0) return fail_errno(errno);
    if (S_ISDIR(st.st_mode)) return fail(dos_access_denied);
    // The host asks for write permission on the directory, not the file, so a read-only file must
    // be refused here. Mode 0444 has no write bit and is refused, 0644 passes; a link's own mode
    // says nothing, hence the exception.
    if (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0) return fail(dos_access_denied);
    if (::unlink(host.c_str()) != 0) return fail_errno(errno);
    return true;
}

bool dos_mkdir(std::string_view dos_path) {
    if (!device_name(dos_path).empty()) return fail(dos_access_denied);
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return false;
    // The root counts as existing. For a missing last component host_of gives the upper-case name,
    // which the new directory then gets.
    if (p.comps.empty() || exists) return fail(dos_access_denied);
    if (::mkdir(host.c_str(), 0777) != 0)
        return fail(errno == EEXIST ? dos_access_denied : dos_error_from_errno(errno));
    return true;
}

bool dos_rmdir(std::string_view dos_path) {
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return false;
    if (!exists) return fail(dos_path_not_found);
    struct stat st{};
    // With lstat a link to a directory is not S_ISDIR and is refused, as is the root of the drive.
    if (p.comps.empty() || ::lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(dos_access_denied);
    // A directory that still has entries is reported as access denied.
    if (::rmdir(host.c_str()) != 0) return fail(errno == ENOENT ? dos_path_not_found : dos_access_denied);
    return true;
}

bool dos_file_size(std::string_view dos_path, long& size) {
    std::string host;
    struct stat st{};
    if (!existing_file(dos_path, host, st)) return false;
    // existing_file accepts directories too, so they are refused here, and size is left as it was.
    if (!S_ISREG(st.st_mode)) return fail(dos_access_denied);
    size = long(st.st_size);
    return true;
}

long long dos_disk_free(char letter) {
    Drive* d = mapped(letter);
    // The comma drops the false from fail(), so the caller gets -1 with the DOS error set.
    if (!d) return fail(dos_invalid_drive), -1;
    struct statvfs sv{};
    if (::statvfs(d->root.c_str(), &sv) != 0) return fail_errno(errno), -1;
    // f_bavail is what unprivileged users may still use, counted in units of f_frsize; both are
    // widened before the product.
    return (long long)sv.f_bavail * (long long)sv.f_frsize;
}

int dos_create_unique(std::string_view dos_dir, std::string& full_name) {
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_dir, p) || !host_of(p, host, &exists)) return -1;
    struct stat st{};
    if (!exists || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dos_path_not_found), -1;
    static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Keeps a root of "/" from giving "//NAME".
    std::string base = host == "/" ? std::string() : host;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char rnd[8];
        // With GRND_NONBLOCK the call fails instead of waiting when no randomness is ready. Time,
        // process id and counter then stand in, and the counter separates calls within the same
        // second.
        if (::getrandom(rnd, sizeof rnd, GRND_NONBLOCK) != ssize_t(sizeof rnd)) {
            unsigned long long v = ((unsigned long long)::time(nullptr) * 2654435761u) ^
                                   ((unsigned long long)::getpid() << 16) ^
                                   (++g_dosfs.unique_counter * 40503u);
            for (unsigned char& b : rnd) { b = (unsigned char)v; v = v * 6364136223846793005ull + 1; }
        }
        std::string name;
        // One character per byte: 255 % 36 is 3 and gives '3'. Eight characters without an
        // extension are a valid 8.3 name.
        for (unsigned char b : rnd) name += kChars[b % 36];
        std::string found;
        if (find_entry(host, name, found)) continue;     // also a lower-case twin
        // O_EXCL settles a race with another process: EEXIST means the name was taken after
        // find_entry looked, and the next attempt draws another.
        int fd = ::open((base + "/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            fail_errno(errno);
            return -1;
        }
        int h = add_file_handle(fd);
        // add_file_handle has closed fd when the table is full, so only the new empty file is left
        // to remove.
        if (h < 0) {
            ::unlink((base + "/" + name).c_str());
            return -1;
        }
        p.comps.push_back(name);
        full_name = dos_text(p, p.comps.size());
        return h;
    }
    fail(dos_file_exists);
    return -1;
}

bool dos_drive_is_remote(char letter) {
    Drive* d = mapped(letter);
    if (!d) return fail(dos_invalid_drive);
    // An explicit setting wins; only -1 goes on to ask the file system.
    if (d->remote >= 0) return d->remote == 1;
    struct statfs sf{};
    if (::statfs(d->root.c_str(), &sf) != 0) return false;
    // f_type can be signed and 32 bits wide; the cast lets values with the top bit set, such as
    // 0xFF534D42, match.
    switch ((unsigned long)sf.f_type) {
    case 0x6969UL:        // NFS
    case 0x517BUL:        // SMB
    case 0xFF534D42UL:    // CIFS
    case 0xFE534D42UL:    // SMB2
    case 0x65735546UL:    // FUSE (sshfs and the network mounts that use it)
    case 0x01021997UL:    // 9P
    case 0x00C36400UL:    // Ceph
    case 0x73757245UL:    // Coda
    case 0x5346414FUL:    // AFS
    case 0x6B414653UL:    // kAFS
    case 0x7461636FUL:    // OCFS2
    case 0x01161970UL:    // GFS2
        return true;
    default:
        return false;
    }
}

void dosfs_set_remote(char letter, bool remote) {
    // drive_of also accepts an unmapped letter, so the setting may come before dosfs_map_drive,
    // which leaves it alone; dosfs_unmap_all clears it.
    if (Drive* d = drive_of(letter)) d->remote = remote ? 1 : 0;
}

}  // namespace plat
