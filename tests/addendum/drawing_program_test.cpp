// The drawing programs through the launcher: kor hands the report over,
// the launcher's stand-in shows what would have run, and the return command
// brings the user back into the form on the same report.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program.h"

namespace {

class DrawingRun : public test_support::ProgramTest {};

TEST_F(DrawingRun, BothDrawingProgramsComeBackToTheFormOnTheSameReport) {
    struct Case {
        const char* word;
        const char* next;
    };
    const Case cases[] = {
        {"DRAW", "C:\\BIN\\PENLINE.EXE C:\\PICS\\DEMO.KOP C:\\PICS\\DEFAULTS.KOP /TARV"},
        {"APEX", "\\APEX\\APEX.EXE DEMO._KO -x C:\\ NUL DEMO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // The stand-in's notice takes Enter; back in the form F3 leaves.
        const auto s = inst.session(std::string("kor DEMO.KOR ") + c.word, "Enter F3 Y q");
        ASSERT_EQ(s.code, 0) << s.out << s.err;
        ASSERT_EQ(s.runs.size(), 3u) << s.run_log;
        const std::string back = std::string("C:\\BIN\\KOR DEMO.KOR ") + c.word;
        EXPECT_EQ(s.runs[0].next_command, c.next);
        EXPECT_EQ(s.runs[0].return_command, back);
        EXPECT_EQ(s.runs[1].command, c.next);
        EXPECT_EQ(s.runs[1].exit, "outside");
        EXPECT_EQ(s.runs[2].command, back);
        EXPECT_EQ(s.runs[2].next_command, "picker.exe");
        ASSERT_NE(s.find("It would have run:"), nullptr);
        // Back where the report was left, with its data.
        const test_support::Screen* form = s.find("Are you sure <Y/N>?");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->row(0).substr(0, 5), "A-1-1");
        EXPECT_TRUE(form->has("Harbor Savings Bank"));
    }
    const std::string api = inst.read("C:\\APEX\\DEMO.API");
    EXPECT_EQ(api.substr(0, api.find("\r\n")), "HSB-24-0173");
}

TEST_F(DrawingRun, TheDrawMenuOfTheSelectionMenuHandsOverAndEscLeavesIt) {
    struct Case {
        const char* keys;     // from the first field of DEMO
        const char* next;     // what the first run of kor left
    };
    const Case cases[] = {
        {"F1 Alt-D Enter Enter F3 Y q",
         "C:\\BIN\\PENLINE.EXE C:\\PICS\\DEMO.KOP C:\\PICS\\DEFAULTS.KOP /TARV"},
        {"F1 Alt-D 2 Enter Enter F3 Y q", "\\APEX\\APEX.EXE DEMO._KO -x C:\\ NUL DEMO"},
        {"F1 Alt-D Down Esc F3 q", "picker.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto s = inst.session("kor DEMO.KOR", c.keys);
        ASSERT_EQ(s.code, 0) << s.out << s.err;
        const test_support::Screen* menu = s.find("DRAW MENU");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->row(12).substr(33, 10), "1. Penline");
        EXPECT_EQ(menu->row(13).substr(33, 10), "2. Apex II");
        ASSERT_FALSE(s.runs.empty());
        EXPECT_EQ(s.runs[0].next_command, c.next);
        if (s.runs.size() > 1) {
            ASSERT_EQ(s.runs.size(), 3u) << s.run_log;
            EXPECT_EQ(s.runs[2].next_command, "picker.exe");
        }
    }
}

TEST_F(DrawingRun, AnApexDirectoryWithoutTheProgramIsReportedAndTheFormOpens) {
    test_support::SessionOptions opt;
    opt.env = {"APEX3=dir:c:\\tools\\apx;x"};
    const auto s = inst.session("kor DEMO.KOR APEX", "Enter F3 Y q", opt);
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    const test_support::Screen* w = s.find("Error...Cannot find APEX II program");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->row(13).substr(22, 21), "C:\\TOOLS\\APX\\APEX.EXE");
    ASSERT_EQ(s.runs.size(), 1u) << s.run_log;
    EXPECT_EQ(s.runs[0].next_command, "picker.exe");
    EXPECT_NE(s.find("Are you sure <Y/N>?"), nullptr);
}

}  // namespace
