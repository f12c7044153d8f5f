/*
 * Serves DOS file calls on a POSIX host, with drive letters standing for host directories.
 * parse_path turns a path into a drive and upper-case components, and host_of then finds the host
 * name by searching each directory without regard to case. Opening gives either a numbered handle
 * from a fixed table or a FILE stream, and a device name is recognised before any path lookup. A
 * failing call returns false, -1 or null, normally with the reason in the last DOS error. Drives,
 * current directories and handles are shared by the whole process, so a drive has to be mapped
 * before paths on it resolve.
 */
#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/devices.h"
#include "platform/dos_error.h"

namespace plat {

namespace {

// The host mode has no hidden or system bit, so these two are kept in this extended attribute as
// text such as "0x02". Read-only is taken from the mode bits instead.
constexpr char kAttrXattr[] = "user.dos.attrib";
constexpr int kFirstHandle = 5;      // 0-4 belong to the standard devices in DOS
// With 64 slots the handle numbers run from 5 to 68.
constexpr int kMaxHandles = 64;

// An empty root is the mark of an unmapped drive. The cwd holds upper-case DOS names, not host
// names, so it is matched against the host directories again for each path.
struct Drive {
    std::string root;                     // host directory, "" when unmapped
    std::vector<std::string> cwd;         // DOS components below the root
    int remote = -1;                      // setting: -1 none, else 0/1
};
std::array<Drive, 26> g_drives;
char g_current = 'C';

// Returns false so that a caller can set the error and leave in one statement. Functions with
// another failure value put it after a comma, which discards the false.
bool fail(int dos_error) {
    dos_set_last_error(dos_error);
    return false;
}
bool fail_errno(int err) { return fail(dos_error_from_errno(err)); }

// Touches a-z only and ignores the locale, so bytes of other alphabets stay as they are.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = ascii_upper(c);
    return r;
}
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_sep(char c) { return c == '\\' || c == '/'; }

// Characters DOS allows in a file name.
bool name_char(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    // The range test also refuses a zero byte, which strchr would otherwise find as the end of its
    // own string. Bytes from 0x7F up are refused too.
    if (c <= 0x20 || c >= 0x7F) return false;
    return !std::strchr("\"*+,./:;<=>?[\\]|", c);
}

Drive* drive_of(char letter) {
    letter = ascii_upper(letter);
    if (letter < 'A' || letter > 'Z') return nullptr;
    return &g_drives[size_t(letter - 'A')];
}
// Use this wherever the host directory is needed; drive_of also returns drives that have no root
// yet.
Drive* mapped(char letter) {
    Drive* d = drive_of(letter);
    return (d && !d->root.empty()) ? d : nullptr;
}

// Splits a name into its two 8.3 parts; false when it is not 8.3-shaped
// (validity of characters is checked by the caller).
bool split_83(std::string_view name, std::string_view& base, std::string_view& ext) {
    // The results are views into name. "README" passes with an empty extension, "JONES." and
    // "A.B.C" fail the dot test, and ".TXT" fails because its base is empty.
    size_t dot = name.find('.');
    base = name.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (dot != std::string_view::npos && (ext.empty() || ext.find('.') != std::string_view::npos))
        return false;
    return !base.empty() && base.size() <= 8 && ext.size() <= 3;
}

// Length is not checked: dos_wild_match looks only at the first 8 and 3 characters. At most one
// dot is allowed and it may not come first, so "*.*" passes and ".TXT" does not.
bool valid_pattern(std::string_view p) {
    if (p.empty()) return false;
    size_t dot = p.find('.');
    if (dot != std::string_view::npos && p.find('.', dot + 1) != std::string_view::npos) return false;
    if (dot == 0) return false;
    for (char c : p)
        if (c != '.' && c != '*' && c != '?' && !name_char(c)) return false;
    return true;
}

// A parsed DOS path: drive and canonical upper-case components.
struct DosPath {
    char drive = 0;
    std::vector<std::string> comps;
};

// The grammar of DOS paths. With `wild_last` the last component may be a
// wildcard pattern (directory searches).
bool parse_path(std::string_view in, DosPath& out, bool wild_last = false) {
    while (!in.empty() && (in.back() == ' ' || in.back() == '\t')) in.remove_suffix(1);
    if (in.empty()) return fail(dos_path_not_found);
    out = DosPath{};
    if (in.size() >= 2 && in[1] == ':') {
        if (!is_letter(in[0])) return fail(dos_invalid_drive);
        out.drive = ascii_upper(in[0]);
        in.remove_prefix(2);
    } else {
        out.drive = g_current;
    }
    Drive* d = mapped(out.drive);
    if (!d) return fail(dos_invalid_drive);
    // Without a leading separator the path continues from that drive's own current directory. With
    // \DATA current on C, "C:X.TXT" becomes DATA, X.TXT and "C:\X.TXT" just X.TXT.
    if (in.empty() || !is_sep(in[0])) out.comps = d->cwd;
    size_t i = 0;
    // The bound includes in.size() so that an empty rest still makes one pass. A component
    // followed by a separator is not the last one, so "*\" is refused even when wildcards are
    // allowed.
    while (i <= in.size()) {
        size_t j = i;
        while (j < in.size() && !is_sep(in[j])) ++j;
        std::string_view comp = in.substr(i, j - i);
        bool last = j >= in.size();
        i = j + 1;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            // Going up from the root stays at the root. Since ".." is resolved here on the text,
            // it never becomes part of the components.
            if (!out.comps.empty()) out.comps.pop_back();
            continue;
        }
        if (comp.size() > 1 && comp.back() == '.' && comp.find('.') == comp.size() - 1)
            comp.remove_suffix(1);           // "JONES." is "JONES"
        std::string name = upper(comp);
        if (last && wild_last) {
            if (!valid_pattern(name)) return fail(dos_path_not_found);
        } else if (!dos_valid_83(name)) {
            return fail(dos_path_not_found);
        }
        out.comps.push_back(std::move(name));
    }
    return true;
}

