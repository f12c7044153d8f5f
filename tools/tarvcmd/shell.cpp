// The command line: redirections and pipes, then one DOS command or program.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/ascii.h"
#include "platform/devices.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/process.h"
#include "tools/tarvcmd/internal.h"

namespace tarvcmd {

namespace {

// TYPE stops at this byte, and appending with ">>" writes over it when it is the last one in the
// file.
constexpr char kCtrlZ = 0x1A;

bool blank(char c) { return c == ' ' || c == '\t'; }
// Shared by tokens, do_echo and run_command, so that all three agree on what separates a command
// from its arguments.
bool delimiter(char c) { return blank(c) || c == ',' || c == ';' || c == '='; }

// Line ends are taken off the back only. The result is a view into the caller's text and lives no
// longer than that.
std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (blank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Set by ECHO ON and ECHO OFF and kept for the whole process, across command lines.
bool echo_on = true;

// ---- spools: a pipe's bytes between two commands, and a program's ----------
// standard input or output. Memory files leave nothing on any file system.

struct Spool {
    // Writing and reading move the same file offset, so a filled spool must be rewound before it
    // is read.
    int fd = -1;
    // Close-on-exec keeps this descriptor out of started programs. The copy that Redirect makes
    // with dup2 does not carry the flag, so a program still gets it as fd 0 or 1.
    Spool() { fd = ::memfd_create("tarvcmd", MFD_CLOEXEC); }
    ~Spool() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    // The system may take fewer bytes than offered, so this goes on until all n are written or a
    // write fails.
    bool write(const char* p, size_t n) {
        while (n > 0) {
            ssize_t w = ::write(fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w;
            n -= size_t(w);
        }
        return true;
    }
    bool rewind() { return ::lseek(fd, 0, SEEK_SET) == 0; }
    // A read error is reported as 0, which the reading loops take as the end of the input.
    long read(char* buf, size_t n) {
        for (;;) {
            ssize_t r = ::read(fd, buf, n);
            if (r < 0 && errno == EINTR) continue;
            return r < 0 ? 0 : long(r);
        }
    }
};

// ---- redirection ------------------------------------------------------------

struct Stage {
    // The text of one pipe stage with each redirection replaced by a blank.
    std::string command;
    // Unset leaves the stream the stage was given. When a stage names two files for the same
    // direction, the last one wins.
    std::optional<std::string> in_file, out_file;
    bool append = false;
};

// Splits at '|' and takes out "<name", ">name", ">>name". Inside double
// quotes these characters are text. False with DOS's message.
bool parse_stages(std::string_view line, std::vector<Stage>& stages, std::string& error) {
    // There is one stage from the start, so stages.back() is valid and an empty line gives one
    // empty command.
    stages.assign(1, Stage{});
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        Stage& st = stages.back();
        // The quote itself stays in the command text; only its effect on '|', '<' and '>' is
        // handled here.
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '|' && c != '<' && c != '>')) {
            st.command += c;
            continue;
        }
        if (c == '|') {
            stages.emplace_back();
            continue;
        }
        bool append = false;
        if (c == '>' && i + 1 < line.size() && line[i + 1] == '>') {
            append = true;
            ++i;
        }
        size_t j = i + 1;
        while (j < line.size() && blank(line[j])) ++j;
        size_t k = j;
        while (k < line.size() && !blank(line[k]) && !std::strchr("<>|", line[k])) ++k;
        // No name follows, as in "TYPE A>" or "TYPE A> |MORE".
        if (k == j) {
            error = "Syntax error";
            return false;
        }
        std::string name(line.substr(j, k - j));
        if (c == '<') {
            st.in_file = name;
        } else {
            st.out_file = name;
            st.append = append;
        }
        st.command += ' ';
        // k is the first character after the name and the loop adds one, so that character is
        // looked at next. In "A>B|C" the name is at 2, k is 3, i becomes 2, and the next round
        // sees the '|'.
        i = k - 1;
    }
    // An empty stage is an error only in a pipe: "TYPE A |" fails, while an empty line passes and
    // does nothing.
    for (const Stage& st : stages)
        if (trim(st.command).empty() && stages.size() > 1) {
            error = "Syntax error";
            return false;
        }
    return true;
}

// A DOS file or device as a command's output. Devices keep their cooked mode,
// as DOS opens them.
struct Target {
    int handle = -1;
    ~Target() {
        if (handle >= 0) plat::dos_close(handle);
    }
    bool open(const std::string& name, bool append) {
        // Only an existing file is appended to. Devices and names that do not exist yet go to
        // dos_create, with ">>" as with ">".
        if (append && plat::device_name(name).empty() && plat::dos_exists(name)) {
            // Read access is needed as well, to look at the last byte.
            handle = plat::dos_open(name, plat::dos_open_readwrite);
            if (handle < 0) return false;
            // Appending goes over the Ctrl-Z that ends a text file.
            const long size = plat::dos_seek(handle, 0, 2);
            char last = 0;
            if (size < 0) return false;
            if (size > 0 && plat::dos_seek(handle, size - 1, 0) == size - 1 &&
                plat::dos_read(handle, &last, 1) == 1 && last == kCtrlZ) {
                // Reading the byte moved the position past it, so it has to be set again. A DOS
                // write of zero bytes cuts the file there: with a size of 10 and Ctrl-Z at offset
                // 9, the file becomes 9 bytes long.
                if (plat::dos_seek(handle, size - 1, 0) != size - 1 || plat::dos_write(handle, "", 0) != 0)
                    return false;
            }
            // The checks above may have left the position elsewhere; new output must start at the
            // end.
            return plat::dos_seek(handle, 0, 2) >= 0;
        } else {
            handle = plat::dos_create(name);
        }
        return handle >= 0;
    }
    bool write(const char* p, size_t n) {
        // An empty write must not reach dos_write, where zero bytes mean "cut the file here", as
        // open uses it.
        if (n == 0) return true;
        long w = plat::dos_write(handle, p, n);
        if (plat::dos_is_device_handle(handle)) return w >= 0;   // a cooked device stops at Ctrl-Z
        // A file that takes fewer bytes than given, such as on a full disk, counts as failed.
        return w == long(n);
    }
};

// ---- the DOS commands ----------------------------------------------------------

bool read_answer(const Io& io) {
    std::string line;
    char c;
    while (io.in(&c, 1) == 1 && c != '\n') line += c;
    line = std::string(trim(line));
    return !line.empty() && (line[0] == 'Y' || line[0] == 'y');
}

// Names the first surplus argument: "CD A B" with one allowed reports "B". Callers return at once
// when this is true.
bool too_many(const Io& io, const std::vector<std::string>& t, size_t allowed) {
    if (t.size() <= allowed) return false;
    say(io, "Too many parameters - " + t[allowed]);
    return true;
}

int do_echo(std::string_view rest, const Io& io) {
    // One delimiter after ECHO belongs to the command; "ECHO." is an empty line.
    if (!rest.empty() && (delimiter(rest[0]) || rest[0] == '.')) {
        const bool dot = rest[0] == '.';
        // Just one character goes: "ECHO  A" with two blanks prints " A".
        rest.remove_prefix(1);
        // After a dot the text is printed as it is, so "ECHO.ON" prints "ON" and does not change
        // the setting.
        if (dot) {
            say(io, rest);
            return 0;
        }
    }
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
    // The trimmed, upper-case copy only decides between status, switch and text; the text is
    // printed with its own blanks and case.
    const std::string word = plat::ascii_upper(trim(rest));
    if (word.empty()) {
        say(io, echo_on ? "ECHO is on" : "ECHO is off");
    } else if (word == "ON" || word == "OFF") {
        echo_on = word == "ON";
    } else {
        say(io, rest);
    }
    return 0;
}

int do_cd(std::string_view args, const Io& io) {
    auto t = tokens(args);
    if (too_many(io, t, 1)) return 1;
    // "D:" alone shows the current directory of that drive and changes nothing; switching drives
    // is do_drive's work.
    if (t.empty() || (t[0].size() == 2 && t[0][1] == ':')) {
        const char d = t.empty() ? plat::dosfs_current_drive() : plat::ascii_upper(t[0])[0];
        if (!plat::dosfs_drive_mapped(d)) {
            say(io, "Invalid drive");
            return 1;
        }
        say(io, std::string{d, ':'} + plat::dosfs_getcwd(d));
        return 0;
    }
    if (plat::dosfs_chdir(t[0])) return 0;
    say(io, plat::dos_last_error() == plat::dos_invalid_drive ? "Invalid drive"
                                                             : "Invalid directory");
    return 1;
}

int do_md(std::string_view args, const Io& io) {
    auto t = tokens(args);
    if (t.empty()) {
        say(io, "Required parameter missing");
        return 1;
    }
    if (too_many(io, t, 1)) return 1;
    if (plat::dos_mkdir(t[0])) return 0;
    say(io, plat::dos_last_error() == plat::dos_invalid_drive ? "Invalid drive"
                                                             : "Unable to create directory");
    return 1;
}

int do_rd(std::string_view args, const Io& io) {
    auto t = tokens(args);
    if (t.empty()) {
        say(io, "Required parameter missing");
        return 1;
    }
    if (too_many(io, t, 1)) return 1;
    plat::DosPathParts parts;
    if (!plat::dos_split_path(t[0], parts)) {
        say(io, plat::dos_last_error() == plat::dos_invalid_drive
                    ? "Invalid drive"
                    : "Invalid path, not directory,\r\nor directory not empty");
        return 1;
    }
    // Built in the same "C:\DATA" form as cwd so that the two can be compared as text. The added
    // backslash in the prefix test keeps C:\DATABASE from counting as below C:\DATA. An empty name
    // skips the test.
    const std::string full = join(std::string{parts.drive, ':'} + parts.dir, parts.name);
    const std::string cwd = std::string{parts.drive, ':'} + plat::dosfs_getcwd(parts.drive);
    // The current directory of its drive, or one above it.
    if (!parts.name.empty() && (cwd == full || cwd.rfind(full + "\\", 0) == 0)) {
        say(io, "Attempt to remove current directory - " + t[0]);
        return 1;
    }
    if (plat::dos_rmdir(t[0])) return 0;
    say(io, "Invalid path, not directory,\r\nor directory not empty");
    return 1;
}

bool all_files(std::string_view name) {
    for (char c : name)
        if (c != '*' && c != '?' && c != '.') return false;
    return name.find('.') != std::string_view::npos || name == "*";
}

int do_del(std::string_view args, const Io& io) {
    bool ask_each = false;
    std::vector<std::string> names;
    // Switches are sorted out from the names wherever they stand, so "/P A.TXT" and "A.TXT/P" mean
    // the same.
    for (const std::string& t : tokens(args)) {
        if (!is_switch(t)) {
            names.push_back(t);
        } else if (plat::ascii_upper(t) == "/P") {
            ask_each = true;
        } else {
            say(io, "Invalid switch - " + t);
            return 1;
        }
    }
    if (names.empty()) {
        say(io, "Required parameter missing");
        return 1;
    }
    if (too_many(io, names, 1)) return 1;
    Pattern p;
    int err = 0;
    // A directory alone comes back as "*.*", so "DEL DATA" leads to the question below.
    if (!split_pattern(names[0], p, err)) {
        say(io, err == plat::dos_invalid_drive ? "Invalid drive" : "Path not found");
        return 1;
    }
    // With /P each file gets its own question, so the general one is left out. It is asked before
    // the search, so also when nothing matches, and a no returns 0.
    if (!ask_each && all_files(p.name)) {
        say(io, "All files in directory will be deleted!");
        io.out("Are you sure (Y/N)?", 19);
        const bool yes = read_answer(io);
        say(io, "");
        if (!yes) return 0;
    }
    // The whole list is taken before the first deletion, so deleting does not disturb the search.
    const auto files = matching_files(p);
    if (files.empty()) {
        say(io, "File not found");
        return 1;
    }
    int rc = 0;
    for (const std::string& f : files) {
        const std::string path = join(p.dir, f);
        if (ask_each) {
            io.out((path + ",    Delete (Y/N)?").data(), path.size() + 19);
            const bool yes = read_answer(io);
            say(io, "");
            if (!yes) continue;
        }
        if (!plat::dos_delete(path)) {
            // A failure is shown and the loop goes on with the next file; the return code stays 1
            // even if later files succeed.
            say(io, plat::dos_last_error() == plat::dos_access_denied ? "Access denied - " + f
                                                                      : std::string(plat::dos_error_text(plat::dos_last_error())));
            rc = 1;
        }
    }
    return rc;
}

int do_ren(std::string_view args, const Io& io) {
    auto t = tokens(args);
    for (const std::string& s : t)
        if (is_switch(s)) {
            say(io, "Invalid switch - " + s);
            return 1;
        }
    if (t.size() < 2) {
        say(io, "Required parameter missing");
        return 1;
    }
    if (too_many(io, t, 2)) return 1;
    // The new name is a name only: REN does not move files.
    if (t[1].find_first_of("\\/:") != std::string::npos) {
        say(io, "Invalid parameter");
        return 1;
    }
    Pattern p;
    int err = 0;
    if (!split_pattern(t[0], p, err)) {
        say(io, err == plat::dos_invalid_drive ? "Invalid drive" : "Path not found");
        return 1;
    }
    // Collected in full before the first rename, so a file is not found again under its new name.
    const auto files = matching_files(p);
    if (files.empty()) {
        say(io, "Duplicate file name or file not found");
        return 1;
    }
    int rc = 0;
    const std::string pattern = plat::ascii_upper(t[1]);
    for (const std::string& f : files) {
        // Each file gets its own new name from the pattern: with "*.BAK", A.TXT becomes A.BAK. The
        // result may not be a valid 8.3 name, so it is checked before the rename.
        const std::string to = apply_template(pattern, f);
        if (!plat::dos_valid_83(to) || !plat::dos_rename(join(p.dir, f), join(p.dir, to))) {
            say(io, "Duplicate file name or file not found");
            rc = 1;
        }
    }
    return rc;
}

int do_type(std::string_view args, const Io& io) {
    auto t = tokens(args);
    if (t.empty()) {
        say(io, "Required parameter missing");
        return 1;
    }
    if (too_many(io, t, 1)) return 1;
    if (has_wildcard(t[0])) {
        say(io, "Invalid filename or file not found");
        return 1;
    }
    const std::string dev = plat::device_name(t[0]);
    // CON means the command's own input, which is a file or the previous stage's output when
    // redirected or piped.
    if (dev == "CON") {
        char buf[4096];
        for (long n; (n = io.in(buf, sizeof buf)) > 0;) {
            // The search covers only the n bytes just read; what lies behind them in buf is from
            // an earlier round or unset.
            const char* z = static_cast<const char*>(std::memchr(buf, kCtrlZ, size_t(n)));
            if (!io.out(buf, z ? size_t(z - buf) : size_t(n))) return 1;
            if (z) break;
        }
        return 0;
    }
    const int h = plat::dos_open(t[0], plat::dos_open_read);
    if (h < 0) {
        const int e = plat::dos_last_error();
        say(io, e == plat::dos_access_denied    ? "Access denied"
                : e == plat::dos_invalid_drive ? "Invalid drive"
                                               : "File not found");
        return 1;
    }
    // TYPE reads as text: the file ends at its first Ctrl-Z.
    char buf[4096];
    // From here on errors leave the loop with break, not return, so that the handle is closed
    // below.
    int rc = 0;
    for (;;) {
        long n = plat::dos_read(h, buf, sizeof buf);
        if (n < 0) {
            say(io, plat::dos_error_text(plat::dos_last_error()));
            rc = 1;
            break;
        }
        if (n == 0) break;
        const char* z = static_cast<const char*>(std::memchr(buf, kCtrlZ, size_t(n)));
        // Writes only what stands before the Ctrl-Z. If that is the first byte of the block, the
        // length is 0.
        if (!io.out(buf, z ? size_t(z - buf) : size_t(n))) {
            rc = 1;
            break;
        }
        if (z) break;
    }
    plat::dos_close(h);
    return rc;
}

int do_drive(char d, const Io& io) {
    if (plat::dosfs_set_current_drive(d)) return 0;
    say(io, "Invalid drive");
    return 1;
}

// ---- programs ------------------------------------------------------------------

// Points fd `target` at `fd` for the life of the object.
struct Redirect {
    // The duplicate of the old target, or -1 when it could not be made; then neither constructor
    // nor destructor changes the target.
    int target, saved = -1;
    Redirect(int fd, int target_fd) : target(target_fd) {
        // Text still in stdio buffers belongs to the old target and must leave before the switch.
        std::fflush(nullptr);
        saved = ::dup(target);
        if (saved >= 0) ::dup2(fd, target);
    }
    ~Redirect() {
        if (saved < 0) return;
        // The other way round: text buffered during the redirection goes to the redirected file
        // before the old target returns.
        std::fflush(nullptr);
        ::dup2(saved, target);
        ::close(saved);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;
};

// Runs a host program on real descriptors, although io may be only callbacks. Redirected input is
// first copied whole into a spool that becomes fd 0; redirected output is collected in a spool on
// fd 1 and passed to io.out after the program ends.
int run_program(const std::string& word, std::string_view rest, const Io& io) {
    std::vector<std::string> argv{word};
    for (auto& w : plat::split_command_line(rest)) argv.push_back(std::move(w));
    std::string host, why;
    // Looked up before any input is read, so an unknown command does not use up its input.
    if (!plat::resolve_program(word, host, why)) {
        say(io, "Bad command or file name");
        return 1;
    }
    // Declared before the redirects and so destroyed after them: the descriptors are back in place
    // before the spools close.
    std::optional<Spool> in_spool, out_spool;
    std::optional<Redirect> in_redirect, out_redirect;
    if (!io.in_is_stdin) {
        in_spool.emplace();
        char buf[4096];
        for (long n; (n = io.in(buf, sizeof buf)) > 0;)
            if (!in_spool->write(buf, size_t(n))) break;
        // The copying left the offset at the end, and the program shares that offset through fd 0.
        in_spool->rewind();
        in_redirect.emplace(in_spool->fd, 0);
    }
    if (!io.out_is_stdout) {
        out_spool.emplace();
        out_redirect.emplace(out_spool->fd, 1);
    }
    const plat::RunResult r = plat::run_program(argv);
    // Fds 0 and 1 must be restored before anything goes through io.out again, the collected output
    // and the message below included.
    out_redirect.reset();
    in_redirect.reset();
    if (out_spool) {
        out_spool->rewind();
        char buf[4096];
        for (long n; (n = out_spool->read(buf, sizeof buf)) > 0;)
            if (!io.out(buf, size_t(n))) break;
    }
    if (!r.started) {
        say(io, "Bad command or file name");
        return 1;
    }
    return r.exit_code;
}

// One command without redirections.
int run_command(std::string_view text, const Io& io) {
    text = trim(text);
    while (!text.empty() && text[0] == '@') text = trim(text.substr(1));
    if (text.empty()) return 0;
    // '/' and '+' end the word too, so "COPY/B A C" gives the word COPY and the arguments "/B A
    // C".
    size_t end = 0;
    while (end < text.size() && !delimiter(text[end]) && text[end] != '/' && text[end] != '+') ++end;
    const std::string word(text.substr(0, end));
    const std::string up = plat::ascii_upper(word);
    if (up.size() == 2 && plat::ascii_is_letter(up[0]) && up[1] == ':') return do_drive(up[0], io);

    struct Builtin { const char* name; int (*run)(std::string_view, const Io&); };
    static const Builtin builtins[] = {
        {"COPY", do_copy}, {"DEL", do_del},     {"ERASE", do_del}, {"REN", do_ren},
        {"RENAME", do_ren}, {"TYPE", do_type},  {"ECHO", do_echo}, {"MD", do_md},
        {"MKDIR", do_md},  {"RD", do_rd},       {"RMDIR", do_rd},  {"CD", do_cd},
        {"CHDIR", do_cd},
    };
    // By now run_stage has opened the redirections, so "REM >A.TXT" still creates the file.
    if (up == "REM" || up.rfind("REM.", 0) == 0) return 0;
    for (const Builtin& b : builtins) {
        // The arguments start after the name's length, not after the word: "CD..\X" is one word,
        // and do_cd gets "..\X". A longer name is not taken for a shorter one: for "RENAME", REN
        // fails because an 'A' follows it.
        const size_t n = std::strlen(b.name);
        // "CD\", "CD..", "ECHO." and "MD\OUT" are the command and its argument.
        if (up == b.name || (up.size() > n && up.compare(0, n, b.name) == 0 &&
                             (up[n] == '.' || up[n] == '\\')))
            return b.run(text.substr(n), io);
    }
    return run_program(word, text.substr(end), io);
}

// The command of a stage with its own input and output.
int run_stage(const Stage& st, const Io& io) {
    // Messages about the redirections themselves go to io, the stage's original output; here is
    // what the command sees.
    Io here = io;
    int in_handle = -1;
    Target target;
    if (st.in_file) {
        if (plat::device_name(*st.in_file) != "CON") {
            // Input is opened first, so a missing input file leaves the output file untouched.
            in_handle = plat::dos_open(*st.in_file, plat::dos_open_read);
            if (in_handle < 0) {
                say(io, "File not found");
                return 1;
            }
            here.in = [in_handle](char* buf, size_t n) {
                long r = plat::dos_read(in_handle, buf, n);
                return r < 0 ? 0L : r;
            };
            here.in_is_stdin = false;
        }
    }
    if (st.out_file && plat::device_name(*st.out_file) != "CON") {
        if (!target.open(*st.out_file, st.append)) {
            if (in_handle >= 0) plat::dos_close(in_handle);
            say(io, "File creation error");
            return 1;
        }
        // The callback refers to target, so here must not be used after this function. The
        // target's destructor closes the file on return.
        here.out = [&target](const char* p, size_t n) { return target.write(p, n); };
        here.out_is_stdout = false;
    }
    const int rc = run_command(st.command, here);
    if (in_handle >= 0) plat::dos_close(in_handle);
    return rc;
}

}  // namespace

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Text and line end go out in one call, so a device or spool gets the line as one piece.
void say(const Io& io, std::string_view text) {
    std::string line(text);
    line += "\r\n";
    io.out(line.data(), line.size());
}

// Quotes only switch the splitting off and stay in the token; an unclosed quote runs to the end.
// "A.TXT/B" gives "A.TXT" and "/B", and with plus "A+B" gives "A", "+" and "B".
std::vector<std::string> tokens(std::string_view args, bool plus) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    auto flush = [&] {
        if (!cur.empty()) out.push_back(std::move(cur));
        // A moved-from string has no certain content, so it is cleared before it is filled again.
        cur.clear();
    };
    for (char c : args) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (delimiter(c) || c == '\r' || c == '\n')) {
            flush();
        } else if (!quoted && plus && c == '+') {
            flush();
            out.emplace_back("+");
        } else if (!quoted && c == '/') {
            flush();
            cur += c;
        } else {
            cur += c;
        }
    }
    flush();
    return out;
}

