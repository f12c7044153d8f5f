// Program execution: command-line words, where a DOS program word leads, and
// what a real child gets and gives back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dosfs.h"
#include "platform/process.h"
#include "tests/support/files.h"

using namespace plat;

using test_support::slurp;

namespace {

// Each test gets its own temporary directory as drive C:. The drive and program maps outlive a
// single test object, so they are cleared both before and after each test; otherwise one test's
// names would resolve in the next.
class Process : public ::testing::Test {
protected:
    std::string root;   // drive C:

    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array and not
        // a string literal.
        char t[] = "/tmp/tarv-process-XXXXXX";
        root = ::mkdtemp(t);
        std::filesystem::create_directories(root + "/bin");
        dosfs_unmap_all();
        dosfs_map_drive('C', root);
        dosfs_set_current_drive('C');
        process_unmap_all();
        // With an empty runner, run_command_line starts real children, which the exit code and
        // argument tests depend on.
        process_set_runner({});
    }
    void TearDown() override {
        process_unmap_all();
        dosfs_unmap_all();
        std::filesystem::remove_all(root);
    }
    // Returns the host path, ready to be used as a program map target. The directory part of rel
    // must already exist; SetUp creates only bin.
    std::string script(const std::string& rel, const std::string& body, bool executable = true) {
        std::string path = root + "/" + rel;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file. A script still open for writing could not be executed on Linux ("text file
        // busy").
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), executable ? 0755 : 0644);
        return path;
    }
};

// Runs of blanks and tabs collapse and yield no empty words. Quotes stay in the words as ordinary
// characters, so "a b" in quotes becomes two words, each keeping its one quote mark.
TEST(SplitCommandLine, BlanksSeparateAndNothingQuotes) {
    struct Case { const char* line; std::vector<std::string> words; };
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"KOR", {"KOR"}},
        {"  C:\\BIN\\PKOR   JONES.KOR\t/S  ", {"C:\\BIN\\PKOR", "JONES.KOR", "/S"}},
        {"ECHO \"a b\" 'c d'", {"ECHO", "\"a", "b\"", "'c", "d'"}},
        {"A;B|C", {"A;B|C"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_command_line(c.line), c.words) << c.line;
}

TEST_F(Process, ResolvesThroughTheProgramMapThenTheDrives) {
    process_map_program("KOR", "/bin/true");
    process_map_program("pkor.exe", "/bin/false");   // stored by name without extension
    // The host has bin in lower case and TOOL.EXE in upper case, yet C:\BIN\TOOL.EXE and
    // c:\bin\tool.exe both have to give this exact path: matching ignores case and the result
    // carries the spelling on disk.
    const std::string tool = script("bin/TOOL.EXE", "exit 0\n");
    script("bin/NOTES.TXT", "exit 0\n", false);
    struct Case { const char* word; std::string host; };
    const Case found[] = {
        {"KOR", "/bin/true"},
        {"kor", "/bin/true"},
        {"C:\\ANY\\DIR\\KOR.EXE", "/bin/true"},   // the map wins, whatever the directory
        {"D:KOR.COM", "/bin/true"},
        {"PKOR", "/bin/false"},
        {"C:\\BIN\\TOOL.EXE", tool},
        {"c:\\bin\\tool.exe", tool},
        {"C:\\BIN\\TOOL", tool},                  // DOS adds .COM / .EXE
        {"\\BIN\\TOOL.EXE", tool},                // current drive
        {"C:/BIN/TOOL.EXE", tool},
    };
    for (const Case& c : found) {
        std::string host, error;
        EXPECT_TRUE(resolve_program(c.word, host, error)) << c.word << ": " << error;
        EXPECT_EQ(host, c.host) << c.word;
    }
    // The ".." entry has a real target to miss: the root lies two levels below /, so climbing out
    // of the drive would reach the host's /bin/true. Stopped at the root, it means bin/true on
    // drive C:, which does not exist.
    const char* not_found[] = {
        "TOOL.EXE",                 // a bare name is never searched for
        "sh",                       // not even when the host has it on $PATH
        "/bin/true",                // a host path is not a DOS path
        "C:\\BIN\\NOTES.TXT",       // not executable
        "C:\\BIN",                  // a directory
        "C:\\BIN\\",
        "C:\\..\\..\\bin\\true",    // ".." stops at the drive root
        "E:\\BIN\\TOOL.EXE",        // drive not mapped
        "",
    };
    for (const char* word : not_found) {
        std::string host = "unchanged", error;
        EXPECT_FALSE(resolve_program(word, host, error)) << word << " -> " << host;
        EXPECT_FALSE(error.empty()) << word;
    }
}