std::string dos_text(const DosPath& p, size_t ncomps) {
    std::string s{p.drive, ':', '\\'};
    for (size_t k = 0; k < ncomps && k < p.comps.size(); ++k) {
        if (k) s += '\\';
        s += p.comps[k];
    }
    return s;
}

// Finds `name` (upper-case) in a host directory ignoring case; an exact
// upper-case entry wins, otherwise the smallest matching host name.
bool find_entry(const std::string& host_dir, const std::string& name, std::string& found) {
    // lstat does not follow links, so a symbolic link with a missing target still counts as an
    // entry.
    struct stat st{};
    if (::lstat((host_dir + "/" + name).c_str(), &st) == 0) {
        found = name;
        return true;
    }
    DIR* dir = ::opendir(host_dir.c_str());
    if (!dir) return false;
    bool any = false;
    while (dirent* e = ::readdir(dir)) {
        std::string_view n = e->d_name;
        if (n.size() != name.size() || upper(n) != name) continue;
        // readdir gives no fixed order, so the smallest name makes the choice repeatable: for
        // DATA.TXT, "Data.txt" is taken before "data.txt" because 'D' sorts below 'd'.
        if (!any || n < found) found = std::string(n);
        any = true;
    }
    ::closedir(dir);
    return any;
}

// Host path of a parsed path. The directories on the way must exist; the
// last component is the existing entry or, when missing, its upper-case name.
bool host_of(const DosPath& p, std::string& host, bool* exists = nullptr) {
    Drive* d = mapped(p.drive);
    if (!d) return fail(dos_invalid_drive);
    host = d->root;
    // A path without components is the drive root and is reported as existing without a look at
    // the disk; callers that need a directory stat it themselves.
    if (exists) *exists = true;
    for (size_t k = 0; k < p.comps.size(); ++k) {
        bool last = k + 1 == p.comps.size();
        std::string found;
        // Keeps a drive mapped to "/" from giving names that start with "//".
        std::string base = host == "/" ? std::string() : host;
        if (!find_entry(host, p.comps[k], found)) {
            if (!last) return fail(dos_path_not_found);
            // A missing last component is still a success, because creating a file needs its
            // future host name. Callers that need an existing file must ask for this flag or stat
            // the result.
            if (exists) *exists = false;
            host = base + "/" + p.comps[k];
            return true;
        }
        host = base + "/" + found;
        if (!last) {
            struct stat st{};
            if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dos_path_not_found);
        }
    }
    return true;
}

// ---- attributes -------------------------------------------------------------

uint8_t xattr_bits(const std::string& host) {
    char buf[16];
    // One byte is held back for the terminator, as the stored value has none. A missing attribute
    // or a failed read counts as no bits set.
    ssize_t n = ::getxattr(host.c_str(), kAttrXattr, buf, sizeof buf - 1);
    if (n <= 0) return 0;
    buf[n] = 0;
    unsigned long v = std::strtoul(buf, nullptr, 0);
    return uint8_t(v & (attr_hidden | attr_system));
}

// A file is read-only when nobody has write permission: 0444 is, 0644 is not. Other files always
// carry the archive bit, and directories get neither of the two.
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

