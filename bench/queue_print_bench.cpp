// One print program run over a print queue of N copies of the demo report,
// through the launcher, headless: each report prints item A of the
// installation, the demo report's page composed from its values and a form
// feed, to the file printer PRN. The whole run is timed, so the rate covers
// start-up, the queue walk with its marks, and for each report its load,
// print data file, set-up and job. The cost per report should not grow
// with N.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string bin_dir() {
    const char* d = std::getenv("TARV_BENCH_BIN");
    return d ? d : TARV_BIN_DIR;
}

int spawn_wait(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // What the launcher tells the terminal is not wanted here.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = posix_spawn(&pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An installation with N reports R00001.KOR ... and the queue LIST.Q naming
// them, in a temporary directory.
struct QueueInstallation {
    std::string root, inst, error;
    explicit QueueInstallation(int n) {
        char t[] = "/tmp/tarv-bench-XXXXXX";
        if (!::mkdtemp(t)) std::abort();
        root = t;
        inst = root + "/inst";
        fs::create_directories(root + "/run");
        fs::permissions(root + "/run", fs::perms::owner_all);
        if (spawn_wait({bin_dir() + "/tarvrun", "init", inst}, {"PATH=/usr/bin:/bin"}) != 0) {
            error = "tarvrun init failed";
            return;
        }
        const std::string demo = slurp(inst + "/DATA/DEMO.KOR");
        if (demo.empty()) {
            error = "the installation has no demo report";
            return;
        }
        std::string queue;
        for (int i = 1; i <= n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "R%05d.KOR", i);
            std::ofstream(inst + "/DATA/" + name, std::ios::binary) << demo;
            queue += name;
            queue += '\n';
        }
        std::ofstream(inst + "/DATA/LIST.Q", std::ios::binary) << queue;
    }
    ~QueueInstallation() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string printer() const { return inst + "/OUT/PRN.TXT"; }

    // `tarvrun pkor LIST.Q`; q leaves the file selector afterwards. Empty
    // when the print program printed the queue and ended normally.
    std::string run() const {
        const std::string log = root + "/runs.log";
        fs::remove(log);
        const int code = spawn_wait({bin_dir() + "/tarvrun", "-C", inst, "pkor", "LIST.Q"},
                                    {"PATH=/usr/bin:/bin", "TARV_HEADLESS=1", "TARV_KEYS=q",
                                     "TARV_RUN_LOG=" + log, "XDG_RUNTIME_DIR=" + root + "/run"});
        const std::string runs = slurp(log);
        if (code != 0 || runs.rfind("pkor LIST.Q\t0\t", 0) != 0)
            return "the print program did not end normally (tarvrun " + std::to_string(code) + "): " +
                   runs.substr(0, runs.find('\n'));
        return "";
    }
};

void BM_PrintQueue(benchmark::State& state) {
    const int n = int(state.range(0));
    static std::map<int, std::unique_ptr<QueueInstallation>> made;
    std::unique_ptr<QueueInstallation>& q = made[n];
    if (!q) q = std::make_unique<QueueInstallation>(n);
    if (!q->error.empty()) {
        state.SkipWithError(q->error.c_str());
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(q->printer(), std::ios::binary | std::ios::trunc);
        state.ResumeTiming();
        const std::string failed = q->run();
        state.PauseTiming();
        const std::string out = slurp(q->printer());
        bytes = out.size();
        if (!failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
        // Every report ends its page with a form feed.
        if (std::count(out.begin(), out.end(), '\f') < n) {
            state.SkipWithError("fewer pages printed than reports queued");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["reports/s"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate);
    state.counters["printed_bytes"] = double(bytes);
    made.erase(n);
}
BENCHMARK(BM_PrintQueue)->Arg(100)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintQueue)->Arg(1000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintQueue)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
