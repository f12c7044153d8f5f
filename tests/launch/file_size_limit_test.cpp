// A file-size limit (ulimit -f, prlimit --fsize) makes a save fail like a
// full disk: the program asks "Error writing ... A=Abort/R=Retry" and the
// old report stays as it was, instead of dying of SIGXFSZ with the edits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

// Collects what the programs write into a FIFO: a limit on file sizes does
// not apply to it, so the screen log survives the limit on everything else.
class FifoLog {
public:
    explicit FifoLog(std::string path) : path_(std::move(path)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        reader_ = std::thread([this] {
            while (!done_) {
                const int fd = ::open(path_.c_str(), O_RDONLY);   // waits for a writer
                if (fd < 0) break;
                char buf[4096];
                for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text_.append(buf, size_t(n));
                ::close(fd);
            }
            finished_ = true;
        });
    }
    // Everything written, once the writers are gone.
    std::string finish() {
        done_ = true;
        while (!finished_) {   // wake a reader that waits in open
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reader_.join();
        return text_;
    }
    ~FifoLog() {
        if (reader_.joinable()) finish();
    }

private:
    std::string path_, text_;
    std::atomic<bool> done_{false}, finished_{false};
    std::thread reader_;
};

class FileSizeLimit : public ProgramTest {};

TEST_F(FileSizeLimit, ASaveOverTheLimitAsksAndKeepsTheOldReport) {
    ASSERT_EQ(inst.session("kor JONES.KOR", "\"first\" F3 Y q").code, 0);
    const std::string old = inst.read("C:\\DATA\\JONES.KOR");
    ASSERT_GT(old.size(), 100u);

    // kor alone runs under the limit: smaller than the report, larger than
    // anything else it writes.
    const std::string wrapper = inst.tmp.path + "/kor-limited";
    std::ofstream(wrapper) << "#!/bin/sh\nexec /usr/bin/prlimit --fsize=100 " << bin("kor")
                           << " \"$@\"\n";
    fs::permissions(wrapper, fs::perms::owner_all);
    inst.setting("KOR", wrapper);

    const std::string keys = inst.tmp.path + "/limited-keys";
    std::ofstream(keys) << "Ctrl-Y \"second\" F3 Y R A Esc N Esc Y q";
    FifoLog screens(inst.tmp.path + "/limited-screens");
    const std::string out = inst.tmp.path + "/limited.out";
    const int code = run({bin("tarvrun"), "-C", inst.dir, "kor", "JONES.KOR"},
                         {"TARV_HEADLESS=1", "TARV_KEYS_FILE=" + keys,
                          "TARV_SCREEN_LOG=" + inst.tmp.path + "/limited-screens",
                          "TARV_RUN_LOG=" + inst.tmp.path + "/limited-runs",
                          "XDG_RUNTIME_DIR=" + inst.runtime_dir()},
                         out, out);
    Session s;
    s.screens = parse_screen_log(screens.finish());
    EXPECT_EQ(code, 0) << slurp(out);

    // The prompt came, for the first try and the retry, and A gave up.
    int prompts = 0;
    for (const Screen& f : s.screens)
        if (f.row(23).find("Error writing") != std::string::npos) ++prompts;
    EXPECT_EQ(prompts, 2) << slurp(out);
    const Screen* prompt = s.find("Error writing");
    ASSERT_NE(prompt, nullptr) << slurp(out);
    EXPECT_NE(prompt->row(23).find("JONES.KOR:  A=Abort/R=Retry"), std::string::npos)
        << prompt->row(23);
    // kor was not killed (153 would be SIGXFSZ).
    const auto runs = parse_run_log(slurp(inst.tmp.path + "/limited-runs"));
    ASSERT_FALSE(runs.empty());
    EXPECT_NE(runs[0].exit, "153");
    EXPECT_EQ(inst.read("C:\\DATA\\JONES.KOR"), old);
    for (const auto& e : fs::directory_iterator(inst.host("C:\\DATA")))
        EXPECT_EQ(e.path().filename().string().find(".JONES.KOR."), std::string::npos)
            << "temporary left: " << e.path();
}

}  // namespace
