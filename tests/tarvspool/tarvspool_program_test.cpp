// Printing from kor through the launcher: ^K P on a block written with ^K W,
// and Alt-P in the document list, reach the printer device of the
// installation; a library that cannot be printed is told on row 24.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace {

using test_support::Session;

using test_support::library_file;

const char* kFieldDocs = "C:\\DOCS\\C-1-1.KOD";

class SpoolProgram : public test_support::ProgramTest {
protected:
    // A session on a new report, in C-1-1 (the zoning comment).
    Session in_c_1_1(const std::string& keys) {
        std::filesystem::remove(inst.host("C:\\DATA\\NEW.KOR"));
        Session s = inst.session("kor NEW.KOR", "F1 C " + keys + " F3 Y q");
        EXPECT_EQ(s.code, 0) << s.out << s.err;
        return s;
    }
};

TEST_F(SpoolProgram, ABlockAndALibraryPrintWhereThePrinterDeviceGoes) {
    EXPECT_NE(inst.read("C:\\TARVRUN.INI").find("\nSPOOLER = "), std::string::npos);
    // In C-1-1's addendum: a paragraph typed, marked, written and printed.
    const Session s = inst.session(
        "kor NEW.KOR",
        "F1 C Alt-A Ctrl-End \"The roof was replaced in 2019.\" Enter Up Home Ctrl-K \"b\" End Ctrl-K \"k\" "
        "Ctrl-K \"w\" \"ROOF\" Enter Ctrl-K \"p\" \"ROOF\" Enter F3 N F3 Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    EXPECT_EQ(s.find("Cannot Spawn"), nullptr);
    EXPECT_NE(inst.read("C:\\DOCS\\ROOF.KOD"), "") << s.last().text();
    EXPECT_EQ(inst.read("C:\\OUT\\PRN.TXT"), "The roof was replaced in 2019.\r\n\f") << s.last().text();

    // The field's document list: Alt-P prints its library after the block.
    inst.put(kFieldDocs, library_file({{"Zoned R-2, a conforming use."}, {"No easements were found."}}));
    const Session list = in_c_1_1("F6 Enter Alt-P Esc");
    EXPECT_NE(list.find("VIEW DOCUMENTS (C-1-1), 2 Available"), nullptr) << list.last().text();
    EXPECT_EQ(inst.read("C:\\OUT\\PRN.TXT"),
              "The roof was replaced in 2019.\r\n\f"
              "1:\r\nZoned R-2, a conforming use.\r\n\r\n2:\r\nNo easements were found.\r\n\f");
}

TEST_F(SpoolProgram, ALibraryThatCannotBePrintedIsToldOnRow24) {
    // Its count says three: the list shows the two that are there.
    inst.put(kFieldDocs, library_file({{"Zoned R-2."}, {"No easements."}}, 3));
    const Session s = in_c_1_1("F6 Enter Alt-P x Esc");
    const test_support::Screen* told = s.find("Not printed: ");
    ASSERT_NE(told, nullptr) << s.last().text();
    EXPECT_NE(told->row(24).find("C-1-1.KOD: the library is damaged"), std::string::npos) << told->row(24);
    EXPECT_EQ(s.find("Cannot Spawn"), nullptr);
    EXPECT_FALSE(inst.exists("C:\\OUT\\PRN.TXT"));
}

}  // namespace