bool is_switch(const std::string& tok) { return !tok.empty() && tok[0] == '/'; }

std::string join(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (out.empty() || out.back() != '\\') out += '\\';
    out += name;
    return out;
}

bool split_pattern(std::string_view arg, Pattern& p, int& dos_error) {
    // The separator stays with the prefix: "C:A.TXT" gives "C:", and "\A.TXT" gives "\", which
    // would otherwise be empty and mean the current directory.
    const size_t cut = arg.find_last_of("\\/:");
    const std::string_view prefix = cut == std::string_view::npos ? std::string_view{} : arg.substr(0, cut + 1);
    const std::string_view last = cut == std::string_view::npos ? arg : arg.substr(cut + 1);
    const bool whole_dir = last.empty() || last == "." || last == ".." ||
                           (!has_wildcard(last) && plat::device_name(arg).empty() &&
                            plat::dos_is_directory(arg));
    // For "DATA\*.TXT" this is "DATA\"; for a directory alone it is the whole argument. An empty
    // text, from a bare file name, becomes "." below.
    std::string dir_text = whole_dir ? std::string(arg) : std::string(prefix);
    if (dir_text.empty()) dir_text = ".";
    if (!plat::dos_full_path(dir_text, p.dir) || !plat::dos_is_directory(p.dir)) {
        // Everything but a bad drive is reported as a missing path, so callers need to tell just
        // two cases apart.
        dos_error = plat::dos_last_error() == plat::dos_invalid_drive ? plat::dos_invalid_drive
                                                                      : plat::dos_path_not_found;
        return false;
    }
    p.name = whole_dir ? "*.*" : plat::ascii_upper(last);
    p.shown = whole_dir ? std::string(arg) : std::string(prefix);
    if (!p.shown.empty() && p.shown.back() != '\\' && p.shown.back() != '/' && p.shown.back() != ':')
        p.shown += '\\';
    return true;
}

