/*
 * Turns mapping texts such as "file:..." or "pipe:..." into open outputs that programs write to
 * under DOS device names. Mappings are parsed once and kept by upper-case device name; opening
 * looks one up, opens the file, node or child process behind it and records it in a fixed table
 * whose index is the handle. Writes go through that slot and hand errors to the critical-error
 * handler, which may ask for a retry. Closing frees the slot and, for a pipe, waits for the
 * child's verdict. Failures set the DOS last error.
 */
#include "platform/devices.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/critical.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/process.h"

extern char** environ;

namespace plat {

namespace {

enum class Kind { invalid, file, pipe, node, console, null };

struct Mapping {
    Kind kind = Kind::invalid;
    std::string arg;
    std::vector<std::string> argv;   // pipe: the program and its arguments
};

// One open handle. fd stays -1 for console and null, and pid is set only for a pipe, so closing
// can tell from these two what there is to release.
struct Slot {
    bool used = false;
    std::string name;
    Kind kind = Kind::invalid;
    int fd = -1;
    pid_t pid = -1;
    bool raw = false;        // DOS opens character devices cooked
};

constexpr int kMaxOpen = 32;
std::map<std::string, Mapping> g_maps;
std::array<Slot, kMaxOpen> g_slots;

constexpr const char* kDevices[] = {"CON", "PRN", "LPT1", "LPT2", "LPT3", "AUX", "COM1", "COM2", "NUL"};

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Resets m first, so text refused before a kind is chosen leaves Kind::invalid, which device_open
// reports as not ready. On failure, error quotes the trimmed text and the reason.
bool parse_mapping(std::string_view text, Mapping& m, std::string& error) {
    text = trim(text);
    m = Mapping{};
    auto bad = [&](const std::string& why) {
        error = "device mapping \"" + std::string(text) + "\": " + why;
        return false;
    };
    if (text.size() == 7 && ascii_istarts_with(text, "console")) {
        m.kind = Kind::console;
        return true;
    }
    if (text.size() == 4 && ascii_istarts_with(text, "null")) {
        m.kind = Kind::null;
        return true;
    }
    if (ascii_istarts_with(text, "cups:")) {
        std::vector<std::string> words = split_command_line(text.substr(5));
        if (words.empty()) return bad("cups: needs a queue name");
        if (!cups_queue_name_valid(words[0]))
            return bad("\"" + words[0] + "\" is not a CUPS queue name (letters, digits, '_', '-' and "
                       "'.', starting with a letter, a digit or '_', at most 127)");
        bool convert = false;
        if (words.size() == 2 && ascii_upper(words[1]) == "CONVERT") convert = true;
        else if (words.size() > 1) return bad("after the queue name only \"convert\" may follow");
        m.kind = Kind::pipe;
        // Built as separate words and started without a shell, so the queue name reaches lp as one
        // argument. Without "convert", lp is told to pass the bytes on unfiltered.
        m.argv = {"lp", "-s", "-d", words[0]};
        if (!convert) {
            m.argv.push_back("-o");
            m.argv.push_back("raw");
        }
        return true;
    }
    struct Prefix { const char* word; Kind kind; };
    // Each of these prefixes is five characters long, which the substr(5) below relies on; a
    // longer or shorter one would need its own length.
    for (Prefix p : {Prefix{"file:", Kind::file}, Prefix{"pipe:", Kind::pipe}, Prefix{"node:", Kind::node}}) {
        if (!ascii_istarts_with(text, p.word)) continue;
        std::string_view arg = trim(text.substr(5));
        if (arg.empty()) return bad(std::string(p.word) + " needs a path or command after it");
        for (char c : arg)
            if (static_cast<unsigned char>(c) < 0x20) return bad("control character in it");
        if (p.kind == Kind::node && arg[0] != '/') return bad("node: needs an absolute host path");
        m.kind = p.kind;
        m.arg = std::string(arg);
        if (p.kind == Kind::pipe) {
            m.argv = split_command_line(arg);
            if (m.argv.empty()) return bad("pipe: needs a command");
        }
        return true;
    }
    return bad("expected file:<path>, pipe:<command>, cups:<queue>, node:<device>, console or null");
}

// Gives nullptr for an id out of range or not open. The pointer refers into the fixed table, so
// after anything that may close the handle it must be fetched again.
Slot* slot_of(int id) {
    if (id < 0 || id >= kMaxOpen || !g_slots[size_t(id)].used) return nullptr;
    return &g_slots[size_t(id)];
}

unsigned attribute_word(const std::string& name) {
    if (name == "CON") return 0x8013;
    if (name == "NUL") return 0x8004;
    if (name == "PRN" || name.rfind("LPT", 0) == 0) return 0xA0C0;
    return 0x8000;
}

// write() that turns a closed pipe into EPIPE without the signal killing us
// and without touching the process's SIGPIPE disposition.
ssize_t write_no_sigpipe(int fd, const void* buf, size_t n) {
    sigset_t pipe_set, old, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
    sigpending(&pending);
    // A SIGPIPE already pending before the write belongs to someone else and must not be consumed
    // below.
    bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t w = ::write(fd, buf, n);
    int err = errno;
    // The kernel raises the signal even with a short count when the reader
    // goes away part-way.
    if (!was_pending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        struct timespec zero{0, 0};
        // Takes our own signal off the queue without waiting; otherwise restoring the mask would
        // deliver it.
        sigtimedwait(&pipe_set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The signal calls may change errno, and the caller needs the one from write.
    errno = err;
    return w;
}

// Starts the command with its standard input on a new pipe and returns the write end, or -1 with
// the last error set. The words are taken by value because posix_spawnp wants writable strings,
// and argv points into them.
int start_pipe(std::vector<std::string> words, pid_t& pid) {
    if (words.empty()) {
        dos_set_last_error(dos_not_ready);
        return -1;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps the write end out of the child. If the child held a copy, it would never
    // see end of input and device_close would wait forever. The dup2 copies made below do not
    // inherit the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        dos_set_last_error(dos_error_from_errno(errno));
        return -1;
    }
    int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
    if (devnull >= 0) {
        // Its output would draw over the screen.
        posix_spawn_file_actions_adddup2(&fa, devnull, 1);
        posix_spawn_file_actions_adddup2(&fa, devnull, 2);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, dfl;
    sigemptyset(&none);
    sigemptyset(&dfl);
    sigaddset(&dfl, SIGPIPE);
    // A blocked or ignored SIGPIPE would be inherited through exec, so the child gets an empty
    // mask and the default action.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &dfl);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int rc = ::posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[0]);
    if (devnull >= 0) ::close(devnull);
    if (rc != 0) {
        ::close(fds[1]);
        // posix_spawnp returns the error number itself rather than setting errno.
        dos_set_last_error(rc == ENOENT ? dos_file_not_found : dos_error_from_errno(rc));
        return -1;
    }
    // With the read end closed here, a child that has exited shows up as EPIPE on a later write.
    return fds[1];
}

// Opens a node or file without hanging on a device that waits for carrier.
int open_output(const std::string& host, int flags) {
    // O_NONBLOCK is for the open alone and is cleared afterwards, so writes wait as usual.
    // O_APPEND puts output after what a file already holds.
    int fd = ::open(host.c_str(), flags | O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        dos_set_last_error(dos_error_from_errno(errno));
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

bool cups_queue_name_valid(std::string_view name) {
    if (name.empty() || name.size() > 127) return false;
    const auto word_char = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    // Never an option of lp, nor anything a program could read as a path.
    if (!word_char(name[0])) return false;
    for (char c : name)
        if (!word_char(c) && c != '-' && c != '.') return false;
    return true;
}

// Reduces a DOS name to a known device name in upper case, or to an empty string. "C:\OUT\lpt1: "
// loses its blank, then its colon, then the directory, and gives "LPT1". The final colon must go
// before the cut, which would otherwise remove the whole name. "LPT1.TXT" is too long to match.
std::string device_name(std::string_view name) {
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    if (name.size() < 3 || name.size() > 4) return {};
    const std::string up = ascii_upper(name);
    for (const char* d : kDevices)
        if (up == d) return up;
    return {};
}

// Ignores names that are not devices and replaces an earlier mapping. Handles already open keep
// the output they were opened with.
void devices_map(const std::string& device, const std::string& mapping) {
    std::string name = device_name(device);
    if (name.empty()) return;
    Mapping m;
    std::string error;
    parse_mapping(mapping, m, error);    // an invalid one leaves the device not ready
    g_maps[name] = m;
}

void devices_unmap_all() { g_maps.clear(); }

bool device_mapping_valid(const std::string& mapping, std::string& error) {
    Mapping m;
    return parse_mapping(mapping, m, error);
}

int device_open(std::string_view device) {
    std::string name = device_name(device);
    if (name.empty()) {
        dos_set_last_error(dos_file_not_found);
        return -1;
    }
    Mapping m;
    auto it = g_maps.find(name);
    // The alias is tried only when the name has no entry at all. An invalid mapping for PRN still
    // counts as an entry, so PRN is then not ready even if LPT1 is mapped.
    if (it == g_maps.end()) {
        // PRN is LPT1 and AUX is COM1 unless each has a mapping of its own.
        const char* alias = name == "PRN" ? "LPT1" : name == "LPT1" ? "PRN"
                          : name == "AUX" ? "COM1" : name == "COM1" ? "AUX" : nullptr;
        if (alias) it = g_maps.find(alias);
    }
    if (it != g_maps.end()) m = it->second;
    else if (name == "CON") m.kind = Kind::console;
    else if (name == "NUL") m.kind = Kind::null;
    if (m.kind == Kind::invalid) {
        dos_set_last_error(dos_not_ready);
        return -1;
    }
    int id = -1;
    for (int i = 0; i < kMaxOpen; ++i)
        if (!g_slots[size_t(i)].used) { id = i; break; }
    if (id < 0) {
        dos_set_last_error(dos_too_many_open_files);
        return -1;
    }
    // Filled locally and stored only after the open succeeds, so an early return leaves the table
    // entry free.
    Slot s;
    s.used = true;
    s.name = name;
    s.kind = m.kind;
    switch (m.kind) {
    case Kind::file: {
        std::string host = m.arg;
        // A path that does not begin with '/' is a DOS path, such as C:\OUT\PRN.TXT, translated at
        // each open.
        if (host[0] != '/' && !dos_to_host(m.arg, host)) return -1;
        s.fd = open_output(host, O_CREAT);
        if (s.fd < 0) return -1;
        break;
    }
    case Kind::node:
        // No O_CREAT here: a missing device node must fail, not become an ordinary file.
        s.fd = open_output(m.arg, 0);
        if (s.fd < 0) return -1;
        break;
    case Kind::pipe:
        s.fd = start_pipe(m.argv, s.pid);
        if (s.fd < 0) return -1;
        break;
    default:
        break;
    }
    g_slots[size_t(id)] = std::move(s);
    return id;
}

long device_write(int id, const void* buf, size_t n) {
    Slot* s = slot_of(id);
    if (!s) {
        dos_set_last_error(dos_invalid_handle);
        return -1;
    }
    const char* p = static_cast<const char*>(buf);
    size_t len = n;
    // In cooked mode Ctrl-Z ends the data and is not sent itself. Five bytes with 0x1A in third
    // place send two and return 2, so a caller may see a short count without an error.
    if (!s->raw) {
        if (const void* z = std::memchr(p, 0x1A, n)) len = size_t(static_cast<const char*>(z) - p);
    }
    if (s->kind == Kind::null) return long(len);
    if (s->kind == Kind::console) {
        tty_write(std::string_view(p, len));
        return long(len);
    }
    // A file takes a write whole or not at all: its end before the write is
    // where a failed write is cut back to.
    const off_t before = s->kind == Kind::file ? ::lseek(s->fd, 0, SEEK_END) : off_t(-1);
    size_t off = 0;
    // Short writes continue from off, and so does a retry, so bytes already accepted are not sent
    // twice.
    while (off < len) {
        ssize_t w = write_no_sigpipe(s->fd, p + off, len - off);
        if (w > 0) {
            off += size_t(w);
            continue;
        }
        // A write that returns 0 sets no errno, so it is treated as an I/O error.
        int err = w == 0 ? EIO : errno;
        if (err == EINTR) continue;
        CriticalError ce;
        // A full disk under a file mapping is a write fault, not paper out.
        ce.code = (s->kind == Kind::file && (err == ENOSPC || err == EDQUOT))
                      ? 10 : critical_code_from_errno(err);
        ce.device = s->name;
        ce.attribute = attribute_word(s->name);
        ce.extended = dos_error_from_errno(err);
        if (critical_raise(ce) == CriticalAnswer::retry) {
            s = slot_of(id);                 // the handler may have closed it
            if (!s) {
                dos_set_last_error(dos_invalid_handle);
                return -1;
            }
            continue;
        }
        // If a file of 100 bytes took 40 of 60 before failing, it is cut back to 100. Pipes and
        // nodes cannot take bytes back; before is -1 for them.
        if (before >= 0 && off > 0 && ::ftruncate(s->fd, before) != 0) {
            // Nothing more can be done: the error is reported either way.
        }
        // Set after the handler has run, since its own device calls may have changed the last
        // error.
        dos_set_last_error(ce.extended);
        return -1;
    }
    return long(len);
}

bool device_close(int id) {
    Slot* s = slot_of(id);
    if (!s) {
        dos_set_last_error(dos_invalid_handle);
        return false;
    }
    // The slot is emptied before anything can fail, so the handle is gone even when false is
    // returned.
    Slot old = std::move(*s);
    *s = Slot{};
    bool ok = true;
    if (old.fd >= 0 && ::close(old.fd) != 0 && errno != EINTR) {
        dos_set_last_error(dos_error_from_errno(errno));
        ok = false;
    }
    if (old.pid > 0) {
        int status = 0;
        pid_t r;
        // Closing the pipe above gives the child its end of input; only then can this wait finish.
        // It blocks until the command exits.
        do r = ::waitpid(old.pid, &status, 0);
        while (r < 0 && errno == EINTR);
        // The print command failing means the output went nowhere.
        if (r == old.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            dos_set_last_error(dos_write_fault);
            ok = false;
        }
    }
    return ok;
}

// Applies to this open handle only; the next open starts cooked again.
bool device_set_raw(int id, bool raw) {
    Slot* s = slot_of(id);
    if (!s) {
        dos_set_last_error(dos_invalid_handle);
        return false;
    }
    s->raw = raw;
    return true;
}

bool device_is_raw(int id) {
    Slot* s = slot_of(id);
    return s && s->raw;
}

}  // namespace plat
