// The print program through the launcher: its start-up in each way, the
// queue walk with its marks, its messages and its critical-error screen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace {

using test_support::Screen;
using test_support::Session;

constexpr const char* kJStateline =
    "J~A1~0101NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";

class PkorProgram : public test_support::ProgramTest {
protected:
    // Item A's script notes the report it prints in C:\PRINTED.TXT without a
    // word on the screen, so that a job from the queue leaves the menus by
    // itself; without the extra script there is no item C, so the queue
    // prints item A.
    void quiet_pak() {
        std::filesystem::remove(inst.host("C:\\PAK\\KOR-X.PAK"));
        inst.put("C:\\PAK\\KOR-A.PAK", "V 110787\nT Whole report\nT Page\nN 1 1 0 0 0\nE C:\\PRINTED.TXT &FILE&\n*\n");
        std::filesystem::remove(inst.host("C:\\PRINTED.TXT"));
    }
    // The reports item A printed, in order; the note is cleared.
    std::vector<std::string> printed_reports() {
        std::vector<std::string> out;
        std::istringstream in(inst.read("C:\\PRINTED.TXT"));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
        }
        std::filesystem::remove(inst.host("C:\\PRINTED.TXT"));
        return out;
    }
    // Reports R1 ... as copies of the demo report.
    void reports(std::initializer_list<const char*> names) {
        const std::string demo = inst.read("C:\\DATA\\DEMO.KOR");
        ASSERT_FALSE(demo.empty());
        for (const char* n : names) inst.put(std::string("C:\\DATA\\") + n, demo);
    }
    // The text of the message box on a screen, its lines joined again.
    static std::string box_text(const Screen& f) {
        std::string out;
        for (int r = 11; r < 25; ++r) {
            const std::string row = f.row(r);
            if (row.size() < 74 || row[5] != '#') break;
            std::string line = row.substr(6, 68);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += (out.empty() ? "" : " ") + line;
        }
        return out;
    }
    // The first box whose text holds `text` (with the box's title).
    static std::string find_box(const Session& s, const std::string& text) {
        for (const Screen& f : s.screens) {
            const std::string t = box_text(f);
            if (t.find(text) != std::string::npos) return f.row(10).substr(5, 70) + "|" + t;
        }
        return "";
    }
    static int count(const Session& s, const std::string& text) {
        int n = 0;
        for (const Screen& f : s.screens) n += f.has(text);
        return n;
    }
};

TEST_F(PkorProgram, WithoutArgumentItEndsAtOnce) {
    const Session s = inst.session("pkor", "q");
    ASSERT_FALSE(s.runs.empty()) << s.err;
    EXPECT_EQ(s.runs[0].command, "pkor");
    EXPECT_EQ(s.runs[0].exit, "0");
    ASSERT_FALSE(s.screens.empty());
    EXPECT_TRUE(s.screens[0].has("File Selector"));
}

TEST_F(PkorProgram, AltPFromTheFormAndBackWithF3) {
    const Session s = inst.session("kor JONES.KOR", "\"x\" F1 Alt-P F3 Y F3 Y");
    const Screen* menu = s.find("MAIN PRINT-MENU [KOR Form]");
    ASSERT_NE(menu, nullptr) << s.run_log;
    EXPECT_EQ(menu->row(1).substr(70, 5), "JONES");
    EXPECT_EQ(menu->row(4).substr(0, 26), "#  Print: A Whole report: ");
    EXPECT_EQ(menu->row(5).substr(10, 36), "B Single page menu for above item A.");
    ASSERT_GE(s.runs.size(), 3u);
    EXPECT_EQ(s.runs[1].command, "C:\\BIN\\PKOR JONES.KOR");
    EXPECT_EQ(s.runs[1].exit, "0");
    EXPECT_EQ(s.runs[1].next_command, "C:\\BIN\\KOR JONES.KOR");
    EXPECT_EQ(s.runs[2].command, "C:\\BIN\\KOR JONES.KOR");
}