TEST_F(Process, NotFoundSaysWhichProgram) {
    std::string host, error;
    EXPECT_FALSE(resolve_program("ocrfill.exe", host, error));
    // The name is reported in upper case however it was typed, and below, the arguments of the
    // command line are left out of the message.
    EXPECT_EQ(error, "Program not found: OCRFILL.EXE");
    RunResult r = run_command_line("OCRFILL.EXE /i: /o:C:\\DATA\\JONES.KOR");
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.error, "Program not found: OCRFILL.EXE");
    // A map entry that points nowhere is reported, not run.
    process_map_program("GONE", root + "/missing");
    EXPECT_FALSE(resolve_program("GONE", host, error));
    EXPECT_NE(error.find("GONE"), std::string::npos);
}

TEST_F(Process, ExitCodesOfARealChild) {
    process_map_program("T", "/bin/true");
    process_map_program("F", "/bin/false");
    process_map_program("SEVEN", script("bin/SEVEN", "exit 7\n"));
    // The shell signals itself and dies before it reaches exit 0. Death by signal is reported the
    // way shells do it, as 128 plus the signal number: 128 + 15 = 143 for SIGTERM.
    process_map_program("KILLED", script("bin/KILLED", "kill -TERM $$\nexit 0\n"));
    struct Case { const char* line; int code; };
    const Case cases[] = {{"T", 0}, {"F", 1}, {"SEVEN A B", 7}, {"KILLED", 128 + SIGTERM}};
    for (const Case& c : cases) {
        RunResult r = run_command_line(c.line);
        EXPECT_TRUE(r.started) << c.line << ": " << r.error;
        EXPECT_EQ(r.exit_code, c.code) << c.line;
    }
    // An empty line splits into no words, so there is no program to name and nothing is started,
    // just as with an empty word list.
    EXPECT_FALSE(run_command_line("").started);
    EXPECT_FALSE(run_program({}).started);
}

TEST_F(Process, ACapturedComplaintIsItsLastLineInPlainAscii) {
    // The shell's printf decodes the octal escapes into an ESC byte and the two UTF-8 bytes of one
    // accented letter. In the expected message the ESC has become a space, each non-ASCII byte a
    // question mark, and the blank line at the end is passed over.
    process_map_program("SAY", script("bin/SAY", "printf 'first\\nspooler: C:\\\\X \\033[1m\\303\\251\\n\\n' >&2\nexit 1\n"));
    RunResult r = run_program({"SAY"}, true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message, "spooler: C:\\X  [1m??");
    // Not asked for: the error output goes where the parent's goes.
    EXPECT_EQ(run_program({"SAY"}).message, "");
}

TEST_F(Process, ArgumentsArriveLiterallyWithTheChildEnvironment) {
    const std::string out = root + "/argv.txt";
    // Quoting "$@" keeps each argument whole on a line of its own, so the file shows exactly where
    // the word boundaries fell.
    process_map_program("ECHO", script("bin/ECHO", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ARGV_OUT\"\n"
                                                   "printf 'env=%s\\n' \"$TARV_TEST_VALUE\" >> \"$ARGV_OUT\"\n"));
    ::setenv("TARV_TEST_VALUE", "inherited", 1);
    process_set_child_env("ARGV_OUT", out);
    process_set_child_env("TARV_TEST_VALUE", "first");
    process_set_child_env("TARV_TEST_VALUE", "given");   // the last one counts
    // A shell would expand $HOME, split at the semicolon, match *.KOR, run id and redirect to x.
    // All of it has to arrive as plain text in five arguments.
    RunResult r = run_command_line("ECHO $HOME;ls *.KOR `id` C:\\DATA\\X.KOR >x");
    ::unsetenv("TARV_TEST_VALUE");
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(slurp(out), "$HOME;ls\n*.KOR\n`id`\nC:\\DATA\\X.KOR\n>x\nenv=given\n");
    EXPECT_FALSE(std::filesystem::exists(root + "/x"));
}