// Packs local time into the two DOS words, with years counted from 1980 and seconds in steps of
// two. 1995-06-15 13:45:31 gives date (15<<9)|(6<<5)|15 = 7887 and time (13<<11)|(45<<5)|15 =
// 28079. Earlier times become 1980-01-01 00:00:00.
void pack_time(time_t t, uint16_t& date, uint16_t& tm) {
    struct tm lt{};
    if (!::localtime_r(&t, &lt) || lt.tm_year < 80) {
        date = (1 << 5) | 1;   // 1980-01-01
        tm = 0;
        return;
    }
    // Seven bits hold the year, so 1980+127 = 2107 is the last one; later times are held at its
    // final moment, 23:59:58.
    if (lt.tm_year > 207) {
        date = uint16_t((127 << 9) | (12 << 5) | 31);
        tm = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = uint16_t(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    tm = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

// The mask can be read through umask only by setting it, so it is changed for a moment and put
// back.
mode_t current_umask() {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// ---- handles ----------------------------------------------------------------

enum class Kind { free, file, device };
// A slot of kind free is unused. A file uses fd and a device uses dev, with the other left at -1.
// The locks are the offset and length pairs taken through this handle.
struct Handle {
    Kind kind = Kind::free;
    int fd = -1;
    int dev = -1;
    std::string dev_name;
    std::vector<std::pair<long, long>> locks;
};
std::array<Handle, kMaxHandles> g_handles;

Handle* handle_of(int h) {
    int i = h - kFirstHandle;
    if (i < 0 || i >= kMaxHandles || g_handles[size_t(i)].kind == Kind::free) return nullptr;
    return &g_handles[size_t(i)];
}

// Finds the lowest free slot but does not reserve it; the slot stays free until the caller stores
// a Handle there. The result is a table index, not yet a handle number.
int new_handle() {
    for (int i = 0; i < kMaxHandles; ++i)
        if (g_handles[size_t(i)].kind == Kind::free) return i;
    dos_set_last_error(dos_too_many_open_files);
    return -1;
}

// Takes over fd: when the table is full it is closed here, so callers must not close it again.
int add_file_handle(int fd) {
    int i = new_handle();
    if (i < 0) {
        ::close(fd);
        return -1;
    }
    g_handles[size_t(i)] = Handle{Kind::file, fd, -1, {}, {}};
    return i + kFirstHandle;
}

int open_device_handle(const std::string& dev) {
    int i = new_handle();
    // Looking for a slot first means that no device is opened, and no program behind it started,
    // when there is no handle to give.
    if (i < 0) return -1;
    int id = device_open(dev);
    if (id < 0) return -1;
    g_handles[size_t(i)] = Handle{Kind::device, -1, id, dev, {}};
    return i + kFirstHandle;
}

// Opens a host file that must be a regular file, never blocking on a FIFO.
int open_regular(const std::string& host, int flags, mode_t mode = 0666) {
    int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        fail_errno(errno);
        return -1;
    }
    struct stat st{};
    // The check is made on the open descriptor, so it concerns the very object that was opened. A
    // directory opened for reading ends here as well, with access denied.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(dos_access_denied);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Repeats short or interrupted writes until all n bytes are out. On failure errno holds the reason
// and done the number of bytes that did get written.
bool write_all(int fd, const char* p, size_t n, size_t* done = nullptr) {
    size_t off = 0;
    while (off < n) {
        ssize_t w = ::write(fd, p + off, n - off);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (done) *done = off;
            return false;
        }
        // A write that makes no progress would loop forever, so it is reported as a full disk.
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
    // A failing stat, for instance on a link whose target is missing, is left for the later open
    // to judge.
    if (::stat(host.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode)) return fail(dos_access_denied);
    // The bits are tested explicitly because a process with root rights could open a 0444 file for
    // writing.
    if ((st.st_mode & 0222) == 0) return fail(dos_access_denied);
    return true;
}

// ---- streams ----------------------------------------------------------------

// A stream over a host fd or a device, in text mode (CR LF translation and
// Ctrl-Z) or not. The FILE above it is unbuffered, so the buffers here are
// the only ones and positions stay exact.
struct Cookie {
    int fd = -1;
    int dev = -1;
    bool text = false;
    char rbuf[4096];
    // The bytes from rpos to rlen are read but not yet delivered. Unread bytes and a filled wbuf
    // do not occur together: reading flushes wbuf first, and writing first drops what was read
    // ahead.
    size_t rpos = 0, rlen = 0;
    bool pending_cr = false;     // a CR read at the end of rbuf, not yet decided
    bool at_ctrl_z = false;
    std::string wbuf;
};

// Empties wbuf even when writing fails, so lost bytes are not sent a second time by a later flush
// or by closing. A device must take the whole buffer; a short count is an error.
bool cookie_flush(Cookie* c) {
    if (c->wbuf.empty()) return true;
    bool ok;
    if (c->dev >= 0) {
        long n = device_write(c->dev, c->wbuf.data(), c->wbuf.size());
        ok = n == long(c->wbuf.size());
        if (!ok) errno = EIO;
    } else {
        ok = write_all(c->fd, c->wbuf.data(), c->wbuf.size());
        if (!ok) dos_set_last_error(dos_error_from_errno(errno));
    }
    c->wbuf.clear();
    return ok;
}

// Position in the file of the next byte the reader would see.
off_t cookie_pos(Cookie* c) {
    off_t pos = ::lseek(c->fd, 0, SEEK_CUR);
    if (pos < 0) return pos;
    // The host position is ahead by the unread bytes and behind by the unwritten ones. After
    // reading 4096 bytes and delivering 100 it is 4096 - 3996 = 100. An undecided CR has left rbuf
    // but not reached the reader, so it counts as unread.
    return pos - off_t(c->rlen - c->rpos) - (c->pending_cr ? 1 : 0) + off_t(c->wbuf.size());
}

// Drops what was read ahead, putting the file position where the reader is.
bool cookie_drop_read(Cookie* c) {
    // With nothing read ahead the host position is already right, and only the end mark has to be
    // forgotten.
    if (c->rlen == c->rpos && !c->pending_cr) {
        c->rpos = c->rlen = 0;
        c->at_ctrl_z = false;
        return true;
    }
    off_t pos = cookie_pos(c);
    c->rpos = c->rlen = 0;
    c->pending_cr = false;
    c->at_ctrl_z = false;
    return pos >= 0 && ::lseek(c->fd, pos, SEEK_SET) >= 0;
}

// Delivers up to size bytes, refilling rbuf as needed. In text mode CR LF becomes LF, a lone CR is
// kept, and Ctrl-Z ends the data. A device reads as empty.
ssize_t cookie_read(void* cv, char* buf, size_t size) {
    auto* c = static_cast<Cookie*>(cv);
    if (c->dev >= 0) return 0;
    if (!cookie_flush(c)) return -1;
    size_t out = 0;
    while (out < size && !c->at_ctrl_z) {
        if (c->rpos == c->rlen) {
            ssize_t n = ::read(c->fd, c->rbuf, sizeof c->rbuf);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Bytes already collected are returned first; if the error persists, the next call
                // meets it.
                if (out) break;
                dos_set_last_error(dos_error_from_errno(errno));
                return -1;
            }
            c->rpos = 0;
            c->rlen = size_t(n);
            if (n == 0) {
                // At the end of the file no LF can follow, so the held CR is an ordinary
                // character.
                if (c->pending_cr) {
                    c->pending_cr = false;
                    buf[out++] = '\r';
                }
                break;
            }
        }
        char ch = c->rbuf[c->rpos];
        if (!c->text) {
            size_t k = std::min(size - out, c->rlen - c->rpos);
            std::memcpy(buf + out, c->rbuf + c->rpos, k);
            out += k;
            c->rpos += k;
            continue;
        }
        // The byte after a CR decides. An LF is consumed and replaces the pair; anything else
        // stays in rbuf for the next pass while the CR is delivered. So CR CR LF comes out as CR
        // LF, even when the bytes fall into different refills.
        if (c->pending_cr) {
            c->pending_cr = false;
            if (ch == '\n') {
                ++c->rpos;
                buf[out++] = '\n';
            } else {
                buf[out++] = '\r';
            }
            continue;
        }
        // rpos stays on the Ctrl-Z, so the reported position is that of the mark, and further
        // reads return nothing until a seek or a write clears the flag.
        if (ch == 0x1A) {
            c->at_ctrl_z = true;
            break;
        }
        ++c->rpos;
        if (ch == '\r') {
            c->pending_cr = true;
            continue;
        }
        buf[out++] = ch;
    }
    return ssize_t(out);
}

// Collects output in wbuf, putting a CR before each LF in text mode. The result is the caller's
// count, not the longer translated one: "A" LF "B" returns 3 and adds 4 bytes.
ssize_t cookie_write(void* cv, const char* buf, size_t size) {
    auto* c = static_cast<Cookie*>(cv);
    if (c->fd >= 0 && !cookie_drop_read(c)) return -1;
    for (size_t k = 0; k < size; ++k) {
        if (c->text && buf[k] == '\n') c->wbuf += '\r';
        c->wbuf += buf[k];
    }
    // Below 4096 bytes nothing is written yet, so a full disk may show up only at a later write, a
    // seek or the close.
    if (c->wbuf.size() >= 4096 && !cookie_flush(c)) return -1;
    return ssize_t(size);
}

// Offsets count bytes in the host file, so in text mode a CR LF pair is two although the reader
// sees one character.
int cookie_seek(void* cv, off64_t* pos, int whence) {
    auto* c = static_cast<Cookie*>(cv);
    if (c->dev >= 0) {
        if (!cookie_flush(c)) return -1;
        *pos = 0;
        return 0;
    }
    off_t target;
    if (whence == SEEK_CUR) {
        // The position has to be worked out before the buffers are emptied below, since it depends
        // on their contents.
        off_t here = cookie_pos(c);
        if (here < 0) return -1;
        if (*pos == 0) {                 // ftell: no need to disturb anything
            *pos = here;
            return 0;
        }
        target = here + *pos;
    } else if (whence == SEEK_END) {
        // Buffered output may lengthen the file, so it has to be written before the end is
        // measured.
        if (!cookie_flush(c)) return -1;
        off_t end = ::lseek(c->fd, 0, SEEK_END);
        if (end < 0) return -1;
        target = end + *pos;
    } else {
        target = *pos;
    }
    if (!cookie_flush(c)) return -1;
    c->rpos = c->rlen = 0;
    c->pending_cr = false;
    c->at_ctrl_z = false;
    off_t r = ::lseek(c->fd, target, SEEK_SET);
    if (r < 0) return -1;
    *pos = r;
    return 0;
}

int cookie_close(void* cv) {
    auto* c = static_cast<Cookie*>(cv);
    bool ok = cookie_flush(c);
    if (c->dev >= 0) {
        // device_close stands on the left so that the device is closed even after a failed flush;
        // the other order would skip it.
        ok = device_close(c->dev) && ok;
    } else if (::close(c->fd) != 0) {
        dos_set_last_error(dos_error_from_errno(errno));
        ok = false;
    }
    delete c;
    return ok ? 0 : -1;
}

// Owns the cookie and its descriptor or device from here on: cookie_close frees them with the
// stream, and this function does so itself when no stream can be made.
FILE* cookie_stream(Cookie* c, const char* mode) {
    cookie_io_functions_t io{cookie_read, cookie_write, cookie_seek, cookie_close};
    FILE* f = ::fopencookie(c, mode, io);
    if (!f) {
        if (c->dev >= 0) device_close(c->dev);
        else ::close(c->fd);
        delete c;
        fail(dos_insufficient_memory);
        return nullptr;
    }
    ::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

bool ranges_overlap(long a, long alen, long b, long blen) {
    // Ranges include their start and exclude their end: 0 for 10 bytes and 10 for 5 bytes only
    // touch, since 10 < 0 + 10 is false.
    return a < b + blen && b < a + alen;
}

// Open-file-description locks belong to one open, so two handles of this process on the same file
// can exclude each other. Once the kernel refuses them, all later calls use the per-process kind.
bool g_ofd_locks = true;

int set_lock(int fd, short type, long offset, long length) {
    // Zeroing the structure matters, because the open-file-description commands require l_pid to
    // be 0. Neither command waits for a lock held elsewhere; both fail at once.
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    if (g_ofd_locks) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
        if (errno != EINVAL) return -1;
        g_ofd_locks = false;             // an old kernel: locks per process
    }
    return ::fcntl(fd, F_SETLK, &fl);
}

}  // namespace

// ---- drives and current directories -------------------------------------

void dosfs_map_drive(char letter, const std::string& host_dir) {
    // Mapping a drive again replaces its root and returns its current directory to the root, but
    // keeps a remote setting made earlier. An empty directory is ignored and does not unmap.
    Drive* d = drive_of(letter);
    if (!d || host_dir.empty()) return;
    std::string root = host_dir;
    // A relative directory is fixed to the present working directory, so a later change of that
    // does not move the drive.
    if (root[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) root = std::string(cwd) + "/" + root;
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    d->root = root;
    d->cwd.clear();
}

// Also forgets the remote settings, so those have to be made again afterwards.
void dosfs_unmap_all() {
    for (Drive& d : g_drives) d = Drive{};
    g_current = 'C';
}

bool dosfs_drive_mapped(char letter) { return mapped(letter) != nullptr; }

std::string dosfs_drive_root(char letter) {
    Drive* d = mapped(letter);
    return d ? d->root : std::string();
}

char dosfs_current_drive() { return g_current; }

bool dosfs_set_current_drive(char letter) {
    if (!mapped(letter)) return fail(dos_invalid_drive);
    g_current = ascii_upper(letter);
    return true;
}

// A letter of 0 means the current drive. An unmapped drive gives "\" and no error.
std::string dosfs_getcwd(char letter) {
    Drive* d = drive_of(letter ? letter : g_current);
    std::string s = "\\";
    if (!d) return s;
    for (size_t k = 0; k < d->cwd.size(); ++k) {
        if (k) s += '\\';
        s += d->cwd[k];
    }
    return s;
}

bool dosfs_chdir(std::string_view dos_dir) {
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_dir, p) || !host_of(p, host, &exists)) return false;
    struct stat st{};
    if (!exists || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dos_path_not_found);
    // Changes the directory of the named drive only; the current drive stays what it was.
    mapped(p.drive)->cwd = p.comps;
    return true;
}

// ---- path grammar ---------------------------------------------------------

bool dos_full_path(std::string_view dos_path, std::string& full) {
    DosPath p;
    if (!parse_path(dos_path, p)) return false;
    full = dos_text(p, p.comps.size());
    return true;
}

// Works on the text alone and needs no existing file. "C:\DATA\X.TXT" gives C, "\DATA\" and
// "X.TXT"; a root path gives an empty name.
bool dos_split_path(std::string_view dos_path, DosPathParts& parts) {
    DosPath p;
    if (!parse_path(dos_path, p)) return false;
    parts.drive = p.drive;
    parts.dir = "\\";
    parts.name.clear();
    for (size_t k = 0; k + 1 < p.comps.size(); ++k) parts.dir += p.comps[k] + "\\";
    if (!p.comps.empty()) parts.name = p.comps.back();
    return true;
}

bool dos_to_host(std::string_view dos_path, std::string& host) {
    DosPath p;
    return parse_path(dos_path, p) && host_of(p, host);
}

// Directories count as existing too.
bool dos_exists(std::string_view dos_path) {
    std::string host;
    if (!dos_to_host(dos_path, host)) return false;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) return fail(dos_file_not_found);
    return true;
}