// The search attribute 0 leaves out hidden and system files. An empty result means nothing
// matched, and callers report that themselves.
std::vector<std::string> matching_files(const Pattern& p) {
    std::vector<std::string> names;
    plat::DosFind f;
    for (bool ok = plat::dos_findfirst(join(p.dir, p.name), 0, f); ok; ok = plat::dos_findnext(f))
        if (!(f.attr & plat::attr_directory)) names.push_back(f.name);
    return names;
}

// Builds REN's new name, base and extension apart: '?' takes the character at the same place in
// the old name, '*' takes the rest from there and ends the part, and other characters replace.
// "B?.*" on "AC.TXT" gives "BC" and "TXT", so "BC.TXT".
std::string apply_template(std::string_view pattern, std::string_view name) {
    auto part = [](std::string_view tmpl, std::string_view src) {
        std::string out;
        size_t si = 0;
        for (char c : tmpl) {
            if (c == '*') {
                if (si < src.size()) out += src.substr(si);
                break;
            }
            if (c == '?') {
                if (si < src.size()) out += src[si];
            } else {
                out += c;
            }
            // A literal uses up a place in the old name too; that keeps a later '?' or '*' aligned
            // with it.
            ++si;
        }
        return out;
    };
    const size_t pd = pattern.find('.'), nd = name.find('.');
    const std::string_view pb = pattern.substr(0, pd), nb = name.substr(0, nd);
    const std::string_view pe = pd == std::string_view::npos ? std::string_view{} : pattern.substr(pd + 1);
    const std::string_view ne = nd == std::string_view::npos ? std::string_view{} : name.substr(nd + 1);
    std::string out = part(pb, nb);
    const std::string ext = part(pe, ne);
    // The dot is added only with an extension, so "X." on "A.TXT" gives "X".
    if (!ext.empty()) out += "." + ext;
    return out;
}

