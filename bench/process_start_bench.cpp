// Start-up cost of the form program: exec to its first painted frame on the
// headless screen (the first wait for a key ends the run, as the key script
// is empty), against a program that only starts and exits.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/launch_block.h"

extern char** environ;

namespace {

// The environment variable wins over the directory set at build time. It is enough that it is set:
// an empty value is used as it is.
std::string bin_dir() {
    const char* d = std::getenv("TARV_BENCH_BIN");
    return d ? d : TARV_BIN_DIR;
}

// Returns the program's exit code, or -1 if it could not be started or was ended by a signal. The
// vectors come by value, so the pointers gathered below stay valid and writable throughout the
// call.
int spawn_wait(const std::string& prog, std::vector<std::string> args, std::vector<std::string> env) {
    std::vector<char*> argv{const_cast<char*>(prog.c_str())}, envp;
    for (auto& a : args) argv.push_back(a.data());
    // posix_spawn() finds the end of both lists by a null pointer, so each needs one even when it
    // has no entries.
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_KorToFirstFrame(benchmark::State& state) {
    std::string err;
    const std::string block = plat::launch_block_create("/tmp", err);
    uint8_t* p = plat::launch_block_open(block, err);
    // The block is filled in before the first start. Each child finds it through the path in
    // TARV_BLOCK.
    p[plat::lb::kMarker] = plat::kLogonMarker;
    p[plat::lb::kModuleCode] = plat::kKorModuleCode;
    p[plat::lb::kHeadSize + plat::lb::kAccessFlags] = 5;
    // This is the child's whole environment; nothing is inherited from the benchmark.
    const std::vector<std::string> env = {"TARV_HEADLESS=1", "TARV_KEYS=", "TARV_BLOCK=" + block,
                                          "PATH=/usr/bin:/bin"};
    const std::string kor = bin_dir() + "/kor";
    for (auto _ : state) {
        // 86 is the only exit code taken as success. A normal exit with 0 counts as a failure too,
        // as does the -1 of a failed start.
        if (spawn_wait(kor, {"JONES.KOR"}, env) != 86) {
            state.SkipWithError("kor did not reach its first wait for a key");
            // SkipWithError() does not leave the loop by itself. The break also leads to the
            // removal of the block below.
            break;
        }
    }
    plat::launch_block_remove(block);
}
BENCHMARK(BM_KorToFirstFrame)->Unit(benchmark::kMillisecond);

// Goes through the same spawn_wait(), so the cost of spawning and waiting is in both figures and
// their difference is the form program's own.
void BM_StartAndExitOnly(benchmark::State& state) {
    const std::string noop = bin_dir() + "/noop_program";
    for (auto _ : state) {
        if (spawn_wait(noop, {}, {"PATH=/usr/bin:/bin"}) != 0) {
            state.SkipWithError("noop_program failed");
            break;
        }
    }
}
BENCHMARK(BM_StartAndExitOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