bool dos_is_directory(std::string_view dos_path) {
    std::string host;
    if (!dos_to_host(dos_path, host)) return false;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) return fail(dos_path_not_found);
    return S_ISDIR(st.st_mode);
}

// ---- handles --------------------------------------------------------------

int dos_open(std::string_view dos_path, int mode_and_share) {
    // The low three bits are the access mode and bits 4 to 6 the sharing mode.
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
    // The lock is requested only for share_deny_rw and goes away when the descriptor is closed.
    // Other errors than a conflict are ignored, so a file system without flock can still be used.
    if ((mode_and_share & 0x70) == share_deny_rw && ::flock(fd, LOCK_EX | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK) {
        ::close(fd);
        fail(dos_sharing_violation);
        return -1;
    }
    return add_file_handle(fd);
}

// Creates a file or empties an existing one and leaves it open for reading and writing.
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
    // Done after opening: the mode does not affect a descriptor that is already open, so this
    // handle can still write the new read-only file.
    if (attr & attr_readonly) ::fchmod(fd, 0444 & ~current_umask());
    // Truncating keeps extended attributes, so an overwritten file would inherit its old hidden or
    // system bit unless the value is replaced or removed. Failures here are not reported.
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
        // NUL reads as an empty file; other devices cannot be read through a handle.
        if (h->dev_name == "NUL") return 0;
        return fail(dos_access_denied), -1;
    }
    for (;;) {
        ssize_t r = ::read(h->fd, buf, n);
        if (r >= 0) return long(r);
        // The handle itself was found valid, so EBADF means that its access mode does not allow
        // reading.
        if (errno == EBADF) return fail(dos_access_denied), -1;   // opened for writing only
        if (errno != EINTR) return fail_errno(errno), -1;
    }
}

