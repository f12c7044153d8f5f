// Alt-X in a field through the launcher: section C and its addenda copied
// from the second demo report, and the names and files it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/program.h"

namespace {

class ExtractRun : public test_support::ProgramTest {};

// From the selection menu into section C of a new report, Alt-X there.
constexpr const char* kToSectionC = "F1 C Alt-X ";

TEST_F(ExtractRun, SectionCAndItsAddendaComeFromTheEarlierReport) {
    const auto s = inst.session("kor NEW.KOR",
                                std::string(kToSectionC) + "\"earlier\" Enter \"y\" Enter F3 Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    ASSERT_NE(s.find("Extract Section From Report"), nullptr);
    const test_support::Screen* ask = s.find("Extract Addendum with Section (Y/N):");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->row(12).substr(13, 36), "Extract Addendum with Section (Y/N):");
    // The page on the screen shows what was copied.
    const test_support::Screen* page = s.find("Are you sure <Y/N>?");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->has("Yes, every house has well and septic")) << page->text();

    const std::string report = inst.read("C:\\DATA\\NEW.KOR");
    for (const char* value : {"The lots of this part of Alder Brook Road predate the zoning",
                              "Yes, every house has well and septic",
                              "Water test of 01/30/2023 within limits; pumped 2022"})
        EXPECT_NE(report.find(value), std::string::npos) << value;
    // Only section C: page A stays empty.
    EXPECT_EQ(report.find("HSB-23-0088"), std::string::npos);
    const std::string koa = inst.read("C:\\DATA\\NEW.KOA");
    for (const char* text : {"PRESENT IMPROVEMENTS", "WELL AND SEPTIC", "ends at Route 100"})
        EXPECT_NE(koa.find(text), std::string::npos) << text;
}

TEST_F(ExtractRun, ACopiedTextLeavesNothingOfTheOldOneBesideTheRows) {
    // C-1-1 with words that run on past the rows' ends and break hyphens
    // there, then the other report's shorter rows over it.
    std::string long_text;
    for (int i = 0; i < 12; ++i) long_text += "word" + std::to_string(i) + "abcdefg ";
    const auto s = inst.session("kor NEW.KOR", "F1 C \"" + long_text +
                                                   "\" Home Alt-X \"earlier\" Enter \"N\" Enter "
                                                   "F1 C F3 Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    // The field as the copy left it, and as the page draws it anew.
    const auto [before_menu, after_menu] = s.around_last("Please Make a Selection");
    ASSERT_NE(before_menu, nullptr);
    const test_support::Screen& after = *before_menu;
    const test_support::Screen& anew = *after_menu;
    ASSERT_TRUE(after.has("The lots of this part of")) << after.text();
    for (int r = 6; r <= 10; ++r) EXPECT_EQ(after.row(r), anew.row(r)) << r;
}

TEST_F(ExtractRun, DecliningTheAddendaCopiesTheFieldsOnly) {
    const auto s = inst.session("kor NEW.KOR",
                                std::string(kToSectionC) + "\"EARLIER\" Enter \"N\" Enter F3 Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    EXPECT_NE(inst.read("C:\\DATA\\NEW.KOR").find("Yes, every house has well and septic"),
              std::string::npos);
    EXPECT_EQ(inst.read("C:\\DATA\\NEW.KOA").find("WELL AND SEPTIC"), std::string::npos);
}

TEST_F(ExtractRun, EveryPageOfTheSectionIsCopiedAndOnlyTheOneShownIsDrawn) {
    const auto s =
        inst.session("kor NEW.KOR", "F1 D Alt-X \"DEMO\" Enter \"N\" Enter F3 Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    const std::string report = inst.read("C:\\DATA\\NEW.KOR");
    for (const char* value : {"Comparable 3 needed gross adjustments", "Comparable 2 sold eight",
                              "The income approach was not used"})
        EXPECT_NE(report.find(value), std::string::npos) << value;
    const test_support::Screen* page = s.find("Are you sure <Y/N>?");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->row(0).substr(0, 5), "D-1-1");
    EXPECT_TRUE(page->has("Comparable 3 needed gross")) << page->text();
    EXPECT_FALSE(page->has("Comparable 2 sold")) << page->text();
}

TEST_F(ExtractRun, InTheAddendumWriterReplaceAndAppendTakeTheSectionsText) {
    struct Case {
        const char* answer;
        const char* report;
        bool title_kept;   // the section's DEFAULTS title stays in front
    };
    for (const Case& c : {Case{"R", "NEWR", false}, Case{"a", "NEWA", true}}) {
        SCOPED_TRACE(c.answer);
        // The sections menu, Present Improvements, Alt-X; out through the menus.
        const auto s = inst.session("kor " + std::string(c.report) + ".KOR",
                                    std::string("F1 Alt-A C Enter Alt-X \"earlier\" Enter \"") +
                                        c.answer + "\" Enter F3 Esc F3 q");
        ASSERT_EQ(s.code, 0) << s.out << s.err;
        ASSERT_NE(s.find("Insert/Append/Replace (I/A/R):"), nullptr);
        const std::string koa = inst.read("C:\\DATA\\" + std::string(c.report) + ".KOA");
        const size_t text = koa.find("divided in 1958");
        ASSERT_NE(text, std::string::npos);
        EXPECT_NE(koa.find("footprint if the permit"), std::string::npos);
        const size_t title = koa.find("CONFORMITY TO ZONING");
        EXPECT_EQ(title != std::string::npos && title < text, c.title_kept);
    }
}

TEST_F(ExtractRun, BadNamesMissingAndBadReportsAreRefusedAndChangeNothing) {
    // Another form's file, and this form's report cut short inside section C.
    inst.put("C:\\DATA\\OTHER.KOR", "XYZ:" + std::string(300, 'x'));
    const std::string earlier = inst.read("C:\\DATA\\EARLIER.KOR");
    const size_t c_text = earlier.find("The lots of this part");
    ASSERT_NE(c_text, std::string::npos);
    inst.put("C:\\DATA\\SHORT.KOR", earlier.substr(0, c_text + 20));
    struct Case {
        const char* typed;
        const char* message;
        int row, col;
    };
    const Case cases[] = {
        {"C:\\\\DATA\\\\EARLIER", "Error...Invalid Response!", 13, 22},
        {"..\\\\EARLIER", "Error...Invalid Response!", 13, 22},
        {"NOSUCH", "Error...File not found!", 13, 28},
        {"OTHER", "Error...Incompatible or Bad Report!", 12, 22},
        {"SHORT", "Error...Incompatible or Bad Report!", 12, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A refused name is asked again (Esc leaves); a bad report ends it.
        const auto s = inst.session(
            "kor DEMO.KOR", std::string(kToSectionC) + "\"" + c.typed + "\" Enter Enter Esc F3 Y q");
        ASSERT_EQ(s.code, 0) << s.out << s.err;
        const test_support::Screen* shown = s.find(c.message);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->row(c.row).substr(size_t(c.col), std::strlen(c.message)), c.message);
        const std::string report = inst.read("C:\\DATA\\DEMO.KOR");
        EXPECT_NE(report.find("The dwelling is a legal nonconforming use"), std::string::npos);
        EXPECT_EQ(report.find("The lots of this part"), std::string::npos);
    }
}

}  // namespace