TEST_F(Process, ChildGetsDefaultInterruptsAndTheParentKeepsItsOwn) {
    const std::string out = root + "/sigign.txt";
    // $$ is the shell's own process id, so grep reads the mask the shell was started with, not its
    // own. Ignored signals stay ignored across exec, so the child has to have them reset before
    // the program starts.
    process_map_program("SIG", script("bin/SIG", "grep SigIgn /proc/$$/status > \"$SIG_OUT\"\n"));
    process_set_child_env("SIG_OUT", out);
    // process_ignore_interrupts changes the whole test process, so the old SIGINT action is kept
    // here and put back at the end.
    struct sigaction before{};
    ::sigaction(SIGINT, nullptr, &before);
    process_ignore_interrupts();
    RunResult r = run_command_line("SIG");
    ASSERT_TRUE(r.started) << r.error;
    const std::string line = slurp(out);
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    // The mask is hexadecimal and follows the seven characters of "SigIgn:"; stoull skips the tab.
    // Signal n is bit n - 1, so SIGINT (2) is 0x2 and SIGQUIT (3) is 0x4.
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP})
        EXPECT_EQ(ignored & (1ULL << (sig - 1)), 0u) << "signal " << sig << " ignored in the child";
    struct sigaction after{};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);   // as process_ignore_interrupts left it
    ::sigaction(SIGINT, &before, nullptr);
    ::signal(SIGQUIT, SIG_DFL);
    ::signal(SIGTSTP, SIG_DFL);
}

TEST_F(Process, RunnerSeesTheResolvedProgramAndTheDosWords) {
    process_map_program("KOR", "/bin/true");
    std::string seen_host;
    std::vector<std::string> seen_argv;
    process_set_runner([&](const std::string& host, const std::vector<std::string>& argv) {
        seen_host = host;
        seen_argv = argv;
        // /bin/true would exit with 0, so getting 3 back shows that the runner's result was used
        // and no child was started.
        return RunResult{true, 3, ""};
    });
    RunResult r = run_command_line("C:\\BIN\\KOR  JONES.KOR");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(seen_host, "/bin/true");
    // The first word stays as typed in DOS form; the host path travels separately.
    EXPECT_EQ(seen_argv, (std::vector<std::string>{"C:\\BIN\\KOR", "JONES.KOR"}));
    // Cleared so that a value left from the first run cannot hide whether the runner was called
    // again.
    seen_host.clear();
    EXPECT_FALSE(run_command_line("NOWHERE.EXE").started);
    EXPECT_TRUE(seen_host.empty());   // unresolved programs never reach the runner
    // The runner holds references to this test's locals, so it must be gone before they are.
    process_set_runner({});
}

TEST_F(Process, ComspecOnlyWhenItResolves) {
    const char* saved = std::getenv("COMSPEC");
    // Copied because setenv and unsetenv may invalidate the pointer from getenv. Afterwards saved
    // only tells whether the variable was set at all.
    std::string keep = saved ? saved : "";
    script("bin/CMD.EXE", "exit 0\n");
    struct Case { const char* value; const char* expect; };
    // /bin/sh exists on the host but is not a DOS path, so it falls back like a missing file. No
    // COMMAND.COM is created on the drive: the fallback is returned without having to resolve.
    const Case cases[] = {
        {nullptr, "COMMAND.COM"},
        {"C:\\BIN\\CMD.EXE", "C:\\BIN\\CMD.EXE"},
        {"/bin/sh", "COMMAND.COM"},
        {"C:\\BIN\\MISSING.EXE", "COMMAND.COM"},
    };
    for (const Case& c : cases) {
        if (c.value)
            ::setenv("COMSPEC", c.value, 1);
        else
            ::unsetenv("COMSPEC");
        // The value comes back as the DOS path from the variable, not as the host path it resolves
        // to.
        EXPECT_EQ(comspec(), c.expect) << (c.value ? c.value : "(unset)");
    }
    if (saved)
        ::setenv("COMSPEC", keep.c_str(), 1);
    else
        ::unsetenv("COMSPEC");
}

}  // namespace
