// The drawing hand-over in-process: the APEX3 directory, both command lines,
// the exchange file, the missing program's window and a save given up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "addendum/drawing.h"
#include "addendum/sections.h"
#include "form/form.h"
#include "platform/keyboard.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace lb = plat::lb;
namespace fs = std::filesystem;

std::string g_rows[25];   // the screen at the last key read (CP437)
// Each read overwrites all 25 rows, so a test sees the screen as it stood at the last key asked
// for. The 13 it returns is the code of Enter, which closes a waiting window.
uint16_t capture_and_enter() {
    for (int r = 0; r < 25; ++r) g_rows[r] = screen_test::cells(r, 0, 80);
    return 13;
}

// Counts the saver calls. Tests that check the count set it to 0 before each run, since both
// savers add to the same counter.
int g_saves = 0;
int saver_ok(const char*) { return ++g_saves, 0; }
int saver_gave_up(const char*) { return ++g_saves, kSaverGaveUp; }

// Gives each test the drives, directories and program names the command lines are built from, with
// JONES.KOR as the current report. The matching host directories exist but hold no programs, so a
// test that needs one creates the file itself.
class Drawing : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ::unsetenv("APEX3");
        for (int k : {lb::DATPATH, lb::DEFPATH, lb::PIMPATH, lb::ADDPATH})
            set_field(lb::path_drive(k), "C:");
        set_field(lb::path_dir(lb::DATPATH), "\\DATA\\");
        set_field(lb::path_dir(lb::ADDPATH), "\\DATA\\");
        set_field(lb::path_dir(lb::DEFPATH), "\\DEFAULT\\");
        set_field(lb::path_dir(lb::PIMPATH), "\\PICS\\");
        set_field(lb::kReportExt, "KOR");
        set_field(lb::prog_drive(lb::kDrawProgram), "C:");
        set_field(lb::prog_dir(lb::kDrawProgram), "\\BIN\\");
        set_field(lb::prog_drive(lb::kFormProgram), "C:");
        set_field(lb::prog_dir(lb::kFormProgram), "\\BIN\\");
        set_field(lb::prog_name(lb::kFormProgram), "KOR");
        for (const char* d : {"DATA", "DEFAULT", "PICS", "BIN"}) fs::create_directories(host(d));
        alloc_field_values();
        alloc_addendum_pool();
        set_addenda_report("JONES.KOR");
        g_saves = 0;
        // Installed anew for every test, so the saver that gives up in one test does not carry
        // over into the next.
        set_report_saver(saver_ok);
    }
    void TearDown() override {
        ::unsetenv("APEX3");
        free_field_values();
        ScreenTest::TearDown();
    }
    // Reads the zero-terminated string at an offset of the block; an empty result means no command
    // was left there.
    std::string head(size_t offset) const {
        return reinterpret_cast<const char*>(block + offset);
    }
    // Replaces the keyboard input with one that reports no key waiting yet answers each read with
    // Enter, so a window that waits for a key cannot hang the test.
    static void answer_every_key_with_enter() {
        plat::InputOps ops;
        ops.available = [] { return false; };
        ops.read = capture_and_enter;
        plat::input_install(ops);
    }
};

