// The form program keeps a report's addendum file: the sections it holds are
// saved again when the report is saved, and a report whose sections hold only
// the DEFAULTS text leaves none behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/program.h"
#include "tools/tarvpage/tarvpage.h"

namespace {

class AddendaProgram : public test_support::ProgramTest {};

// One section of one line (links -1/-1 would read as empty, so next = -1,
// prev = 0), the others empty records.
std::string koa_with(int section, const std::string& text) {
    std::string out(1, '\2');
    for (int s = 0; s < 7; ++s) {
        if (s != section) {
            out += std::string("\x07\xff\xff\xff\xff\0\0\0", 8);
            continue;
        }
        out += char(text.size() + 7);
        out += std::string("\x00\x00\xff\xff", 4);
        out += text;
        out += std::string("\0\x01\0", 3);
    }
    return out;
}

TEST_F(AddendaProgram, SavingTheReportKeepsItsAddendumAndDefaultsAloneLeaveNone) {
    inst.put("C:\\DEFAULT\\DEFAULTS.KOA", koa_with(1, "PRESENT IMPROVEMENTS"));
    inst.put("C:\\DATA\\JONES.KOA", koa_with(3, "Comparable 2 is closer."));
    auto s = inst.session("kor JONES.KOR", "F3 Y q");
    ASSERT_TRUE(inst.exists("C:\\DATA\\JONES.KOA")) << s.out << s.err;
    // Written again from the pool, where the first line's prev is -1.
    std::string want = koa_with(3, "Comparable 2 is closer.");
    want[1 + 3 * 8 + 1] = want[1 + 3 * 8 + 2] = '\xff';
    EXPECT_EQ(inst.read("C:\\DATA\\JONES.KOA"), want);
    std::string pages, error;
    ASSERT_TRUE(tarvpage::addenda_pages(inst.read("C:\\DATA\\JONES.KOA"), "", pages, error)) << error;
    EXPECT_EQ(pages, " BETTER COMPARABLES COMMENTS\r\n\r\n Comparable 2 is closer.\r\n");

    inst.put("C:\\DATA\\JONES.KOA", koa_with(-1, ""));
    s = inst.session("kor JONES.KOR", "F3 Y q");
    EXPECT_FALSE(inst.exists("C:\\DATA\\JONES.KOA")) << s.out << s.err;
}

TEST_F(AddendaProgram, ADamagedAddendumIsToldAndKeptAside) {
    std::string bytes = koa_with(3, "Comparable 2 is closer.");
    bytes.resize(bytes.size() - 3 * 8 - 4);   // cut inside section 3's record
    inst.put("C:\\DATA\\JONES.KOA", bytes);
    const auto s = inst.session("kor JONES.KOR", "Enter F3 Y q");
    const std::string want = "Damaged addendum JONES.KOA: the lines read are kept; copied to JONES.KA$";
    const test_support::Screen* notice = s.find(want);
    ASSERT_NE(notice, nullptr) << s.out << s.err;
    EXPECT_EQ(inst.read("C:\\DATA\\JONES.KA$"), bytes);
}

// The installation ships a DEFAULTS addendum with a title for every section
// and an addendum for the demonstration report; the sections menu marks the
// sections that hold text of the report's own.
TEST_F(AddendaProgram, ShippedAddendaGiveTitlesAndTheDemoReportText) {
    auto s = inst.session("kor DEMO.KOR", "F1 Alt-A Esc F3 Y q");
    const test_support::Screen* menu = s.find("ADDENDUM WRITER SECTIONS");
    ASSERT_NE(menu, nullptr) << s.out << s.err;
    const std::vector<std::string> rows = {
        "* 1. <Beginning Addenda>",         "  C. Present Improvements",
        "  C. Well/Septic Comments",        "* D. Better Comparables Comments",
        "  D. Old Comparables Comments",    "* D. Approaches to Value Comments",
        "* 2. <Ending Addenda>"};
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(menu->row(7 + int(i)).substr(20, rows[i].size()), rows[i]) << menu->text();

    std::string pages, error;
    ASSERT_TRUE(tarvpage::addenda_pages(inst.read("C:\\DEFAULT\\DEFAULTS.KOA"), "", pages, error)) << error;
    for (const char* title : {"SUPPLEMENTAL ADDENDUM", "PRESENT IMPROVEMENTS - CONFORMITY TO ZONING",
                              "WELL AND SEPTIC SYSTEMS", "COMPARABLE SALES WITH LARGE ADJUSTMENTS",
                              "OLD OR DISTANT COMPARABLE SALES", "APPROACHES TO VALUE", "ADDITIONAL COMMENTS"})
        EXPECT_NE(pages.find(std::string(" ") + title + "\r\n"), std::string::npos) << title;
    ASSERT_TRUE(tarvpage::addenda_pages(inst.read("C:\\DATA\\DEMO.KOA"), "", pages, error)) << error;
    EXPECT_EQ(pages.find(" SUPPLEMENTAL ADDENDUM\r\n\r\n This appraisal report is prepared"), 0u) << pages;
    EXPECT_NE(pages.find(" APPROACHES TO VALUE\r\n"), std::string::npos) << pages;
    EXPECT_EQ(pages.find("PRESENT IMPROVEMENTS"), std::string::npos) << pages;

    // A new report: every section holds its title alone, and nothing is kept.
    s = inst.session("kor NEW.KOR", "F1 Alt-A Esc F3 Y q");
    menu = s.find("ADDENDUM WRITER SECTIONS");
    ASSERT_NE(menu, nullptr) << s.out << s.err;
    for (int r = 7; r < 14; ++r) EXPECT_EQ(menu->at(r, 20), U' ') << menu->text();
    EXPECT_FALSE(inst.exists("C:\\DATA\\NEW.KOA"));
}

// Alt-A in the zoning comment moves its text into the section; declining the
// import leaves the placeholder in the field, and both are saved.
TEST_F(AddendaProgram, AltAInAnAnchorFieldMovesItsTextAndDecliningLeavesThePlaceholder) {
    const auto s =
        inst.session("kor NEW.KOR", "F1 C \"Built in 1962, enlarged in 1988.\" Alt-A F3 N F3 Y q");
    const test_support::Screen* asked = s.find("Import Addendum Field?");
    ASSERT_NE(asked, nullptr) << s.out << s.err;
    EXPECT_EQ(asked->row(24).substr(1, 22), "Import Addendum Field?");
    const std::string report = inst.read("C:\\DATA\\NEW.KOR");
    EXPECT_NE(report.find(std::string(1, '\0') + "See Attached Addendum." + '\0'), std::string::npos);
    std::string pages, error;
    ASSERT_TRUE(tarvpage::addenda_pages(inst.read("C:\\DATA\\NEW.KOA"), "2", pages, error)) << error;
    EXPECT_NE(pages.find(" Built in 1962, enlarged in 1988.\r\n"), std::string::npos) << pages;
}

// An addendum that cannot be written is not left behind silently: the user
// is asked, and giving up keeps kor running with the old file as it was.
TEST_F(AddendaProgram, AnAddendumThatCannotBeSavedAsksAndGivingUpStays) {
    const std::string old = koa_with(3, "Comparable 2 is closer.");
    inst.put("C:\\DATA\\JONES.KOA", old);
    ::chmod(inst.host("C:\\DATA\\JONES.KOA").c_str(), 0444);
    const auto s = inst.session("kor JONES.KOR", "F3 Y \"A\" Esc Y q");
    const std::string asked = "Error writing C:\\DATA\\JONES.KOA:  A=Abort/R=Retry";
    const test_support::Screen* prompt = s.find(asked);
    ASSERT_NE(prompt, nullptr) << s.out << s.err;
    EXPECT_EQ(prompt->row(23).substr(4, asked.size()), asked);
    EXPECT_EQ(inst.read("C:\\DATA\\JONES.KOA"), old);
    // Nothing was handed over while the addendum was unsaved: the report was
    // then left without saving at the user's word.
    EXPECT_FALSE(inst.exists("C:\\DATA\\JONES.KOR"));
    ASSERT_FALSE(s.runs.empty());
    EXPECT_EQ(s.runs.at(0).next_command, "picker.exe") << s.run_log;
}

}  // namespace
