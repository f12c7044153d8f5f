// The print menus through the launcher: from the form to the main menu, a
// job to a file printer and back, and the copies, stage, printer and
// queuing chosen in the menus reaching the print.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program.h"

namespace {

using test_support::Session;

// Two printers: 1 on PRN with plain paper, 2 on LPT1 with draft paper. The
// device map sends both to files in C:\OUT.
constexpr const char* kTwoPrinters =
    "V 110787\n"
    "N 1 0 0 0\nN 2 0 1 2\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\n*\n"
    "T F\nT 1\nT N\nT N\nT N\n*\n"
    "T Plain text printer\nT PRN\n"
    "C 60\nC 62\nC 0\nC 0\nC 0\nC 13 10\nC 12\nC 0\nC 0\nC 0\nC 0\nN 0 0 0 0\n*\n"
    "T Draft printer\nT LPT1\n"
    "C 91\nC 93\nC 0\nC 0\nC 0\nC 13 10\nC 12\nC 0\nC 0\nC 0\nC 0\nN 0 0 0 0\n*\n"
    "*\n"
    "T Plain\nT Dots\nT Ink\n*\n"
    "T Plain\n*\n"
    "T Single sheets\n*\n"
    "T Plain paper\nT Draft paper\n*\n";

// Item A: one page, on plain paper when final and on draft paper when draft.
constexpr const char* kItemA =
    "V 110787\nT Whole report\nT Page one\nN 1 1 0 1 0\nC 80 49\n*\n";

class PrintMenuProgram : public test_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        inst.put("C:\\PAK\\TARV.PCD", kTwoPrinters);
        inst.put("C:\\PAK\\KOR-A.PAK", kItemA);
    }
    // What reached the printer on `device` (PRN or LPT1), emptied for the next.
    std::string printed(const char* device) {
        const std::string path = std::string("C:\\OUT\\") + device + ".TXT";
        const std::string bytes = inst.read(path);
        inst.put(path, "");
        return bytes;
    }
};

TEST_F(PrintMenuProgram, FromTheFormToItemAAndBack) {
    const Session s = inst.session("kor JONES.KOR", "\"x\" F1 Alt-P Enter F3 Y F3 Y");
    const test_support::Screen* menu = s.find("MAIN PRINT-MENU [KOR Form]");
    ASSERT_NE(menu, nullptr) << s.run_log;
    EXPECT_EQ(menu->row(4).substr(3, 21), "Print: A Whole report");
    EXPECT_EQ(menu->row(14).substr(10, 60),
              "Press RETURN to process selected PAK.                       ");
    EXPECT_EQ(menu->row(18).substr(5, 45), "1 Plain text printer / Single sheets / Plain ");
    EXPECT_EQ(menu->row(19).substr(5, 40), "2 Draft printer / Single sheets / Draft ");
    EXPECT_EQ(menu->row(1).substr(5, 3), "PRN");
    EXPECT_EQ(printed("PRN"), "<P1>");
    ASSERT_GE(s.runs.size(), 3u) << s.run_log;
    EXPECT_EQ(s.runs[1].command, "C:\\BIN\\PKOR JONES.KOR");
    EXPECT_EQ(s.runs[1].exit, "0");
    EXPECT_EQ(s.runs[2].command, "C:\\BIN\\KOR JONES.KOR");
}

TEST_F(PrintMenuProgram, CopiesStageAndPrinterReachThePrint) {
    // Three copies with 3; two with Enter after the default became 2.
    inst.session("pkor DEMO.KOR", "3 S C 2 Esc Enter F3 Y q");
    EXPECT_EQ(printed("PRN"), "<P1P1P1><P1P1>");
    // Draft: the page's draft paper is on printer 2.
    inst.session("pkor DEMO.KOR", "S S Esc Enter F3 Y q");
    EXPECT_EQ(printed("PRN"), "");
    EXPECT_EQ(printed("LPT1"), "[P1]");
    // Printer 2 chosen: checking goes off and the final page prints there.
    const Session s = inst.session("pkor DEMO.KOR", "S P 2 Esc Enter F3 Y q");
    EXPECT_NE(s.find("Config LOCKED"), nullptr);
    EXPECT_EQ(printed("PRN"), "");
    EXPECT_EQ(printed("LPT1"), "[P1]");
}

TEST_F(PrintMenuProgram, QueuingQueuesTheJobOnceAndLeavesTheCopies) {
    inst.put("C:\\PAK\\KOR-Q.PAK",
             "V 110787\nT Queue\nT Note\nN 1 1 0 0 0\nE C:\\QUEUED.TXT &FILE&\n*\n");
    inst.session("pkor DEMO.KOR", "S Q Esc 3 F3 Y q");
    std::string queued = inst.read("C:\\QUEUED.TXT");
    EXPECT_EQ(queued, "DEMO\r\n");
    EXPECT_EQ(printed("PRN"), "");
}

TEST_F(PrintMenuProgram, ItemBIsTheSinglePageMenuUnlessItHasAPakOfItsOwn) {
    // Without KOR-B.PAK: Enter on B lists item A's pages; a prints page one.
    Session s = inst.session("pkor DEMO.KOR", "B Enter A Enter Esc F3 Y q");
    const test_support::Screen* pages = s.find("SINGLE PAGE PRINT-MENU");
    ASSERT_NE(pages, nullptr) << s.run_log;
    EXPECT_EQ(pages->row(6).substr(14, 10), "A Page one");
    EXPECT_EQ(printed("PRN"), "<P1>");
    // With it: Enter on B prints B.
    inst.put("C:\\PAK\\KOR-B.PAK", "V 110787\nT Letter\nT Letter page\nN 1 1 0 0 0\nC 76\n*\n");
    s = inst.session("pkor DEMO.KOR", "B Enter F3 Y q");
    EXPECT_EQ(s.find("SINGLE PAGE PRINT-MENU"), nullptr);
    ASSERT_NE(s.find("B Letter"), nullptr);
    EXPECT_EQ(printed("PRN"), "<L>");
}

TEST_F(PrintMenuProgram, AltHShowsThePrintMenusHelpPage) {
    const Session s = inst.session("pkor DEMO.KOR", "Alt-H x F3 Y q");
    const test_support::Screen* help = s.find("THE PRINT MENU");
    ASSERT_NE(help, nullptr) << s.run_log;
    EXPECT_TRUE(help->has("help page 9 of 9"));
    EXPECT_TRUE(help->has("Do you want to stop"));
    // Any key goes back to the menu.
    EXPECT_TRUE(s.screens.at(size_t(help - s.screens.data()) + 1).has("MAIN PRINT-MENU"));
}

}  // namespace