TEST_F(PkorProgram, QueueOfThreeIsWalkedInOrderAndItsMarksCleared) {
    // Each report prints unattended with the default stateline; the missing
    // report after each one stops the walk in a warning.
    reports({"R1.KOR", "R2.KOR", "R3.KOR"});
    quiet_pak();
    const std::string queue = "R1.KOR\nX1.KOR\nR2.KOR\r\nX2.KOR\nR3.KOR\nX3.KOR\n";
    inst.put("C:\\DATA\\LIST.Q", queue);
    Session s = inst.session("pkor LIST.Q", "Enter Enter Enter q");
    EXPECT_EQ(printed_reports(), (std::vector<std::string>{"R1", "R2", "R3"}));
    EXPECT_NE(find_box(s, "Report C:\\DATA\\X3.KOR is not there; not printed."), "");
    EXPECT_EQ(inst.read("C:\\DATA\\LIST.Q"), queue);

    // A restart after a spawned program goes on behind the marks, and hands
    // back the return command it carries.
    std::string marked = queue;
    marked[0] = char(0x80 | 'R');
    marked[7] = char(0x80 | 'X');
    inst.put("C:\\DATA\\LIST.Q", marked);
    s = inst.session("pkor LIST.Q " + std::string(kJStateline) + " C:\\BIN\\KOR DEMO.KOR", "Enter Enter q");
    EXPECT_EQ(printed_reports(), (std::vector<std::string>{"R2", "R3"}));
    ASSERT_FALSE(s.runs.empty());
    EXPECT_EQ(s.runs[0].next_command, "C:\\BIN\\KOR DEMO.KOR");
    EXPECT_EQ(inst.read("C:\\DATA\\LIST.Q"), queue);

    // A fresh walk clears stale marks first.
    inst.put("C:\\DATA\\LIST.Q", marked);
    s = inst.session("pkor LIST.Q", "Enter Enter Enter q");
    EXPECT_EQ(printed_reports(), (std::vector<std::string>{"R1", "R2", "R3"}));
    EXPECT_EQ(inst.read("C:\\DATA\\LIST.Q"), queue);
}

TEST_F(PkorProgram, BadQueueLinesAreSkippedUnmarkedAndReported) {
    reports({"R1.KOR", "R3.KOR"});
    quiet_pak();
    const std::string queue = "R1.KOR\nCON\n" + std::string(99, 'X') + "\nNONE.KOR\nR3.KOR\n";
    inst.put("C:\\DATA\\LIST.Q", queue);
    const Session s = inst.session("pkor LIST.Q", "Enter Enter Enter q");
    EXPECT_EQ(printed_reports(), (std::vector<std::string>{"R1", "R3"}));
    const std::string con = find_box(s, "line 2: \"CON\" skipped: CON is the name of a device.");
    EXPECT_NE(con.find("Warning Message"), std::string::npos) << con;
    EXPECT_NE(find_box(s, "line 3: longer than 98 characters, skipped."), "");
    EXPECT_NE(find_box(s, "Report C:\\DATA\\NONE.KOR is not there; not printed."), "");
    EXPECT_EQ(inst.read("C:\\DATA\\LIST.Q"), queue);
}

TEST_F(PkorProgram, OldReportSaysSoOnRow23) {
    std::string old(128, '\0');
    std::memcpy(old.data(), "KOR:", 4);
    old[6] = 3;
    old += '\x1a';
    old += std::string(200, '\0');
    inst.put("C:\\DATA\\OLD.KOR", old);
    const Session s = inst.session("pkor OLD.KOR", "x q");
    const Screen* shown = s.find("First Run Maint");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->row(23).substr(0, 50), "First Run Maint to Convert Old KOR File (OLD.KOR).");
    EXPECT_EQ(s.find("MAIN PRINT-MENU"), nullptr);
    ASSERT_FALSE(s.runs.empty());
    EXPECT_EQ(s.runs[0].exit, "0");
    EXPECT_EQ(inst.read("C:\\DATA\\OLD.KOR"), old);
}

