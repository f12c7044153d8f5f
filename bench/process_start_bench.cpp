// Start-up cost of the form program: exec to its first painted frame on the
// headless screen (the screen log, a pipe here, receives the frame at the
// first wait for a key), against a program that only starts and exits,
// measured in turn in the same run. "bare_ms" is the bare exec, "ratio" the
// one over the other. "to_exit_ms" also counts the way out (the key script
// is empty, so kor ends at that first wait), "exit_ms" is the way out alone.
// The argument is the number of reports in kor's directory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/launch_block.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The environment variable wins over the directory set at build time. It is enough that it is set:
// an empty value is used as it is.
std::string bin_dir() {
    const char* d = std::getenv("TARV_BENCH_BIN");
    return d ? d : TARV_BIN_DIR;
}

pid_t spawn(const std::string& prog, std::vector<std::string> args, std::vector<std::string> env,
            const std::string& cwd = {}) {
    std::vector<char*> argv{const_cast<char*>(prog.c_str())}, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid;
    const int rc = posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int wait_exit(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One bare exec, to its exit.
double bare_exec_ms() {
    const auto t = Clock::now();
    if (wait_exit(spawn(bin_dir() + "/noop_program", {}, {"PATH=/usr/bin:/bin"})) != 0) return -1;
    return ms_since(t);
}

// kor runs in a directory of its own (drive C:), empty or with `reports`
// empty reports beside it: in a large directory a missing name is looked up
// in a listing kept by inotify, whose release is part of the way out.
struct KorRun {
    std::string dir, cwd, block, fifo;
    std::vector<std::string> env;
    size_t reports = 0;
    bool ok = false;
    explicit KorRun(size_t n) : reports(n) {
        char tmpl[] = "/tmp/tarv-start-XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        dir = tmpl;
        cwd = dir + "/c";
        if (::mkdir(cwd.c_str(), 0700) != 0) return;
        for (size_t i = 0; i < reports; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/R%05zu.KOR", i);
            const int fd = ::open((cwd + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) return;
            ::close(fd);
        }
        std::string err;
        block = plat::launch_block_create("/tmp", err);
        uint8_t* p = block.empty() ? nullptr : plat::launch_block_open(block, err);
        if (!p) return;
        p[plat::lb::kMarker] = plat::kLogonMarker;
        p[plat::lb::kModuleCode] = plat::kKorModuleCode;
        p[plat::lb::kHeadSize + plat::lb::kAccessFlags] = 5;
        fifo = dir + "/screen";
        if (::mkfifo(fifo.c_str(), 0600) != 0) return;
        env = {"TARV_HEADLESS=1", "TARV_KEYS=", "TARV_BLOCK=" + block, "TARV_SCREEN_LOG=" + fifo,
               "PATH=/usr/bin:/bin"};
        ok = true;
    }
    ~KorRun() {
        if (!block.empty()) plat::launch_block_remove(block);
        if (!fifo.empty()) ::unlink(fifo.c_str());
        for (size_t i = 0; i < reports; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/R%05zu.KOR", i);
            ::unlink((cwd + name).c_str());
        }
        if (!cwd.empty()) ::rmdir(cwd.c_str());
        if (!dir.empty()) ::rmdir(dir.c_str());
    }
    // Milliseconds from the exec to the first frame, and to the exit.
    bool run(double& first_frame, double& to_exit) {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const auto t = Clock::now();
        const pid_t pid = spawn(bin_dir() + "/kor", {"JONES.KOR"}, env, cwd);
        first_frame = -1;
        char buf[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0 && first_frame < 0) first_frame = ms_since(t);
            if (n == 0) {
                if (first_frame >= 0) break;  // the writer has gone
                ::usleep(10);  // not opened by kor yet
            }
        }
        const int rc = wait_exit(pid);
        to_exit = ms_since(t);
        ::close(fd);
        return rc == 86 && first_frame >= 0;
    }
};

void BM_KorToFirstFrame(benchmark::State& state) {
    KorRun k(size_t(state.range(0)));
    if (!k.ok) {
        state.SkipWithError("cannot set up the launch block and the screen log");
        return;
    }
    double kor = 0, bare = 0, exits = 0;
    std::vector<double> leaving;
    for (auto _ : state) {
        double first = 0, to_exit = 0;
        const double b = bare_exec_ms();
        if (b < 0 || !k.run(first, to_exit)) {
            state.SkipWithError("kor did not reach its first wait for a key");
            break;
        }
        bare += b;
        kor += first;
        exits += to_exit;
        leaving.push_back(to_exit - first);
        state.SetIterationTime(first / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bare / n;
    state.counters["to_exit_ms"] = exits / n;
    // The way out alone: from the frame to the exit seen by the parent. Its
    // slow cases are the ones that matter, hence the 90th percentile.
    double leave = 0;
    for (double ms : leaving) leave += ms;
    std::sort(leaving.begin(), leaving.end());
    state.counters["exit_ms"] = leave / n;
    state.counters["exit_p90_ms"] = leaving.empty() ? 0 : leaving[leaving.size() * 9 / 10];
    state.counters["ratio"] = bare > 0 ? kor / bare : 0;
}
BENCHMARK(BM_KorToFirstFrame)->Arg(0)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartAndExitOnly(benchmark::State& state) {
    for (auto _ : state) {
        const double b = bare_exec_ms();
        if (b < 0) {
            state.SkipWithError("noop_program failed");
            break;
        }
        state.SetIterationTime(b / 1e3);
    }
}
BENCHMARK(BM_StartAndExitOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
