// The launcher's command line and one session on an installation.
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/config.h"
#include "platform/display.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "tools/tarvrun/tarvrun.h"

namespace tarvrun {

namespace {

constexpr const char* kUsage =
    "usage: tarvrun init [[-C] DIR]            write an installation (keeps existing files)\n"
    "       tarvrun [-C DIR] [COMMAND LINE]    run the suite on installation DIR\n";

// The block outlives every program run and goes with the launcher, also when
// it is ended by a signal.
char g_block_file[PATH_MAX];
// Plain arrays, so that the signal handler can use them without touching the heap. An empty first
// byte means there is nothing to remove.
char g_block_dir[PATH_MAX];
char g_keys_file[PATH_MAX];

// The files go before the directory, because rmdir() takes only an empty one. Each name is cleared
// afterwards, so a second call does nothing.
void remove_block_files() {
    if (g_keys_file[0]) ::unlink(g_keys_file);
    g_keys_file[0] = 0;
    if (g_block_file[0]) ::unlink(g_block_file);
    if (g_block_dir[0]) ::rmdir(g_block_dir);
    g_block_file[0] = g_block_dir[0] = 0;
}

// Registered with atexit(), so it also serves the error returns of run_session() that come after
// the registration.
void on_exit_remove_block() {
    plat::launch_block_unmap();
    remove_block_files();
}

// Does only the unlink and rmdir calls, which are allowed in a signal handler, and leaves the
// mapping to the end of the process. Raising the signal again under its default action lets the
// parent see which signal ended the launcher.
extern "C" void on_fatal_signal(int sig) {
    remove_block_files();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Splits "/tmp/x/BLOCK" into that file and the directory "/tmp/x". A path that would leave no room
// for the NUL, or that has no slash, is refused before anything is copied.
bool remember_block(const std::string& path) {
    size_t slash = path.rfind('/');
    if (path.size() >= sizeof g_block_file || slash == std::string::npos) return false;
    std::memcpy(g_block_file, path.c_str(), path.size() + 1);
    std::memcpy(g_block_dir, path.c_str(), slash);
    g_block_dir[slash] = 0;
    return true;
}

// A headless run with an inline key script: every program of the run takes
// its keys from one shared copy of it, so the script goes on from program to
// program instead of starting again in each (which could run forever).
bool share_inline_key_script(std::string& error) {
    // Acts only when TARV_HEADLESS is set, not empty and not "0", and TARV_KEYS is set. A
    // TARV_KEYS_FILE that is already named wins, and the environment is then left alone.
    const char* headless = std::getenv("TARV_HEADLESS");
    const char* keys = std::getenv("TARV_KEYS");
    const char* file = std::getenv("TARV_KEYS_FILE");
    if (!headless || !*headless || std::strcmp(headless, "0") == 0 || !keys || (file && *file))
        return true;
    // Lies beside the block, so remember_block() must have run. remove_block_files() has to remove
    // it, or the directory would not be empty.
    const std::string path = std::string(g_block_dir) + "/KEYS";
    if (path.size() >= sizeof g_keys_file) {
        error = "the key script path is too long";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "w");
    const size_t n = std::strlen(keys);
    bool ok = f && std::fwrite(keys, 1, n, f) == n;
    // fclose() stands first so that the file is closed even after a short write; its result counts
    // because buffered data may fail only here.
    if (f) ok = std::fclose(f) == 0 && ok;
    // Noted before the result is looked at, so that a half-written file is removed too.
    std::memcpy(g_keys_file, path.c_str(), path.size() + 1);
    if (!ok) {
        error = "cannot write the key script " + path;
        return false;
    }
    ::setenv("TARV_KEYS_FILE", path.c_str(), 1);
    ::unsetenv("TARV_KEYS");
    return true;
}

// A null or relative path gives false, so an unset XDG_RUNTIME_DIR can be passed straight in.
bool is_dir(const char* path) {
    struct stat st{};
    return path && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// realpath() works only on a path that exists; otherwise the path comes back unchanged.
std::string absolute(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return path;
}

// Tabs part the log's fields and a newline ends a record, so one inside a command would break the
// line apart.
std::string log_field(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// Opens and closes the file for each record, so earlier ones are on file if the launcher is
// killed. A log that cannot be opened is passed over and the session goes on.
void append_log(const std::string& path, const RunRecord& r) {
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%s\t%s\t%s\t%s\n", log_field(r.command).c_str(), r.exit.c_str(),
                 log_field(r.next_command).c_str(), log_field(r.return_command).c_str());
    std::fclose(f);
}

InstallContext context_for(const std::string& dir) {
    InstallContext ctx;
    ctx.dir = dir;
    ctx.bin_dir = own_program_dir();
    if (ctx.bin_dir.empty()) ctx.bin_dir = "/usr/local/bin";
    // The build puts the data files beside bin/; TARV_DATA_DIR points elsewhere.
    const char* data = std::getenv("TARV_DATA_DIR");
    ctx.data_dir = data && *data ? std::string(data) : ctx.bin_dir + "/../data";
    return ctx;
}

// Missing data files are only reported; the result is still 0. It is 2 when install() fails.
int run_init(const std::string& dir) {
    InstallReport report;
    std::string error;
    if (!install(context_for(dir), report, error)) {
        std::fprintf(stderr, "tarvrun: %s\n", error.c_str());
        return 2;
    }
    for (const auto& p : report.created) std::printf("created %s\n", p.c_str());
    for (const auto& p : report.kept) std::printf("kept    %s\n", p.c_str());
    for (const auto& p : report.missing)
        std::fprintf(stderr, "tarvrun: the data file %s is not in %s (build the project first)\n",
                     p.c_str(), context_for(dir).data_dir.c_str());
    return 0;
}

// Sets up in a fixed order: installation, settings, block, clean-up handlers, child environment,
// display, then the command loop. `dir` is taken by value because it is made absolute on the way.
int run_session(std::string dir, const std::string& first) {
    std::string error;
    const std::string ini_name = dir + "/" + kIniName;
    struct stat st{};
    // The settings file alone decides whether there is an installation; if it is there, nothing is
    // written.
    if (::stat(ini_name.c_str(), &st) != 0) {
        InstallReport report;
        if (!install(context_for(dir), report, error)) {
            std::fprintf(stderr, "tarvrun: %s\n", error.c_str());
            return 2;
        }
        std::printf("tarvrun: new installation in %s\n", dir.c_str());
    }
    // Only after install(), since the directory may not have existed before and could not have
    // been resolved.
    dir = absolute(dir);
    const std::string ini = dir + "/" + kIniName;

    plat::Config cfg;
    plat::WholeFile ini_file = plat::WholeFile::ok;
    if (!plat::config_load(ini, cfg, error, &ini_file) || !plat::config_apply(cfg, error)) {
        std::fprintf(stderr, "tarvrun: %s\n", error.c_str());
        // 1 when the settings file itself could not be taken in whole, 2 for any other failure.
        return ini_file == plat::WholeFile::ok ? 2 : 1;
    }
    std::setlocale(LC_CTYPE, "");
    plat::process_ignore_interrupts();

    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string parent = is_dir(runtime) ? runtime : "/tmp";
    // Directories that killed launchers of this user left behind go first.
    plat::launch_block_sweep(parent);
    const std::string block_path = plat::launch_block_create(parent, error);
    if (block_path.empty()) {
        std::fprintf(stderr, "tarvrun: %s\n", error.c_str());
        return 2;
    }
    // If the path cannot be kept, the clean-up handlers would have nothing to go by, so the block
    // is removed here directly.
    if (!remember_block(block_path)) {
        plat::launch_block_remove(block_path);
        std::fprintf(stderr, "tarvrun: the launch block path is too long: %s\n", block_path.c_str());
        return 2;
    }
    // From here on a plain return is enough to clean up, as long as the process ends through
    // main() or exit().
    std::atexit(on_exit_remove_block);
    for (int sig : {SIGTERM, SIGHUP}) ::signal(sig, on_fatal_signal);
    uint8_t* block = plat::launch_block_open(block_path, error);
    if (!block) {
        std::fprintf(stderr, "tarvrun: %s\n", error.c_str());
        return 2;
    }
    // The settings go into the block before any program or screen reads it.
    plat::config_fill_block(cfg, block);
    plat::process_set_child_env("TARV_BLOCK", block_path);
    plat::process_set_child_env("TARV_BLOCK_OFFSET", "0");
    plat::process_set_child_env("TARV_INI", ini);
    plat::process_set_child_env("COMSPEC", kComspec);

    // A key script that fails stops the session before the display is started.
    if (!share_inline_key_script(error) || !plat::display_start(error)) {
        std::fprintf(stderr, "tarvrun: %s\n", error.c_str());
        return 2;
    }
    // A TARV_RUN_LOG that is not empty overrides the settings; with both empty no log is kept.
    const char* env_log = std::getenv("TARV_RUN_LOG");
    const std::string run_log = env_log && *env_log ? std::string(env_log) : cfg.run_log;

    // What a print or a preview leaves to finish is done when the chain of
    // programs it started comes back to the selector.
    SelectorWork work;
    work.devices = cfg.devices;
    LoopIo io;
    // Finishes the last print or preview before the list is read, and its message takes the place
    // of the loop's. `work` is captured by reference and must outlive `io`.
    io.selector = [block, &work](const std::string& message) {
        const std::string done = finish_selector_work(work);
        return file_selector(block, done.empty() ? message : done, work);
    };
    io.notice = [block](const std::vector<std::string>& lines) { show_notice(block, lines); };
    if (!run_log.empty()) io.log = [run_log](const RunRecord& r) { append_log(run_log, r); };
    run_loop(block, first, io);
    // Takes care of work still noted when the loop ends; there is no selector left to show the
    // message.
    finish_selector_work(work);
    return 0;
}

}  // namespace

// Usage errors and a missing directory give 2, help gives 0, and otherwise the result is that of
// run_init() or run_session().
int tarvrun_main(int argc, char** argv) {
    plat::process_ignore_file_size_signal();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string error;
    if (!args.empty() && args[0] == "init") {
        // The same -C DIR as a session takes, or the directory alone.
        const bool dash_c = args.size() == 3 && args[1] == "-C";
        // Accepts "init", "init DIR" and "init -C DIR". A lone "-C" is refused rather than taken
        // as a directory name, and so is an empty DIR.
        if (args.size() > 3 || (args.size() == 3 && !dash_c) || (args.size() == 2 && args[1] == "-C") ||
            (args.size() >= 2 && args.back().empty())) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        std::string dir = args.size() >= 2 ? args.back() : default_install_dir(error);
        if (dir.empty()) {
            std::fprintf(stderr, "tarvrun: %s\n", error.empty() ? "no directory given" : error.c_str());
            return 2;
        }
        return run_init(dir);
    }
    // -C counts only as the first argument; later on it belongs to the command line being run.
    size_t i = 0;
    std::string dir;
    if (i < args.size() && args[i] == "-C") {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        dir = args[i + 1];
        i += 2;
    } else {
        dir = default_install_dir(error);
        if (dir.empty()) {
            std::fprintf(stderr, "tarvrun: %s\n", error.c_str());
            return 2;
        }
    }
    std::string first;
    // The arguments are joined with single blanks, so KOR and SALES become "KOR SALES" and shell
    // quoting is lost. With none left `first` is empty, and the session starts in the selector.
    for (; i < args.size(); ++i) first += (first.empty() ? "" : " ") + args[i];
    return run_session(dir, first);
}

}  // namespace tarvrun
