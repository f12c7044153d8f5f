// The document list in kor, through the launcher: F6 Enter in a field lists
// the field's documents, and what is blanked, renumbered, sorted and found
// there is what the library file and the field then hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program.h"

namespace {

using test_support::Session;

using test_support::library_file;

const char* kFieldDocs = "C:\\DOCS\\C-1-1.KOD";

class LibraryList : public test_support::ProgramTest {
protected:
    // One session on a new report, in C-1-1 (the zoning comment).
    Session in_c_1_1(const std::string& keys) {
        std::filesystem::remove(inst.host("C:\\DATA\\NEW.KOR"));
        Session s = inst.session("kor NEW.KOR", "F1 C " + keys + " F3 Y q");
        EXPECT_EQ(s.code, 0) << s.out << s.err;
        return s;
    }
    bool report_holds(const std::string& text) const {
        return inst.read("C:\\DATA\\NEW.KOR").find(std::string(1, '\0') + text + '\0') !=
               std::string::npos;
    }
};

TEST_F(LibraryList, BlankRenumberSortAndFindInTheList) {
    inst.put(kFieldDocs, library_file({{"Zoning allows the use."}, {"Roof leaks at the porch."},
                                  {"beta zone"}, {"Alpha zone"}}));
    // Blank 2, renumber, sort, then find "zoning" and take what was found.
    const Session s = in_c_1_1("F6 Enter 2 Del R Y A Y F \"zoning\" Enter 3 Enter");
    ASSERT_NE(s.find("VIEW DOCUMENTS (C-1-1), 4 Available"), nullptr) << s.last().text();
    EXPECT_NE(s.find("Renumber Documents <Y/N>? N"), nullptr);
    EXPECT_NE(s.find("Alphabetize Documents <Y/N>? N"), nullptr);
    EXPECT_NE(s.find("Doc Find String:"), nullptr);
    const test_support::Screen* sorted = s.find("1: Alpha zone");
    ASSERT_NE(sorted, nullptr) << s.last().text();
    EXPECT_TRUE(sorted->has("VIEW DOCUMENTS (C-1-1), 3 Available"));
    EXPECT_TRUE(sorted->has("2: beta zone"));
    // The search shows the page of what it found.
    EXPECT_NE(s.find("3: Zoning allows the use."), nullptr);
    EXPECT_EQ(inst.read(kFieldDocs), library_file({{"Alpha zone"}, {"beta zone"}, {"Zoning allows the use."}}));
    EXPECT_TRUE(report_holds("Zoning allows the use.")) << s.last().text();
}

TEST_F(LibraryList, AnEmptyListGivesNothingBack) {
    // Without the installation's stock paragraphs for the field.
    std::filesystem::remove(inst.host(kFieldDocs));
    const Session s = in_c_1_1("\"keep\" F6 Enter x");
    EXPECT_NE(s.find("No documents available."), nullptr) << s.last().text();
    EXPECT_TRUE(report_holds("keep"));
}

}  // namespace