long dos_write(int handle, const void* buf, size_t n) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle), -1;
    if (h->kind == Kind::device) return device_write(h->dev, buf, n);
    // As in DOS, writing zero bytes sets the file length to the current position, which may cut or
    // extend the file.
    if (n == 0) {
        off_t pos = ::lseek(h->fd, 0, SEEK_CUR);
        if (pos < 0 || ::ftruncate(h->fd, pos) != 0) return fail_errno(errno), -1;
        return 0;
    }
    size_t done = 0;
    if (write_all(h->fd, static_cast<const char*>(buf), n, &done)) return long(n);
    fail(errno == EBADF ? dos_access_denied : dos_error_from_errno(errno));
    // After a partial write the count is returned although the DOS error is set, so a caller must
    // compare it with n. Only a write that got nothing out gives -1.
    return done ? long(done) : -1;
}

long dos_seek(int handle, long offset, int whence) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle), -1;
    if (whence < 0 || whence > 2) return fail(dos_invalid_function), -1;
    // Devices have no position, so seeking succeeds and reports 0.
    if (h->kind == Kind::device) return 0;
    static const int how[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t r = ::lseek(h->fd, offset, how[whence]);
    if (r < 0) return fail_errno(errno), -1;
    return long(r);
}

bool dos_close(int handle) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle);
    // The slot is freed before closing, so the handle is gone even when the close reports an
    // error.
    Handle old = std::move(*h);
    *h = Handle{};
    if (old.kind == Kind::device) return device_close(old.dev);
    if (::close(old.fd) != 0) return fail_errno(errno);
    return true;
}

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

// ---- streams --------------------------------------------------------------

