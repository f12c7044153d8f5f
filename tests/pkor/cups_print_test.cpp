// Printing through CUPS: a print server of the test's own (configuration,
// spool and socket in a temporary directory) with one raw queue whose
// device appends each job to a file; the demo report printed on a printer
// whose device is cups:QUEUE reaches that file byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/program.h"

extern char** environ;

namespace {

using test_support::Session;

std::string find_program(const char* name) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        const std::string p = std::string(dir) + "/" + name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

// cupsd in the foreground on a socket in `dir`, stopped with the object.
class PrintServer {
public:
    explicit PrintServer(const std::string& dir) : dir_(dir) {}
    ~PrintServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status;
            ::waitpid(pid_, &status, 0);
        }
    }
    std::string socket() const { return dir_ + "/cups.sock"; }
    std::string output() const { return dir_ + "/queue.out"; }

    // Starts it with the queue `queue`; "" when it runs, else why not.
    std::string start(const std::string& cupsd, const std::string& queue) {
        namespace fs = std::filesystem;
        for (const char* d : {"spool", "cache", "state", "tmp", "log", "bin/backend", "bin/daemon", "bin/filter"})
            fs::create_directories(dir_ + "/" + d);
        // As root the server runs its jobs as lp, which must reach the spool.
        ::chmod(dir_.c_str(), 0755);
        const bool root = ::geteuid() == 0;
        std::ofstream(dir_ + "/cups-files.conf")
            << "ServerRoot " << dir_ << "\nServerBin " << dir_ << "/bin\nRequestRoot " << dir_
            << "/spool\nCacheDir " << dir_ << "/cache\nStateDir " << dir_ << "/state\nTempDir " << dir_
            << "/tmp\nErrorLog " << dir_ << "/log/error_log\nAccessLog " << dir_
            << "/log/access_log\nPageLog " << dir_ << "/log/page_log\nFileDevice Yes\n"
            << (root ? "" : "User " + std::to_string(::geteuid()) + "\nGroup " + std::to_string(::getegid()) + "\n");
        std::ofstream(dir_ + "/cupsd.conf")
            << "Listen " << socket() << "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
               "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        // A raw queue, no driver: the bytes reach the device as lp sent them.
        // The device is a backend of the test's own that appends each job
        // to a file (run as root when only its owner may run it).
        std::ofstream(dir_ + "/printers.conf") << "<Printer " << queue << ">\nDeviceURI tarvfile:" << output()
                                               << "\nState Idle\nAccepting Yes\n</Printer>\n";
        const std::string backend = dir_ + "/bin/backend/tarvfile";
        std::ofstream(backend) << "#!/bin/sh\n[ $# -eq 0 ] && exit 0\nout=${DEVICE_URI#tarvfile:}\n"
                                  "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n";
        ::chmod(backend.c_str(), 0700);
        const std::string exec = find_program("cups-exec").empty() ? "/usr/lib/cups/daemon/cups-exec"
                                                                    : find_program("cups-exec");
        fs::create_symlink(exec, dir_ + "/bin/daemon/cups-exec");

        const std::string log = dir_ + "/cupsd.out";
        std::vector<std::string> args = {cupsd, "-f", "-c", dir_ + "/cupsd.conf", "-s", dir_ + "/cups-files.conf"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        const int rc = ::posix_spawn(&pid_, cupsd.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return "cupsd did not start";
        for (int i = 0; i < 100; ++i) {
            int status;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "cupsd ended at once: " + test_support::slurp(log) +
                       test_support::slurp(dir_ + "/log/error_log");
            }
            struct stat st{};
            if (::stat(socket().c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "cupsd made no socket in 5 s: " + test_support::slurp(dir_ + "/log/error_log");
    }

private:
    std::string dir_;
    pid_t pid_ = -1;
};

class CupsPrint : public test_support::ProgramTest {};

TEST_F(CupsPrint, TheDemoReportReachesTheQueueThroughLp) {
    const std::string cupsd = find_program("cupsd"), lp = find_program("lp");
    if (cupsd.empty() || lp.empty())
        GTEST_SKIP() << "cupsd or lp is not installed (apt-get install cups-daemon cups-client)";
    test_support::TempDir dir{"tarv-cups"};
    PrintServer server(dir.path);
    const std::string why = server.start(cupsd, "tarv_test");
    if (!why.empty()) GTEST_SKIP() << "cupsd cannot run here: " << why;

    // What the text printer sends, as a file printer has it.
    Session s = inst.session("pkor DEMO.KOR", "Enter F3 Y q");
    const std::string want = inst.read("C:\\OUT\\PRN.TXT");
    ASSERT_NE(want.find("Harbor Savings Bank"), std::string::npos) << s.run_log;

    inst.setting("PRN", "cups:tarv_test");
    s = inst.session("pkor DEMO.KOR", "Enter F3 Y q", {false, {"CUPS_SERVER=" + server.socket()}});
    EXPECT_EQ(s.runs.at(0).exit, "0") << s.run_log;
    std::string got;
    for (int i = 0; i < 200 && got.size() < want.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        got = test_support::slurp(server.output());
    }
    EXPECT_EQ(got, want);
}

}  // namespace