// Every stage runs even if an earlier one failed, and the last stage's code is returned. The
// stages run one after the other, so input for the next is complete before it starts.
int run_line(std::string_view line, const Io& io) {
    std::vector<Stage> stages;
    std::string error;
    if (!parse_stages(line, stages, error)) {
        say(io, error);
        return 1;
    }
    if (stages.size() == 1) return run_stage(stages[0], io);
    // A pipe as DOS makes it: each command's output is kept whole and is the
    // next one's input.
    int rc = 0;
    std::unique_ptr<Spool> before;
    for (size_t k = 0; k < stages.size(); ++k) {
        Io here = io;
        if (before) {
            // The previous stage left the offset at the end of what it wrote.
            before->rewind();
            Spool* src = before.get();
            here.in = [src](char* buf, size_t n) { return src->read(buf, n); };
            here.in_is_stdin = false;
        }
        std::unique_ptr<Spool> after;
        if (k + 1 < stages.size()) {
            after = std::make_unique<Spool>();
            Spool* dst = after.get();
            // A stage's own ">file" replaces this callback in run_stage, and the next stage then
            // reads an empty spool.
            here.out = [dst](const char* p, size_t n) { return dst->write(p, n); };
            here.out_is_stdout = false;
        }
        rc = run_stage(stages[k], here);
        // Frees the spool just read and keeps the one just written for the next round. After the
        // last stage it is empty.
        before = std::move(after);
    }
    return rc;
}

// Gives "C:\DATA>" without a line end, so the typed command follows on the same line.
std::string prompt() {
    const char d = plat::dosfs_current_drive();
    return std::string{d, ':'} + plat::dosfs_getcwd(d) + ">";
}

}  // namespace tarvcmd
