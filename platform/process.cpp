/*
 * Turns a DOS command line into a running host program and reports how it ended. A line is split
 * into words, the first is resolved through the program map or the drive map, and the result goes
 * either to an installed runner or to a real spawn that waits for the child. The program map, the
 * extra child variables and the runner are process-wide state, kept without locks, so set them up
 * before programs are run. Around a real child the display is suspended and the interrupt keys
 * ignored, and both are put back afterwards.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/dosfs.h"
#include "platform/video.h"

extern char** environ;

namespace plat {

namespace {

// Keys are upper-case stems without extension, as process_map_program stores them; resolve_program
// has to build its lookup key the same way or nothing matches.
std::map<std::string, std::string> g_programs;
// Names are unique here because process_set_child_env overwrites an existing entry, so a child
// gets one value for each.
std::vector<std::pair<std::string, std::string>> g_child_env;
ProgramRunner g_runner;

// The saved[3] array and the loops to 3 in spawn_and_wait depend on this list having three
// entries; change them together.
constexpr int kInterruptSignals[] = {SIGINT, SIGQUIT, SIGTSTP};

bool blank(char c) { return c == ' ' || c == '\t'; }

// "C:\BIN\PKOR.EXE" -> "PKOR.EXE"
std::string_view file_part(std::string_view word) {
    // The colon counts as a separator too, so the drive-relative "C:PKOR.EXE" also gives
    // "PKOR.EXE".
    size_t cut = word.find_last_of("\\/:");
    return cut == std::string_view::npos ? word : word.substr(cut + 1);
}

std::string_view without_extension(std::string_view name) {
    // Cuts at the first dot, so "A.B.C" becomes "A". Pass a bare file name: a dot in a directory
    // name would cut the path there.
    size_t dot = name.find('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

bool executable_file(const std::string& host) {
    // stat follows symbolic links, so a link to an executable passes; the regular-file test is
    // needed because directories usually pass X_OK as well.
    struct stat st{};
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0;
}

// Only words that are plainly DOS paths go to the drive map; a bare name
// that is not in the program map is never looked for anywhere else.
bool dos_path_word(std::string_view word) {
    // "C:PKOR" and "BIN\PKOR" count as paths; "PKOR" and "BIN/PKOR" do not.
    return (word.size() >= 2 && ascii_is_letter(word[0]) && word[1] == ':') ||
           word.find('\\') != std::string_view::npos;
}

// Tries the word as written first, then with each extension if its file part has no dot. `host` is
// written only on success.
bool resolve_on_drive(std::string_view word, std::string& host) {
    std::string candidate;
    if (dos_to_host(word, candidate) && executable_file(candidate)) {
        host = candidate;
        return true;
    }
    // DOS finds "C:\BIN\TOOL" as TOOL.COM or TOOL.EXE.
    if (file_part(word).find('.') != std::string_view::npos) return false;
    // The order decides when both files exist: TOOL.COM wins over TOOL.EXE, as in DOS.
    for (const char* ext : {".COM", ".EXE"}) {
        std::string with_ext = std::string(word) + ext;
        if (dos_to_host(with_ext, candidate) && executable_file(candidate)) {
            host = candidate;
            return true;
        }
    }
    return false;
}

std::vector<std::string> child_environment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        // An entry without '=' leaves eq at npos, and substr then takes the whole entry as its
        // name.
        size_t eq = entry.find('=');
        std::string_view name = entry.substr(0, eq);
        bool replaced = false;
        for (const auto& [n, v] : g_child_env)
            if (name == n) replaced = true;
        // The inherited entry is dropped rather than left beside the new one, since with duplicate
        // names it is up to the child which it sees.
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto& [n, v] : g_child_env) env.push_back(n + "=" + v);
    return env;
}

// The last non-empty line of what a child wrote to `fd`, blanks for control
// codes and '?' for bytes outside ASCII.
std::string last_line(int fd) {
    constexpr size_t kKept = 4096;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0) return "";
    // Reads just the tail: for 10000 bytes it starts at 5904. A last line longer than 4096 bytes
    // therefore loses its beginning.
    const off_t from = size > off_t(kKept) ? size - off_t(kKept) : 0;
    std::string text(size_t(size - from), '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), from);
    text.resize(n > 0 ? size_t(n) : 0);
    // Trailing line ends go first, otherwise the search below would find the final newline and
    // return nothing. "abc\r\nfailed \n" is trimmed to "abc\r\nfailed" and then cut to "failed".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const size_t cut = text.find_last_of("\r\n");
    if (cut != std::string::npos) text.erase(0, cut + 1);
    for (char& c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
        else if (u > 0x7F) c = '?';
    }
    return text;
}

// Needs a non-empty argv and an already resolved host path. Blocks until the child ends; a failed
// spawn leaves `started` false and exit_code at -1.
RunResult spawn_and_wait(const std::string& host, const std::vector<std::string>& argv,
                         bool capture_message) {
    RunResult result;
    std::vector<char*> args;
    // The child sees its own host path as argv[0]; the DOS arguments follow unchanged.
    std::string arg0 = host;
    args.push_back(arg0.data());
    // The pointers in args and envp refer into arg0, rest and env, so those must stay alive and
    // unchanged until posix_spawn returns.
    std::vector<std::string> rest(argv.begin() + 1, argv.end());
    for (auto& a : rest) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = child_environment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    // The child starts as a fresh process would: it ignores what it chooses.
    for (int sig : kInterruptSignals) sigaddset(&defaults, sig);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigemptyset(&none);
    // Ignored signals stay ignored across exec, so without this the child would inherit the
    // SIG_IGN set below for the parent.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The keys that would interrupt the child must not end the parent; an
    // ignored SIGCHLD would take the child's exit code away.
    struct sigaction ignore{}, dfl{}, saved[3], saved_chld{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // Done before the spawn, so there is no moment when the child runs and Ctrl-C could still end
    // the parent.
    for (int i = 0; i < 3; ++i) ::sigaction(kInterruptSignals[i], &ignore, &saved[i]);
    ::sigaction(SIGCHLD, &dfl, &saved_chld);

    // Without a memory file the child's complaint goes to the terminal as usual.
    const int err_fd = capture_message ? ::memfd_create("tarv-child-err", MFD_CLOEXEC) : -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);

    // The terminal must be back in its ordinary modes before the child starts, and flushing puts
    // the parent's buffered output ahead of the child's.
    display_suspend();
    std::fflush(nullptr);
    pid_t pid = -1;
    // posix_spawn does no PATH search and returns the error number itself, which is why the
    // failure message uses rc and not errno.
    int rc = ::posix_spawn(&pid, host.c_str(), &actions, &attr, args.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int status = 0;
        pid_t w;
        do {
            w = ::waitpid(pid, &status, 0);
        } while (w < 0 && errno == EINTR);
        // A child killed by signal 9 gives 137. If waitpid fails, the program did start, so
        // `started` is true while exit_code stays -1.
        if (w == pid) {
            result.started = true;
            if (WIFEXITED(status))
                result.exit_code = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                result.exit_code = 128 + WTERMSIG(status);
        } else {
            result.started = true;
            result.error = "Lost track of " + ascii_upper(argv[0]) + ": " + std::strerror(errno);
        }
    } else {
        result.error = "Cannot run " + ascii_upper(argv[0]) + ": " + std::strerror(rc);
    }
    if (err_fd >= 0) {
        if (result.started) result.message = last_line(err_fd);
        ::close(err_fd);
    }
    display_resume();
    video_invalidate();

    // Restored last, so the interrupt keys stay ignored until the display has been resumed.
    for (int i = 0; i < 3; ++i) ::sigaction(kInterruptSignals[i], &saved[i], nullptr);
    ::sigaction(SIGCHLD, &saved_chld, nullptr);
    return result;
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

void process_map_program(const std::string& dos_name, const std::string& host_path) {
    // "pkor.exe" and "PKOR" share the key "PKOR"; mapping a name again replaces the earlier path.
    g_programs[ascii_upper(without_extension(dos_name))] = host_path;
}

void process_unmap_all() { g_programs.clear(); }

bool resolve_program(std::string_view dos_program, std::string& host, std::string& error) {
    error.clear();
    if (dos_program.empty()) {
        error = "No program given";
        return false;
    }
    const std::string stem = ascii_upper(without_extension(file_part(dos_program)));
    // The map is asked before the drive and ignores the directory: with PKOR mapped,
    // "D:\OLD\PKOR.EXE" runs the mapped program. A mapped path that is not executable is an error,
    // with no fallback to the drive.
    if (auto it = g_programs.find(stem); !stem.empty() && it != g_programs.end()) {
        if (executable_file(it->second)) {
            host = it->second;
            return true;
        }
        error = "Program not found: " + ascii_upper(dos_program) + " (" + it->second +
                " is not an executable program)";
        return false;
    }
    if (dos_path_word(dos_program) && resolve_on_drive(dos_program, host)) return true;
    error = "Program not found: " + ascii_upper(dos_program);
    return false;
}

void process_set_child_env(const std::string& name, const std::string& value) {
    for (auto& [n, v] : g_child_env) {
        if (n == name) {
            v = value;
            return;
        }
    }
    g_child_env.emplace_back(name, value);
}

void process_set_runner(ProgramRunner runner) { g_runner = std::move(runner); }

// Resolution comes before the runner, so even a recording runner sees only programs that resolve.
// The runner is not told about capture_message.
RunResult run_program(const std::vector<std::string>& argv, bool capture_message) {
    RunResult result;
    if (argv.empty()) {
        result.error = "No program given";
        return result;
    }
    std::string host;
    if (!resolve_program(argv[0], host, result.error)) return result;
    if (g_runner) return g_runner(host, argv);
    return spawn_and_wait(host, argv, capture_message);
}

RunResult run_command_line(std::string_view line) { return run_program(split_command_line(line)); }

std::string comspec() {
    const char* env = std::getenv("COMSPEC");
    if (env && *env) {
        std::string host, error;
        auto words = split_command_line(env);
        // A value with arguments, such as "C:\COMMAND.COM /P", splits into two words and falls to
        // the default. The DOS word is returned, not the host path, so the caller can pass it to
        // run_program.
        if (words.size() == 1 && resolve_program(words[0], host, error)) return words[0];
    }
    return "COMMAND.COM";
}

void process_ignore_interrupts() {
    // Lasts for the rest of the process; spawn_and_wait resets these signals to default for
    // children.
    for (int sig : kInterruptSignals) std::signal(sig, SIG_IGN);
}

void process_ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

void dos_exit(int code) {
    // The display stops first so that the deferred output lands on the restored terminal instead
    // of the program's screen.
    display_stop();
    deferred_flush();
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace plat