// The value after "dir:" runs to a semicolon or the end, is put in upper case and gets a closing
// backslash only if it lacks one. Null, an empty string and a value without "dir:" all give the
// default.
TEST(ApexDirectory, FromTheVariableInAnyCaseElseTheDefault) {
    struct Case {
        const char* apex3;
        const char* dir;
    };
    const Case cases[] = {
        {"dir:d:\\tools\\apx;x", "D:\\TOOLS\\APX\\"},
        {"DIR:D:\\TOOLS\\APX\\", "D:\\TOOLS\\APX\\"},
        {"mode=2;Dir:e:\\a", "E:\\A\\"},
        {nullptr, "\\APEX\\"},
        {"", "\\APEX\\"},
        {"mode=2", "\\APEX\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(apex_directory(c.apex3), c.dir) << (c.apex3 ? c.apex3 : "unset");
}

TEST_F(Drawing, PenlineCommandLinesNameThePictureFilesAndTheWayBack) {
    draw_commands c = penline_commands();
    EXPECT_EQ(c.program, "C:\\BIN\\PENLINE.EXE");
    // A missing program only clears the usable flag; both command lines are still built in full.
    EXPECT_FALSE(c.usable);
    // With no DEFAULTS.KOP in DEFPATH, the default picture is named in the PIMPATH directory
    // instead.
    EXPECT_EQ(c.next, "C:\\BIN\\PENLINE.EXE C:\\PICS\\JONES.KOP C:\\PICS\\DEFAULTS.KOP /TARV");
    EXPECT_EQ(c.ret, "C:\\BIN\\KOR JONES.KOR DRAW");

    // The default picture in DEFPATH is taken first; the DEFAULTS report's
    // own picture lives there too.
    std::ofstream(host("DEFAULT/DEFAULTS.KOP")) << "x";
    std::ofstream(host("BIN/PENLINE.EXE")) << "x";
    set_addenda_report("DEFAULTS.KOR");
    c = penline_commands();
    EXPECT_TRUE(c.usable);
    EXPECT_EQ(c.next,
              "C:\\BIN\\PENLINE.EXE C:\\DEFAULT\\DEFAULTS.KOP C:\\DEFAULT\\DEFAULTS.KOP /TARV");
    EXPECT_EQ(c.ret, "C:\\BIN\\KOR DEFAULTS.KOR DRAW");
}

TEST_F(Drawing, ApexCommandLineCarriesTheExtensionAndTheDirectory) {
    draw_commands c = apex_commands();
    EXPECT_EQ(c.program, "\\APEX\\APEX.EXE");
    EXPECT_FALSE(c.usable);
    // The report name's extension is an underscore and the first two letters of the report
    // extension: KOR gives _KO, and SAM below gives _SA.
    EXPECT_EQ(c.next, "\\APEX\\APEX.EXE JONES._KO -x C:\\ NUL JONES");
    EXPECT_EQ(c.ret, "C:\\BIN\\KOR JONES.KOR APEX");

    set_field(lb::kReportExt, "SAM");
    set_addenda_report("JONES.SAM");
    ::setenv("APEX3", "dir:d:\\tools\\apx;x", 1);
    // Drive D: is the directory "d" under the test root, so the file made here is what the program
    // path resolves to.
    fs::create_directories(root + "/d/TOOLS/APX");
    std::ofstream(root + "/d/TOOLS/APX/APEX.EXE") << "x";
    c = apex_commands();
    EXPECT_EQ(c.program, "D:\\TOOLS\\APX\\APEX.EXE");
    EXPECT_TRUE(c.usable);
    EXPECT_EQ(c.next, "D:\\TOOLS\\APX\\APEX.EXE JONES._SA -x C:\\ NUL JONES");
}

// Besides the blank, the cases cover a character DOS does not allow in a path and an 11-letter
// name, longer than the eight a DOS name can have.
TEST_F(Drawing, AnApexDirectoryThatIsNoPlainPathIsNotTaken) {
    // A blank would split the command line into other words.
    for (const char* value : {"DIR:C:\\APEX X\\", "DIR:C:\\AP|EX", "DIR:C:\\TOOLONGNAME\\"}) {
        ::setenv("APEX3", value, 1);
        EXPECT_FALSE(apex_commands().usable) << value;
    }
}

TEST_F(Drawing, ExchangeFileHoldsNineLinesFromPageA) {
    // A line break read from a damaged report stays inside its line.
    const char* values[] = {"Harbor Bank", "HSB-1", "Whitcomb", "Ma\r\nine", "1418 Alder Road"};
    for (int f = 0; f < 5; ++f) {
        const std::string id = "A-1-" + std::to_string(f + 1);
        set_field_value(*field_by_number(field_id_to_number(id.c_str())), values[f]);
    }
    fs::create_directories(host("APEX"));
    ASSERT_TRUE(write_apex_exchange("C:\\APEX\\"));
    std::ifstream in(host("APEX/JONES.API"), std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    // The lines do not follow the field order: A-1-2, A-1-3 and A-1-5 come first, A-1-4 is the
    // sixth and A-1-1 the eighth. CR and LF each become one blank, hence two inside "Ma  ine".
    // Fields without a value still give an empty line, which keeps the count at nine.
    EXPECT_EQ(got.str(),
              "HSB-1\r\nWhitcomb\r\n1418 Alder Road\r\n\r\n\r\nMa  ine\r\n\r\nHarbor Bank\r\n\r\n");
    // A directory that does not exist makes the write fail.
    EXPECT_FALSE(write_apex_exchange("C:\\NOWHERE\\"));
}

TEST_F(Drawing, AMissingProgramIsShownInAWindowAfterTheSave) {
    struct Case {
        void (*run)();
        const char* message;
        int row, col;
        const char* path;   // on the row below, or nullptr
    };
    // The messages are centred in 80 columns: 32 characters start at (80 - 32) / 2 = 24, and 35
    // start at 22. The path starts in the same column as its message.
    const Case cases[] = {
        {run_penline, "Error...Cannot find Draw program", 12, 24, nullptr},
        {run_apex, "Error...Cannot find APEX II program", 12, 22, "\\APEX\\APEX.EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        g_saves = 0;
        clear_screen(11);
        // Taken before the run, as the reference for the check that the window restored what it
        // covered.
        const std::string before = plat::screen_text();
        answer_every_key_with_enter();
        c.run();
        EXPECT_EQ(g_saves, 1);
        EXPECT_EQ(g_rows[c.row].substr(size_t(c.col), std::strlen(c.message)), c.message);
        if (c.path) {
            EXPECT_EQ(g_rows[c.row + 1].substr(size_t(c.col), std::strlen(c.path)), c.path);
        }
        // Nothing handed over, the screen put back.
        EXPECT_EQ(head(lb::kNextCommand), "");
        EXPECT_EQ(head(lb::kReturnCommand), "");
        EXPECT_EQ(plat::screen_text(), before);
        EXPECT_EQ(window_depth(), 0);
    }
}

TEST_F(Drawing, ASaveGivenUpHandsNothingOver) {
    // Both programs exist here, so the refused save is what stops the hand-over, not the
    // missing-program window.
    std::ofstream(host("BIN/PENLINE.EXE")) << "x";
    fs::create_directories(host("APEX"));
    std::ofstream(host("APEX/APEX.EXE")) << "x";
    set_report_saver(saver_gave_up);
    for (void (*run)() : {run_penline, run_apex}) {
        g_saves = 0;
        run();   // would end the program if it handed over
        EXPECT_EQ(g_saves, 1);
        EXPECT_EQ(head(lb::kNextCommand), "");
        EXPECT_EQ(head(lb::kReturnCommand), "");
    }
    // The APEX directory exists, so the file's absence shows that the exchange file is not written
    // when the save is given up.
    EXPECT_FALSE(fs::exists(host("APEX/JONES.API")));
}

}  // namespace
