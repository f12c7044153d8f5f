/*
 * Reads files into memory under a size cap and turns a failure into a WholeFile code with a
 * one-line message. A DOS path is first mapped by host_of_dos; open_checked then opens the host
 * file and checks type and size on the open descriptor, and read_as takes in the bytes. The
 * start-up helpers build on these and end the program through exit_unusable_file when the file is
 * of the wrong kind or too large.
 */
#include "platform/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/devices.h"
#include "platform/display.h"
#include "platform/dosfs.h"
#include "platform/process.h"

namespace plat {

namespace {

// Picks the largest unit that divides n exactly, so the text is never rounded: 1048576 gives "1
// MiB", 2048 gives "2 KiB", 1536 gives "1536 bytes".
std::string size_text(size_t n) {
    if (n % (size_t(1) << 20) == 0) return std::to_string(n >> 20) + " MiB";
    if (n % (size_t(1) << 10) == 0) return std::to_string(n >> 10) + " KiB";
    return std::to_string(n) + " bytes";
}

// Sets the message and hands the code back, so that a caller can fail in one return statement.
WholeFile refuse(WholeFile why, const std::string& name, const std::string& text,
                 std::string& error) {
    error = name + ": " + text;
    return why;
}

// Opens `path` for reading when it is a regular file of at most `limit`
// bytes; -1 otherwise, with the reason.
int open_checked(const std::string& path, size_t limit, WholeFile& why, std::string& error) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Saved first, because building the message may change errno.
        const int err = errno;
        why = refuse(err == ENOENT || err == ENOTDIR ? WholeFile::missing : WholeFile::unreadable,
                     path, std::strerror(err), error);
        return -1;
    }
    // Zeroed, so that after a failed fstat the directory test below reads a defined mode and the
    // text is "not a regular file".
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        why = refuse(WholeFile::not_regular, path,
                     dir ? "a directory, not a file" : "not a regular file", error);
        return -1;
    }
    if (st.st_size < 0 || size_t(st.st_size) > limit) {
        ::close(fd);
        why = refuse(WholeFile::too_large, path, "larger than " + size_text(limit), error);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    why = WholeFile::ok;
    return fd;
}

WholeFile read_as(const std::string& path, size_t limit, std::string& out, std::string& error) {
    out.clear();
    WholeFile why;
    const int fd = open_checked(path, limit, why, error);
    if (fd < 0) return why;
    struct stat st{};
    ::fstat(fd, &st);
    out.resize(size_t(st.st_size));
    size_t have = 0;
    for (;;) {
        // The buffer may reach one byte past the limit, which is how an oversize file shows
        // itself. With limit 10 and 10 bytes read there is room for 11: a read of 0 means the file
        // fits, while one more byte makes have 11 and ends the loop. It also gives a file of
        // reported size 0 a buffer to read into.
        if (have == out.size()) {
            // The file may have grown since fstat: read on, but never past the limit.
            if (have > limit) break;
            out.resize(have + 1 + (limit - have < 4096 ? limit - have : 4096));
        }
        const ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        // A signal came before any data did; the read is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            out.clear();
            return refuse(WholeFile::unreadable, path, std::strerror(err), error);
        }
        if (n == 0) break;
        have += size_t(n);
    }
    ::close(fd);
    if (have > limit) {
        out.clear();
        return refuse(WholeFile::too_large, path, "larger than " + size_text(limit), error);
    }
    // Drops the spare room added for the last read.
    out.resize(have);
    return WholeFile::ok;
}

WholeFile host_of_dos(std::string_view dos_path, std::string& host, std::string& error) {
    const std::string name(dos_path);
    if (!device_name(dos_path).empty())
        return refuse(WholeFile::not_regular, name, "a device, not a file", error);
    if (!dos_to_host(dos_path, host)) return refuse(WholeFile::missing, name, "not found", error);
    return WholeFile::ok;
}

}  // namespace

WholeFile read_whole_file(const std::string& path, size_t limit, std::string& out,
                          std::string& error) {
    return read_as(path, limit, out, error);
}

WholeFile dos_read_whole_file(std::string_view dos_path, size_t limit, bool text,
                              std::string& out, std::string& error) {
    // Cleared here as well, since a path that fails to map returns before read_as does it.
    out.clear();
    std::string host;
    if (const WholeFile r = host_of_dos(dos_path, host, error); r != WholeFile::ok) return r;
    const WholeFile r = read_as(host, limit, out, error);
    if (r != WholeFile::ok || !text) return r;
    // As a text stream reads it: CR LF is LF (a lone CR stays), Ctrl-Z ends it.
    std::string t;
    t.reserve(out.size());
    // The bytes A CR LF B Ctrl-Z C become A LF B: the CR is skipped because LF follows, and the
    // Ctrl-Z and all after it are left out.
    for (size_t i = 0; i < out.size() && out[i] != 0x1A; ++i) {
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
        t += out[i];
    }
    out.swap(t);
    return WholeFile::ok;
}

bool dos_unusable_file(std::string_view dos_path, size_t limit, std::string& error) {
    std::string host;
    if (host_of_dos(dos_path, host, error) != WholeFile::ok) return false;
    WholeFile why;
    const int fd = open_checked(host, limit, why, error);
    if (fd >= 0) ::close(fd);
    // Missing and unreadable files count as false here, though error may then hold a message.
    return why == WholeFile::not_regular || why == WholeFile::too_large;
}

bool dos_read_whole_or_exit(std::string_view dos_path, size_t limit, bool text, std::string& out) {
    std::string error;
    switch (dos_read_whole_file(dos_path, limit, text, out, error)) {
    case WholeFile::ok: return true;
    case WholeFile::missing:
    case WholeFile::unreadable: return false;
    case WholeFile::not_regular:
    case WholeFile::too_large: break;
    }
    // Does not return, so no value is needed after it.
    exit_unusable_file(error);
}

void dos_require_usable_file(std::string_view dos_path, size_t limit) {
    std::string error;
    if (dos_unusable_file(dos_path, limit, error)) exit_unusable_file(error);
}

void exit_unusable_file(const std::string& message) {
    // Must come before the message, so that the text is not written while the display is still
    // running.
    display_stop();
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
    dos_exit(1);
}

}  // namespace plat
