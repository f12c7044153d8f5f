// Small helpers shared by the test binaries.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

// A document library's bytes: version 511, the entry count (`count`, or the
// number of entries when negative), each entry's strings NUL-ended and 0x1A.
inline std::string library_file(const std::vector<std::vector<std::string>>& entries, int count = -1) {
    const unsigned n = count < 0 ? unsigned(entries.size()) : unsigned(count);
    std::string out = {char(511 & 0xFF), char(511 >> 8), char(n & 0xFF), char(n >> 8)};
    for (const auto& e : entries) {
        for (const std::string& s : e) out += s + '\0';
        out += '\x1A';
    }
    return out;
}

// The whole file, bytes as they are ("" when it cannot be read).
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh directory under the temporary directory, removed with everything in
// it when it goes (read-only entries a test left are made writable first).
struct TempDir {
    std::string path;
    explicit TempDir(const char* tag = "tarv") {
        std::string t = (std::filesystem::temp_directory_path() / tag).string() + "-XXXXXX";
        if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp " + t + ": " + std::strerror(errno));
        path = t;
    }
    ~TempDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto& e : fs::recursive_directory_iterator(path, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes `bytes` to `rel` inside, making the directories on the way;
    // returns the host path.
    std::string file(const std::string& rel, const std::string& bytes = "x") const {
        const std::string p = path + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

// A built program: TARV_TEST_BIN is set by CTest.
inline std::string bin(const char* name) {
    const char* dir = std::getenv("TARV_TEST_BIN");
    return std::string(dir ? dir : "build/bin") + "/" + name;
}

// Runs args[0] with the test's environment, less the TARV_ settings of the
// test run itself (TARV_TEST_BIN stays), plus `env_extra`. Standard output
// and error go to the files named (appended to one when both are the same),
// or stay the test's own when empty; `cwd` empty keeps the directory. Returns
// the exit code, 128 + n for signal n, -1 when it could not start.
inline int run(const std::vector<std::string>& args, const std::vector<std::string>& env_extra,
               const std::string& out = {}, const std::string& err = {},
               const std::string& cwd = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TARV_", 5) != 0 || std::strncmp(*e, "TARV_TEST_BIN=", 14) == 0)
            env.push_back(*e);
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    std::vector<char*> envp, argv;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!err.empty())
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(),
                                         O_WRONLY | O_CREAT | (err == out ? O_APPEND : O_TRUNC), 0600);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid;
    int code = -1;
    if (::posix_spawn(&pid, a[0].c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    return code;
}

}  // namespace test_support