TEST_F(PkorProgram, RefusedNamesAndArguments) {
    const struct {
        std::string command, text;
    } cases[] = {
        {"pkor CON", "ERROR: CON: CON is the name of a device."},
        {"pkor " + std::string(125, 'A'), "ERROR: Argument 1 is too long: 125 characters, at most 124."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Session s = inst.session(c.command, "Enter q");
        EXPECT_NE(find_box(s, c.text).find("Error Message"), std::string::npos) << s.run_log;
        ASSERT_FALSE(s.runs.empty());
        EXPECT_EQ(s.runs[0].exit, "0");
    }
}

TEST_F(PkorProgram, StatelinesOnTheCommandLine) {
    quiet_pak();
    const std::string good = kJStateline + 1;  // without its function letter
    const struct {
        std::string stateline, box;
    } cases[] = {
        {"C" + good.substr(0, 71) + "3", "ERROR: ck_stateline() bad ver <C~A1~0101"},
        {"C" + good.substr(0, 14) + "09" + good.substr(16),
         "ERROR: get_stateline_data() bad <09" + good.substr(16) + ">."},
        {"J" + good.substr(0, 16) + "69" + good.substr(18),
         "ERROR: get_stateline_data() bad <69" + good.substr(18) + ">."},
        {"X~A1", "WARNING: Bad argv[2] <X~A1>."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stateline);
        const Session s = inst.session("pkor DEMO.KOR " + c.stateline, "Enter F3 Y q");
        EXPECT_NE(find_box(s, c.box), "") << s.run_log;
        ASSERT_FALSE(s.runs.empty());
        EXPECT_EQ(s.runs[0].exit, "0");
    }
    // A good one leaves the menus with the keys it types.
    Session s = inst.session("pkor DEMO.KOR C" + good, "q");
    EXPECT_EQ(s.find("Error Message"), nullptr);
    ASSERT_FALSE(s.runs.empty());
    EXPECT_EQ(s.runs[0].exit, "0");
    // Keys only: item C typed, then the menu waits.
    s = inst.session("pkor DEMO.KOR K~B", "F3 Y q");
    const Screen* menu = s.find("MAIN PRINT-MENU");
    ASSERT_NE(menu, nullptr) << s.run_log;
    EXPECT_EQ(s.find("Error Message"), nullptr);
}

TEST_F(PkorProgram, PakErrorsNameTheFileAndLine) {
    inst.put("C:\\PAK\\KOR-A.PAK", " a comment\nV 110787\nT Broken\nT Page\nN 1 0 0 0 0\n*\n");
    Session s = inst.session("pkor DEMO.KOR", "Enter Enter q");
    EXPECT_NE(find_box(s, "ERROR: PAK copies out of range. {L5 [C:\\PAK\\KOR-A.PAK]}."), "");
    EXPECT_EQ(s.runs.at(0).exit, "0");

    inst.put("C:\\PAK\\KOR-A.PAK", "V 71387\nT Title\n");
    s = inst.session("pkor DEMO.KOR", "Enter q");
    EXPECT_NE(find_box(s, "Wrong file version. {L1 [C:\\PAK\\KOR-A.PAK]}"), "");
    const Screen* box = s.find("Error Message");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->has("PAK/PCD files. Version numbers that will work:"));
    EXPECT_TRUE(box->has("    092687"));

    std::filesystem::remove(inst.host("C:\\PAK\\KOR-A.PAK"));
    s = inst.session("pkor DEMO.KOR", "Enter q");
    EXPECT_NE(find_box(s, "ERROR: No find ?0.PAK or ?-A.PAK. {L0 [C:\\PAK\\KOR0.PAK]}."), "");
}

