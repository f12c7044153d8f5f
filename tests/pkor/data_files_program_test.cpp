// The print program's data files and Alt-B through the launcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program.h"

namespace {

using test_support::Session;

class PkorDataFiles : public test_support::ProgramTest {
protected:
    static std::string line(const std::string& file, int n) {
        size_t at = 0;
        for (int i = 1; i < n && at != std::string::npos; ++i) {
            at = file.find("\r\n", at);
            if (at != std::string::npos) at += 2;
        }
        if (at == std::string::npos) return "<none>";
        return file.substr(at, file.find("\r\n", at) - at);
    }
};

TEST_F(PkorDataFiles, PrintDataFileLivesWhileTheMenusRun) {
    // The script runs out in the menu: the program ends there, and the file
    // it wrote for the outside programs is still there to be read.
    inst.session("pkor DEMO.KOR", "");
    const std::string file = inst.read("C:\\DATA\\DEMO.KOS");
    EXPECT_EQ(line(file, 15), "12");
    EXPECT_EQ(line(file, 131), "Harbor Savings Bank");
    EXPECT_EQ(line(file, 195), "X");
    EXPECT_EQ(line(file, 196), "");  // the end of the file

    // Leaving the menus deletes it.
    const Session s = inst.session("pkor DEMO.KOR", "F3 Y q");
    ASSERT_NE(s.find("MAIN PRINT-MENU"), nullptr) << s.err;
    EXPECT_FALSE(inst.exists("C:\\DATA\\DEMO.KOS"));
}

TEST_F(PkorDataFiles, ReportIsSkippedWhenItsPrintDataFileCannotBeWritten) {
    std::filesystem::create_directories(inst.host("C:\\DATA\\DEMO.KOS"));
    const Session s = inst.session("pkor DEMO.KOR", "Enter q");
    EXPECT_NE(s.find("The print data file C:\\DATA\\DEMO.KOS cannot be written"), nullptr) << s.err;
    EXPECT_EQ(s.find("MAIN PRINT-MENU"), nullptr);
    ASSERT_FALSE(s.runs.empty());
    EXPECT_EQ(s.runs[0].exit, "0");
}

TEST_F(PkorDataFiles, AltBWithoutASelectedPage) {
    // In item B's list of pages, with none selected.
    const Session s = inst.session("pkor DEMO.KOR", "B Enter Alt-B Enter Esc F3 Y q");
    EXPECT_NE(s.find("You must have at least one page selected for BUILD A"), nullptr) << s.err;
    EXPECT_FALSE(inst.exists("C:\\PAK\\KOR-C.PAK"));
}

}  // namespace
