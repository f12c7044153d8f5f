// The help screen compiler and the help file built with it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "tests/screen/screen_fixture.h"
#include "tests/support/files.h"

// Runs the hlpc program as a child process on small markup sources and checks the page file it
// writes, or its exit code and error text when the source is bad. The first two tests go through
// run_hlpc, which leaves its source and error files in the test's temporary directory, and then
// read the output back as raw bytes. The last test compiles nothing: it takes the FORM.HLP found
// beside the program directory, checks its size and opens one page in the viewer with a scripted
// keyboard. All of them need TARV_TEST_BIN to locate those files.
extern char** environ;
using namespace screen_test;

using test_support::slurp;

namespace {

std::string bin_dir() {
    const char* d = std::getenv("TARV_TEST_BIN");
    return d ? d : "";
}

struct Compiled {
    // Stays -1 when the child could not be started or did not exit normally, so it differs from
    // the compiler's own 0 and 1.
    int code = -1;
    std::string errors;
};

Compiled run_hlpc(const std::string& source, const std::string& output, const std::string& dir) {
    const std::string src_path = dir + "/src.txt", err_path = dir + "/err.txt";
    // The temporary stream closes at the end of this statement, so the source is on disk before
    // the child starts.
    std::ofstream(src_path, std::ios::binary) << source;
    const std::string prog = bin_dir() + "/hlpc";
    std::vector<std::string> args = {prog, src_path, output};
    std::vector<char*> argv;
    // These pointers refer into the strings of args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 2 is the child's stderr; O_TRUNC drops the messages of an earlier run in the same
    // directory.
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Compiled r;
    pid_t pid;
    if (posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    r.errors = slurp(err_path);
    return r;
}

class Help : public ScreenTest {
protected:
    void SetUp() override {
        if (bin_dir().empty()) GTEST_SKIP() << "TARV_TEST_BIN is not set";
        ScreenTest::SetUp();
    }
};

// Cell (row, col) of page p of a compiled file: character and colour index.
std::pair<int, int> cell(const std::string& file, int p, int row, int col) {
    // Two bytes a cell, 80 cells a row: page 1, row 0, column 8 lies 16 bytes past that page's
    // header.
    const size_t at = size_t(p) * kScreenPageSize + kScreenPageHeader + size_t(row * 80 + col) * 2;
    return {uint8_t(file[at]), uint8_t(file[at + 1])};
}

TEST_F(Help, MarkupPlacesTextColoursAndBoxes) {
    const std::string out = root + "/T.HLP";
    const Compiled c = run_hlpc(
        "@# a comment\n@page\n@fill 1\nAB{7}C{{D\n@row 3\n@centre XY\n@box 5 5 7 10 2\n@@at\n"
        "@page\n\tT\n\xE2\x94\x82\n",
        out, root);
    ASSERT_EQ(c.code, 0) << c.errors;
    const std::string f = slurp(out);
    ASSERT_EQ(f.size(), 2 * kScreenPageSize);
    using P = std::pair<int, int>;
    // Text starts in colour 4; {7} holds to the end of its line, since the later rows are expected
    // in 4 again.
    EXPECT_EQ(cell(f, 0, 0, 0), P('A', 4));
    EXPECT_EQ(cell(f, 0, 0, 2), P('C', 7));
    EXPECT_EQ(cell(f, 0, 0, 3), P('{', 7));
    EXPECT_EQ(cell(f, 0, 0, 4), P('D', 7));
    EXPECT_EQ(cell(f, 0, 0, 5), P(' ', 1));      // the fill
    EXPECT_EQ(cell(f, 0, 1, 0), P(' ', 1));
    // Two characters centred in 80 columns start at (80 - 2) / 2 = 39.
    EXPECT_EQ(cell(f, 0, 3, 39), P('X', 4));
    EXPECT_EQ(cell(f, 0, 4, 0), P('@', 4));
    EXPECT_EQ(cell(f, 0, 5, 5), P(218, 2));
    EXPECT_EQ(cell(f, 0, 7, 10), P(217, 2));
    EXPECT_EQ(cell(f, 0, 6, 7), P(' ', 1));      // a box has no inside
    // The tab moves T to column 8.
    EXPECT_EQ(cell(f, 1, 0, 8), P('T', 4));
    EXPECT_EQ(cell(f, 1, 1, 0), P(179, 4));      // UTF-8 box drawing in the text
    EXPECT_EQ(cell(f, 1, 0, 20), P(' ', 11));    // the default fill
}

TEST_F(Help, BadSourcesNameTheLineAndWriteNothing) {
    struct Case {
        std::string source;
        const char* says;
    };
    std::string tall = "@page\n";
    for (int i = 0; i < 26; ++i) tall += "x\n";
    const Case cases[] = {
        {"text first\n", "line 1"},
        {"@page\n" + std::string(81, 'w') + "\n", "line 2: the row is wider"},
        {tall, "line 27: more than 25 rows"},
        {"@page\n\xE2\x82\xAC\n", "line 2: a character outside"},   // the euro sign
        {"@page\n{G}\n", "line 2"},
        {"@page\n@colour 16\n", "line 2: colour index"},
        {"@page\nx\n@fill 2\n", "line 3"},
        {"@page\n@frame\n", "unknown directive"},
        {"@page\n@box 3 3 3 9\n", "line 2"},
        {"@# nothing\n", "no @page"},
    };
    // Shared by all the cases, so a file written by one would also fail those after it.
    const std::string out = root + "/BAD.HLP";
    for (const Case& k : cases) {
        const Compiled c = run_hlpc(k.source, out, root);
        EXPECT_EQ(c.code, 1) << k.says;
        EXPECT_NE(c.errors.find(k.says), std::string::npos) << c.errors;
        EXPECT_FALSE(std::filesystem::exists(out)) << k.says;
    }
}

TEST_F(Help, ShippedHelpHasEveryPageTheProgramsOpen) {
    const std::string path = bin_dir() + "/../data/FORM.HLP";
    const std::string f = slurp(path);
    ASSERT_FALSE(f.empty()) << path;
    EXPECT_EQ(f.size() % kScreenPageSize, 0u);
    ASSERT_GE(f.size() / kScreenPageSize, 9u);   // pages 0 to 8

    // Page 8 shown through the viewer: a framed screen in the user's colours.
    std::filesystem::copy_file(path, host("FORM.HLP"));
    plat::InputOps ops;
    ops.available = [] { return false; };
    // The screen is captured here because the viewer is still showing the page while it waits for
    // a key; returning Esc (27) lets it finish.
    ops.read = [] {
        seen_rows().push_back(plat::screen_row(1));
        const plat::Cell corner = plat::video_get(0, 0);
        seen_rows().push_back(std::to_string(corner.ch) + "/" + std::to_string(corner.attr));
        return uint16_t(27);
    };
    plat::input_install(ops);
    view_screen_file("C:\\FORM.HLP", 8);
    // One read adds two entries, so this also proves that a single key closed the viewer.
    ASSERT_EQ(seen_rows().size(), 2u);
    EXPECT_NE(seen_rows()[0].find("PRINT MENU"), std::string::npos) << seen_rows()[0];
    EXPECT_EQ(seen_rows()[1], "218/" + std::to_string(attr_of(3)));
}

}  // namespace