FILE* dos_fopen(std::string_view dos_path, const char* mode) {
    if (!mode || !std::strchr("rwa", mode[0])) return fail(dos_invalid_access), nullptr;
    char kind = mode[0];
    bool plus = false, binary = false;
    for (const char* m = mode + 1; *m; ++m) {
        if (*m == '+') plus = true;
        else if (*m == 'b') binary = true;
        else if (*m != 't') return fail(dos_invalid_access), nullptr;
    }
    // The 'b' and 't' letters are left out, as the host makes no difference; text handling is done
    // by the cookie.
    const char* host_mode = kind == 'r' ? (plus ? "r+" : "r") : kind == 'w' ? (plus ? "w+" : "w")
                                                                            : (plus ? "a+" : "a");

    std::string dev = device_name(dos_path);
    if (!dev.empty()) {
        if (kind == 'r' || plus) return fail(dos_access_denied), nullptr;
        int id = device_open(dev);
        if (id < 0) return nullptr;
        // In cooked mode device_write stops at Ctrl-Z and returns a short count, which
        // cookie_flush would take for an error.
        device_set_raw(id, true);
        auto* c = new Cookie;
        c->dev = id;
        c->text = !binary;
        return cookie_stream(c, "w");
    }

    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return nullptr;
    if (kind == 'r' && !exists) return fail(dos_file_not_found), nullptr;
    // This must come before open_regular, whose O_TRUNC would already have emptied the file.
    if ((kind != 'r' || plus) && !check_writable_target(host, exists)) return nullptr;
    int flags = kind == 'r' ? (plus ? O_RDWR : O_RDONLY)
              : kind == 'w' ? ((plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC)
                            // text appends read the last byte (below)
                            : (((plus || !binary) ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND);
    int fd = open_regular(host, flags);
    if (fd < 0) return nullptr;
    // Binary data needs no translation, so an ordinary host stream takes over the descriptor.
    if (binary) {
        FILE* f = ::fdopen(fd, host_mode);
        if (!f) {
            ::close(fd);
            return fail(dos_insufficient_memory), nullptr;
        }
        return f;
    }
    if (kind == 'a') {
        // Text appended after a final Ctrl-Z would be invisible to readers.
        off_t end = ::lseek(fd, 0, SEEK_END);
        char last = 0;
        // For a file of the three bytes A, B, Ctrl-Z, end is 3, the byte at offset 2 matches and
        // the file is cut to 2. One mark is removed, not a run of them.
        if (end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last == 0x1A) {
            if (::ftruncate(fd, end - 1) != 0) {
                fail_errno(errno);
                ::close(fd);
                return nullptr;
            }
        }
    }
    auto* c = new Cookie;
    c->fd = fd;
    c->text = true;
    return cookie_stream(c, host_mode);
}

// ---- directory search -----------------------------------------------------

bool dos_valid_83(std::string_view name) {
    std::string_view base, ext;
    // Wildcards fail here, as do blanks; lower-case letters pass.
    if (!split_83(name, base, ext)) return false;
    for (char c : base)
        if (!name_char(c)) return false;
    for (char c : ext)
        if (!name_char(c)) return false;
    return true;
}

bool dos_wild_match(std::string_view pattern, std::string_view name) {
    // Both become 11 blank-padded positions, as in a DOS directory entry.
    auto expand = [](std::string_view s, bool wild, char out[11]) {
        std::memset(out, ' ', 11);
        // Their dots are not separators, so they are copied as they are. They then match "*.*" but
        // not "A*".
        if (s == "." || s == "..") {
            std::memcpy(out, s.data(), s.size());
            return true;
        }
        size_t dot = s.find('.');
        std::string_view parts[2] = {s.substr(0, dot),
                                     dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1)};
        const size_t width[2] = {8, 3};
        char* dst[2] = {out, out + 8};
        for (int k = 0; k < 2; ++k) {
            for (size_t i = 0; i < parts[k].size() && i < width[k]; ++i) {
                char c = ascii_upper(parts[k][i]);
                if (wild && c == '*') {
                    std::memset(dst[k] + i, '?', width[k] - i);
                    break;
                }
                dst[k][i] = c;
            }
        }
        return true;
    };
    // Host names that do not fit 8.3 cannot be written as a DOS path either, so they are left out.
    if (name != "." && name != ".." && !dos_valid_83(name)) return false;
    if (pattern.empty()) return false;
    char p[11], n[11];
    expand(pattern, true, p);
    expand(name, false, n);
    // A question mark also matches the padding, so "AB?" finds "AB". A pattern without extension
    // has three blanks there: "*" finds README but not README.TXT.
    for (int i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

// Takes a sorted snapshot of the matching entries and delivers the first; dos_findnext goes
// through the rest without reading the directory again, so later changes do not show.
bool dos_findfirst(std::string_view dos_pattern, uint8_t attr, DosFind& f) {
    f = DosFind{};
    // The pattern is the last component as written: "C:\DATA\" or
    // "C:\DATA\.." name none.
    std::string_view last = dos_pattern;
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    size_t cut = last.find_last_of("\\/:");
    if (cut != std::string_view::npos) last.remove_prefix(cut + 1);
    if (last.empty() || last == "." || last == "..") return fail(dos_path_not_found);
    DosPath p;
    if (!parse_path(dos_pattern, p, true)) return false;
    // back() is valid because the check above ruled out a pattern that ends in nothing, "." or
    // "..", so parse_path has pushed at least one component.
    std::string pattern = p.comps.back();
    p.comps.pop_back();
    std::string host;
    bool exists = false;
    if (!host_of(p, host, &exists)) return false;
    struct stat dst{};
    if (!exists || ::stat(host.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return fail(dos_path_not_found);
    f.host_dir = host;
    f.pattern = pattern;
    f.want_attr = attr;

    // Read-only and archive files always show; the others only when asked.
    auto wanted = [attr](uint8_t a) {
        // Keeps the special bits of the entry that the caller did not ask for; one left over hides
        // it. A hidden directory therefore needs both bits in attr.
        return (a & ~(attr & (attr_hidden | attr_system | attr_directory)) &
                (attr_hidden | attr_system | attr_directory)) == 0;
    };
    // A search for the volume label alone lists no files and ends as file not found.
    if (attr != attr_volume) {
        // A drive root has no dot entries, as in DOS.
        if (!p.comps.empty() && (attr & attr_directory)) {
            for (const char* dots : {".", ".."}) {
                if (!dos_wild_match(pattern, dots)) continue;
                DosFindEntry e;
                e.name = dots;
                e.attr = attr_directory;
                struct stat st{};
                if (::stat((host + "/" + dots).c_str(), &st) == 0) pack_time(st.st_mtime, e.date, e.time);
                f.entries.push_back(e);
            }
        }
        // Entries with their exact-upper-case flag: of two host names that
        // differ only in case, the one paths resolve to is listed.
        std::vector<std::pair<DosFindEntry, bool>> found;
        if (DIR* dir = ::opendir(host.c_str())) {
            std::string base = host == "/" ? std::string() : host;
            while (dirent* d = ::readdir(dir)) {
                std::string_view n = d->d_name;
                if (n == "." || n == ".." || !dos_wild_match(pattern, n)) continue;
                std::string h = base + "/" + std::string(n);
                struct stat st{};
                // Links are followed, so a link shows as its target and one without a target is
                // skipped.
                if (::stat(h.c_str(), &st) != 0) continue;
                if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
                DosFindEntry e;
                e.name = upper(n);
                e.attr = attr_of(h, st);
                if (!wanted(e.attr)) continue;
                // The DOS size field has 32 bits, so a 5 GiB file is listed as 4294967295 bytes.
                e.size = S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF));
                pack_time(st.st_mtime, e.date, e.time);
                bool exact = e.name == n;
                found.emplace_back(std::move(e), exact);
            }
            ::closedir(dir);
        }
        // Sorting puts equal upper-case names side by side with the exact one first, which is what
        // the duplicate test below relies on.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            if (a.first.name != b.first.name) return a.first.name < b.first.name;
            return a.second && !b.second;
        });
        for (auto& [e, exact] : found) {
            if (!f.entries.empty() && f.entries.back().name == e.name) continue;
            f.entries.push_back(std::move(e));
        }
    }
    if (f.entries.empty()) return fail(dos_file_not_found);
    f.next = 0;
    return dos_findnext(f);
}

bool dos_findnext(DosFind& f) {
    if (f.next >= f.entries.size()) return fail(dos_no_more_files);
    const DosFindEntry& e = f.entries[f.next++];
    f.name = e.name;
    f.attr = e.attr;
    f.size = e.size;
    f.date = e.date;
    f.time = e.time;
    return true;
}

// ---- file operations ------------------------------------------------------

bool dos_rename(std::string_view from, std::string_view to) {
    DosPath a, b;
    if (!parse_path(from, a) || !parse_path(to, b)) return false;
    if (a.drive != b.drive) return fail(dos_not_same_device);
    // Refuses a drive root and device names on either side.
    if (a.comps.empty() || b.comps.empty() || !device_name(from).empty() || !device_name(to).empty())
        return fail(dos_access_denied);
    std::string ha, hb;
    bool ea = false, eb = false;
    if (!host_of(a, ha, &ea)) return false;
    if (!ea) return fail(dos_file_not_found);
    if (!host_of(b, hb, &eb)) return false;
    // The lookup ignores case, so renaming a file to its own name in other letters is refused too.
    if (eb) return fail(dos_access_denied);
    // The flag makes the kernel refuse a target that appeared after the lookup. Where the flag is
    // not supported, EINVAL or ENOSYS leads to the plain rename below.
    if (::renameat2(AT_FDCWD, ha.c_str(), AT_FDCWD, hb.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return fail(dos_access_denied);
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
    struct stat st{};
    // lstat looks at a link itself, so deleting a link leaves its target alone.
    if (::lstat(host.c_str(), &st) != 0) return fail_errno(errno);
    if (S_ISDIR(st.st_mode)) return fail(dos_access_denied);
    // The host asks for write permission on the directory, not on the file, so the DOS rule for
    // read-only files has to be applied here.
    if (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0) return fail(dos_access_denied);
    if (::unlink(host.c_str()) != 0) return fail_errno(errno);
    return true;
}

// The host path and status of an existing file or directory; false (with
// the DOS error set) when it is not there.
static bool existing_file(std::string_view dos_path, std::string& host, struct stat& st) {
    DosPath p;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return false;
    if (!exists || ::stat(host.c_str(), &st) != 0) return fail(dos_file_not_found);
    return true;
}

bool dos_get_attr(std::string_view dos_path, uint8_t& attr) {
    std::string host;
    struct stat st{};
    if (!existing_file(dos_path, host, st)) return false;
    attr = attr_of(host, st);
    return true;
}

// Applies the read-only bit to the mode and the hidden and system bits to the extended attribute.
// The attribute goes first, since it can no longer be set once the file is read-only. The mode of
// a directory is left alone.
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
            // An attribute that was not there is as good as removed.
            if (rc != 0 && errno == ENODATA) rc = 0;
        }
        // Saved now because the chmod calls below may change errno.
        int err = errno;
        // When the mode is to change anyway, the chmod at the end replaces the lent permission.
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

bool dos_file_size(std::string_view dos_path, long& size) {
    std::string host;
    struct stat st{};
    if (!existing_file(dos_path, host, st)) return false;
    if (!S_ISREG(st.st_mode)) return fail(dos_access_denied);
    size = long(st.st_size);
    return true;
}

long long dos_disk_free(char letter) {
    Drive* d = mapped(letter);
    if (!d) return fail(dos_invalid_drive), -1;
    struct statvfs sv{};
    if (::statvfs(d->root.c_str(), &sv) != 0) return fail_errno(errno), -1;
    // f_bavail counts blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return (long long)sv.f_bavail * (long long)sv.f_frsize;
}

// Makes a new file with a random eight-character name, without extension, and returns its open
// handle; full_name receives the DOS path. Deleting the file is up to the caller.
int dos_create_unique(std::string_view dos_dir, std::string& full_name) {
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_dir, p) || !host_of(p, host, &exists)) return -1;
    struct stat st{};
    if (!exists || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dos_path_not_found), -1;
    static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static unsigned counter = 0;
    std::string base = host == "/" ? std::string() : host;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char rnd[8];
        // The call does not wait when random data is not ready. The seed is then mixed from time,
        // process id and a counter, which changes it between calls within one second.
        if (::getrandom(rnd, sizeof rnd, GRND_NONBLOCK) != ssize_t(sizeof rnd)) {
            unsigned long long v = ((unsigned long long)::time(nullptr) * 2654435761u) ^
                                   ((unsigned long long)::getpid() << 16) ^ (++counter * 40503u);
            for (unsigned char& b : rnd) { b = (unsigned char)v; v = v * 6364136223846793005ull + 1; }
        }
        std::string name;
        // A byte of 200 gives 200 % 36 = 20, the letter K.
        for (unsigned char b : rnd) name += kChars[b % 36];
        std::string found;
        if (find_entry(host, name, found)) continue;     // also a lower-case twin
        // O_EXCL makes the kernel refuse a name taken since the lookup; that only costs another
        // attempt.
        int fd = ::open((base + "/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            fail_errno(errno);
            return -1;
        }
        int h = add_file_handle(fd);
        // The descriptor was already closed by add_file_handle, so only the file is left to
        // remove.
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

bool dos_lock(int handle, long offset, long length) {
    Handle* h = handle_of(handle);
    if (!h) return fail(dos_invalid_handle);
    if (h->kind != Kind::file) return fail(dos_invalid_function);
    if (offset < 0 || length <= 0) return fail(dos_invalid_parameter);
    // The kernel does not refuse a range its owner already holds, so an overlap within one handle
    // has to be found in our own list.
    for (const auto& [o, l] : h->locks)
        if (ranges_overlap(o, l, offset, length)) return fail(dos_lock_violation);
    if (set_lock(h->fd, F_WRLCK, offset, length) != 0) {
        // A handle opened for reading can only hold a read lock; it still
        // keeps writers' locks out.
        if (errno != EBADF || set_lock(h->fd, F_RDLCK, offset, length) != 0) {
            // Both values mean that somebody else holds a conflicting lock.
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
    // Only a range locked with exactly these values can be released. After locking 0 for 100,
    // unlocking 0 for 50 is a lock violation.
    auto it = std::find(h->locks.begin(), h->locks.end(), std::make_pair(offset, length));
    if (it == h->locks.end()) return fail(dos_lock_violation);
    // The list entry goes only after the kernel has released the range, so a failed unlock can be
    // tried again.
    if (set_lock(h->fd, F_UNLCK, offset, length) != 0) return fail_errno(errno);
    h->locks.erase(it);
    return true;
}

// A setting made with dosfs_set_remote wins over the file system type. False is also the answer
// for an unmapped drive or a failed statfs.
bool dos_drive_is_remote(char letter) {
    Drive* d = mapped(letter);
    if (!d) return fail(dos_invalid_drive);
    if (d->remote >= 0) return d->remote == 1;
    struct statfs sf{};
    if (::statfs(d->root.c_str(), &sf) != 0) return false;
    // The type may be a signed number, so it is made unsigned to compare with constants above
    // 0x7FFFFFFF.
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
    // Uses drive_of, so the setting can be made before the drive is mapped.
    if (Drive* d = drive_of(letter)) d->remote = remote ? 1 : 0;
}

// ---- atomic replacement ----------------------------------------------------

bool dos_write_file_atomic(std::string_view dos_path, const void* data, size_t n) {
    // Writes the data to a temporary file and renames it over the target, so a reader sees either
    // the old contents or the new, not a mixture. On failure the old file is left as it was.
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
    // The temporary file is in the same directory because rename cannot cross file systems. For
    // /srv/DATA.TXT it is /srv/.DATA.TXT.XXXXXX, whose leading dot keeps it out of DOS searches.
    // mkostemp fills in the X characters in place.
    std::string tmpl = host.substr(0, slash + 1) + "." + host.substr(slash + 1) + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return fail_errno(errno);

    int err = 0;
    // mkostemp creates the file with mode 0600, so the old mode, or the usual one for a new file,
    // is set explicitly.
    mode_t mode = had_old ? (old.st_mode & 07777) : (0666 & ~current_umask());
    if (::fchmod(fd, mode) != 0) err = errno;
    if (had_old) {
        char v[16];
        ssize_t len = ::getxattr(host.c_str(), kAttrXattr, v, sizeof v);
        if (len > 0) ::fsetxattr(fd, kAttrXattr, v, size_t(len), 0);
    }
    if (!err && !write_all(fd, static_cast<const char*>(data), n)) err = errno;
    // The contents have to reach the disk before the rename, or a crash could leave the new name
    // on an incomplete file.
    if (!err && ::fsync(fd) != 0) err = errno;
    // Closing happens in every case, but an earlier error is kept as the reason.
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmpl.c_str(), host.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.c_str());
        return fail_errno(err);
    }
    // Syncing the directory makes the rename itself last through a crash. The new file is already
    // in place, so a failure here is ignored.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace plat