TEST_F(PkorProgram, CriticalErrorScreenRetriesFailsAndEnds) {
    inst.setting("PRN", "node:/dev/full");
    // Enter prints item A on PRN: the device is full, so paper is out.
    inst.put("C:\\PAK\\KOR-A.PAK", "V 110787\nT Whole report\nT Page\nN 1 1 0 0 0\nC 65\n*\n");
    Session s = inst.session("pkor DEMO.KOR", "Enter x R F Enter q");
    const Screen* screen = s.find("The following error has occurred:");
    ASSERT_NE(screen, nullptr) << s.run_log;
    EXPECT_EQ(screen->row(3).substr(18, 41), "#" + std::string(39, '#') + "#");
    EXPECT_EQ(screen->row(5).substr(18, 41), "#    PRINTER OUT OF PAPER               #");
    EXPECT_EQ(screen->row(7).substr(18, 41), "# Device name.............PRN           #");
    EXPECT_EQ(screen->row(8).substr(18, 41), "# DOS critical error......9             #");
    EXPECT_EQ(screen->row(10).substr(18, 41), "# Extended error..........28            #");
    EXPECT_EQ(screen->row(20).substr(18, 41), "#         (R)etry (F)ail (Q)uit?        #");
    EXPECT_EQ(screen->row(21).substr(18, 41), "#" + std::string(39, '#') + "#");
    // x beeps and keeps the screen, R shows it again, F fails the write,
    // which ends the program in its error box.
    EXPECT_EQ(count(s, "The following error has occurred:"), 3);
    const std::string failed = find_box(s, "ERROR: prtstr() write error");
    EXPECT_NE(failed.find("Error Message"), std::string::npos) << failed;
    EXPECT_EQ(s.runs.at(0).exit, "0");

    // Q ends the program through its exit.
    s = inst.session("pkor DEMO.KOR", "Enter Q Enter q");
    const Screen* end = s.find("Hit RETURN when ready");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->row(23).substr(0, 49), "Print program ended at the critical-error screen.");
    EXPECT_FALSE(end->has("The following error"));
    EXPECT_EQ(s.runs.at(0).exit, "1");
}

}  // namespace

namespace {

class PkorDebug : public test_support::ProgramTest {
protected:
    static bool info_lists_special_keys(const Session& s) {
        const Screen* info = s.find("* Hit RETURN *");
        EXPECT_NE(info, nullptr);
        return info && info->has("SPECIAL KEYS:");
    }
    static bool trace_shown(const Session& s) {
        for (const Screen& f : s.screens)
            if (f.row(0).rfind("PAK TRACE", 0) == 0) return true;
        return false;
    }
};

TEST_F(PkorDebug, InformationScreen) {
    const Session s = inst.session("pkor DEMO.KOR", "Alt-T x Enter F3 Y q");
    const Screen* info = s.find("* Hit RETURN *");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->row(0).substr(0, 24), "Release version: 1.63.??");
    EXPECT_TRUE(info->has("Print version: 102688"));
    EXPECT_TRUE(info->has("report_filesize: 3334"));
    // The shipped demo report has an addendum file beside it.
    const std::string addendum_size = std::to_string(inst.read("C:\\DATA\\DEMO.KOA").size());
    EXPECT_NE(addendum_size, "0");
    EXPECT_TRUE(info->has("reportaw_filesize: " + addendum_size)) << info->text();
    EXPECT_TRUE(info->has("ALT-C Configuration checking toggle (on/off)."));
    EXPECT_EQ(info->row(24).substr(65, 14), "* Hit RETURN *");
    EXPECT_FALSE(info->has("SPECIAL KEYS:"));
    // x beeps and keeps the screen; Enter goes back to the menu.
    EXPECT_EQ(s.screens.at(size_t(info - s.screens.data()) + 1).text(), info->text());
}

TEST_F(PkorDebug, OnlyWhenTheSettingsAllowIt) {
    // Not allowed: neither the letters nor the variable switch it on.
    Session s = inst.session("pkor DEMO.KOR", "0xFE D B G Alt-7 Alt-T Enter F3 Y q",
                             {false, {"PKDEBUG=1"}});
    EXPECT_FALSE(info_lists_special_keys(s));
    EXPECT_FALSE(trace_shown(s));

    inst.setting("debug_mode", "1");
    s = inst.session("pkor DEMO.KOR", "Alt-7 0xFF d b g Alt-T Enter Alt-7 F3 Y q");
    EXPECT_TRUE(info_lists_special_keys(s));
    EXPECT_TRUE(trace_shown(s));
    // A wrong letter ends the sequence.
    s = inst.session("pkor DEMO.KOR", "0xFE D X Alt-T Enter F3 Y q");
    EXPECT_FALSE(info_lists_special_keys(s));
    // The variable, under the name the settings give it.
    inst.setting("debug_variable", "MYDEBUG");
    s = inst.session("pkor DEMO.KOR", "Alt-T Enter F3 Y q", {false, {"MYDEBUG=1"}});
    EXPECT_TRUE(info_lists_special_keys(s));
}

}  // namespace
