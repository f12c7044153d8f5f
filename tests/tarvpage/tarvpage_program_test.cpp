// tarvpage as a print script runs it: pkor starts it with W from a new
// installation, and B copies its pages to the printer.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program.h"

namespace {

using test_support::Session;

TEST(TarvpageProgram, InstalledAndRunFromAPrintScript) {
    test_support::Installation inst;
    ASSERT_TRUE(inst.init());
    EXPECT_NE(inst.read("C:\\TARVRUN.INI").find("\nTARVPAGE = "), std::string::npos);
    EXPECT_NE(inst.read("C:\\TEXT\\LETTER.TXT").find("{SALUTATION}"), std::string::npos);

    // Programs run as children of the print program (spawn S, as shipped).
    EXPECT_NE(inst.read("C:\\PAK\\TARV.PCD").find("T N\nT N\nT S\n*"), std::string::npos);
    // Menu item C: the invoice and the letter, each composed and copied.
    inst.put("C:\\PAK\\KOR-C.PAK",
             "V 110787\n"
             "T Invoice and letter\n"
             "T Invoice\n"
             "N 1 1 0 0 0\n"
             "W C:\\BIN\\TARVPAGE INVOICE &DATPATH&&FILE&.KOS C:\\OUT\\INVOICE.TXT\n"
             "B C:\\OUT\\INVOICE.TXT\n"
             "C 12\n"
             "*\n"
             "T Letter\n"
             "N 2 1 0 0 0\n"
             "Z C:\\BIN\\TARVPAGE LETTER &DATPATH&&FILE&.KOS C:\\OUT\\LETTER.TXT &TEXTPATH&LETTER.TXT\n"
             "B C:\\OUT\\LETTER.TXT\n"
             "C 12\n"
             "*\n");
    const Session s = inst.session("pkor DEMO.KOR", "C Enter F3 Y q");
    const std::string printed = inst.read("C:\\OUT\\PRN.TXT");
    const size_t due = printed.find("Amount Due:");
    ASSERT_NE(due, std::string::npos) << s.err;
    EXPECT_NE(printed.find("480.25", due), std::string::npos);
    const size_t letter = printed.find("Dear Ms. Pelletier:");
    EXPECT_GT(letter, due);
    EXPECT_NE(printed.find("Catherine J. Morrow", letter), std::string::npos);
}

}  // namespace
