// Streams with DOS paths: binary streams are the host file; text streams
// translate CR LF and stop at Ctrl-Z through a cookie stream.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/devices.h"
#include "platform/dos_error.h"
#include "platform/dosfs_internal.h"

namespace plat {

using namespace dosfs_detail;

namespace {

// A stream over a host fd or a device, in text mode (CR LF translation and
// Ctrl-Z) or not. The FILE above it is unbuffered, so the buffers here are
// the only ones and positions stay exact.
struct Cookie {
    // dos_fopen sets exactly one of fd and dev; the other stays -1 and so tells the functions
    // below which kind they serve.
    int fd = -1;
    int dev = -1;
    bool text = false;
    char rbuf[4096];
    // The bytes from rpos up to rlen have been read from the host but not yet handed on.
    size_t rpos = 0, rlen = 0;
    bool pending_cr = false;     // a CR read at the end of rbuf, not yet decided
    bool at_ctrl_z = false;
    // Holds bytes after translation, so its size is what the file will grow or move by.
    std::string wbuf;
};

bool cookie_flush(Cookie* c) {
    if (c->wbuf.empty()) return true;
    bool ok;
    if (c->dev >= 0) {
        long n = device_write(c->dev, c->wbuf.data(), c->wbuf.size());
        // A short write to a device counts as a failure.
        ok = n == long(c->wbuf.size());
        if (!ok) errno = EIO;
    } else {
        ok = write_all(c->fd, c->wbuf.data(), c->wbuf.size());
        if (!ok) dos_set_last_error(dos_error_from_errno(errno));
    }
    // Emptied after a failure too, so the same bytes are not sent again by a later flush or by
    // cookie_close.
    c->wbuf.clear();
    return ok;
}

// Position in the file of the next byte the reader would see.
off_t cookie_pos(Cookie* c) {
    off_t pos = ::lseek(c->fd, 0, SEEK_CUR);
    if (pos < 0) return pos;
    // With the host at 4096 and 100 of 4096 buffered bytes taken, the reader is at 100. A pending
    // CR has left rbuf without being delivered, so it counts one back; unsent output counts
    // forward.
    return pos - off_t(c->rlen - c->rpos) - (c->pending_cr ? 1 : 0) + off_t(c->wbuf.size());
}

// Drops what was read ahead, putting the file position where the reader is.
bool cookie_drop_read(Cookie* c) {
    if (c->rlen == c->rpos && !c->pending_cr) {
        c->rpos = c->rlen = 0;
        c->at_ctrl_z = false;
        return true;
    }
    // Must be worked out before the counters are cleared. After a Ctrl-Z it is the offset of the
    // Ctrl-Z itself, because cookie_read does not step over it.
    off_t pos = cookie_pos(c);
    c->rpos = c->rlen = 0;
    c->pending_cr = false;
    c->at_ctrl_z = false;
    return pos >= 0 && ::lseek(c->fd, pos, SEEK_SET) >= 0;
}

ssize_t cookie_read(void* cv, char* buf, size_t size) {
    auto* c = static_cast<Cookie*>(cv);
    // Devices are opened for writing only, so a read reports end of file.
    if (c->dev >= 0) return 0;
    // Output still held here must reach the file first, or the read would start too early.
    if (!cookie_flush(c)) return -1;
    size_t out = 0;
    while (out < size && !c->at_ctrl_z) {
        if (c->rpos == c->rlen) {
            ssize_t n = ::read(c->fd, c->rbuf, sizeof c->rbuf);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Bytes already translated are returned rather than lost to the error.
                if (out) break;
                dos_set_last_error(dos_error_from_errno(errno));
                return -1;
            }
            c->rpos = 0;
            c->rlen = size_t(n);
            if (n == 0) {
                // No LF can follow at the end of the file, so the CR is delivered as it is. The
                // loop condition guarantees room for it.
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
        // The byte after a CR decides: CR LF gives one LF, anything else gives the CR and leaves
        // ch in rbuf for the next round. The flag outlives refills and calls, so a pair split
        // between two reads is still joined.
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
        if (ch == 0x1A) {
            // Further reads give nothing until a seek or a write clears the flag.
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

ssize_t cookie_write(void* cv, const char* buf, size_t size) {
    auto* c = static_cast<Cookie*>(cv);
    // After reading ahead the host position is past the reader, and output would land too far on.
    if (c->fd >= 0 && !cookie_drop_read(c)) return -1;
    for (size_t k = 0; k < size; ++k) {
        // "a\nb" is held as four bytes. An LF that already follows a CR gets another one.
        if (c->text && buf[k] == '\n') c->wbuf += '\r';
        c->wbuf += buf[k];
    }
    // Smaller output waits for a read, a seek or the close, and a write error may show up only
    // then.
    if (c->wbuf.size() >= 4096 && !cookie_flush(c)) return -1;
    // The count is of the caller's bytes; the added CRs must not show in it.
    return ssize_t(size);
}

int cookie_seek(void* cv, off64_t* pos, int whence) {
    auto* c = static_cast<Cookie*>(cv);
    if (c->dev >= 0) {
        // A device has no position: a seek only sends what is held and reports 0.
        if (!cookie_flush(c)) return -1;
        *pos = 0;
        return 0;
    }
    off_t target;
    if (whence == SEEK_CUR) {
        off_t here = cookie_pos(c);
        if (here < 0) return -1;
        if (*pos == 0) {                 // ftell: no need to disturb anything
            *pos = here;
            return 0;
        }
        // Offsets are counted in host file bytes, so a CR LF pair is two although the reader sees
        // one character.
        target = here + *pos;
    } else if (whence == SEEK_END) {
        // The end must include what was written but not yet sent.
        if (!cookie_flush(c)) return -1;
        off_t end = ::lseek(c->fd, 0, SEEK_END);
        if (end < 0) return -1;
        target = end + *pos;
    } else {
        target = *pos;
    }
    // Has to come before the lseek below, or held output would be written at the new position.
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
    // A failed flush does not stop the close; the descriptor and the Cookie are released in either
    // case and the failure is returned.
    bool ok = cookie_flush(c);
    if (c->dev >= 0) {
        // device_close stands first so that && cannot skip it after a failed flush.
        ok = device_close(c->dev) && ok;
    } else if (::close(c->fd) != 0) {
        dos_set_last_error(dos_error_from_errno(errno));
        ok = false;
    }
    delete c;
    return ok ? 0 : -1;
}

FILE* cookie_stream(Cookie* c, const char* mode) {
    cookie_io_functions_t io{cookie_read, cookie_write, cookie_seek, cookie_close};
    FILE* f = ::fopencookie(c, mode, io);
    // Without a FILE nothing will call cookie_close, so the fd or device and the Cookie are
    // released here. In either case the caller has given them up.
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

}  // namespace

// ---- streams --------------------------------------------------------------

FILE* dos_fopen(std::string_view dos_path, const char* mode) {
    if (!mode || !std::strchr("rwa", mode[0])) return fail(dos_invalid_access), nullptr;
    char kind = mode[0];
    bool plus = false, binary = false;
    // The letters may come in any order, so "rb+" and "r+b" are the same; text is the default when
    // there is no 'b'.
    for (const char* m = mode + 1; *m; ++m) {
        if (*m == '+') plus = true;
        else if (*m == 'b') binary = true;
        else if (*m != 't') return fail(dos_invalid_access), nullptr;
    }
    const char* host_mode = kind == 'r' ? (plus ? "r+" : "r") : kind == 'w' ? (plus ? "w+" : "w")
                                                                            : (plus ? "a+" : "a");

    std::string dev = device_name(dos_path);
    if (!dev.empty()) {
        // Devices can only be written; "w" and "a" are treated alike.
        if (kind == 'r' || plus) return fail(dos_access_denied), nullptr;
        int id = device_open(dev);
        if (id < 0) return nullptr;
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
    // Must come before the open, because O_TRUNC empties the file at once.
    if ((kind != 'r' || plus) && !check_writable_target(host, exists)) return nullptr;
    int flags = kind == 'r' ? (plus ? O_RDWR : O_RDONLY)
              : kind == 'w' ? ((plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC)
                            // text appends read the last byte (below)
                            : (((plus || !binary) ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND);
    int fd = open_regular(host, flags);
    if (fd < 0) return nullptr;
    // Binary needs no translation, so an ordinary host stream with its own buffer does.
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
        // A file of three bytes ending in Ctrl-Z is cut to two. Only one such byte is removed, and
        // an empty file is left alone.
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
    // The stream owns fd and c from here; cookie_stream also releases them when it fails.
    return cookie_stream(c, host_mode);
}

}  // namespace plat
