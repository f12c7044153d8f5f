// The calculator in kor as a whole program: Alt-= in a field opens the
// window, Enter shows the total, F3 puts it into the field at the cursor and
// Esc leaves the field as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "form/form.h"
#include "form/report.h"
#include "platform/dosfs.h"
#include "tests/support/program.h"

using test_support::Screen;
using test_support::Session;

namespace {

class CalculatorProgram : public test_support::ProgramTest {
protected:
    void TearDown() override {
        plat::dosfs_unmap_all();
        free_field_values();
    }
    // Field f of page p of a report the session saved.
    std::string saved(const char* name, int p, int f) {
        plat::dosfs_unmap_all();
        plat::dosfs_map_drive('C', inst.dir);
        alloc_field_values();
        if (load_report((std::string("C:\\DATA\\") + name).c_str()) != 0) return "<not saved>";
        return form_pages[p].fields[f].value;
    }
    // The cursor of a logged screen ("=== wait 3 cursor 5,13").
    static std::string cursor(const Screen& s) {
        const size_t at = s.header.find("cursor ");
        if (at == std::string::npos) return "";
        const std::string rest = s.header.substr(at + 7);
        return rest.substr(0, rest.find(' '));
    }
};

TEST_F(CalculatorProgram, WindowShowsEveryTextAndTheTotal) {
    inst.setting("zero_screen", "0");
    const Session s =
        inst.session("kor JONES.KOR", "Alt-= \"((120+150)/2)x200\" Enter Esc Esc Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    // The screen after Enter (the last with the expression): its total.
    const Screen* w = nullptr;
    for (const Screen& f : s.screens)
        if (f.has("((120+150)/2)x200____")) w = &f;
    ASSERT_NE(w, nullptr) << s.out << s.err;
    struct Place {
        int row, col;
        const char* text;
    };
    const Place places[] = {
        {9, 15, "((120+150)/2)x200_________________________________"},
        {10, 15, "TOTAL =   "},
        {10, 25, "     27000"},
        {12, 15, "+ : Add"},
        {13, 15, "- : Subtract"},
        {14, 15, "x : Multiply"},
        {15, 15, "/ : Divide"},
        {12, 33, "(): Order of Calculation"},
        {14, 33, "Example: ((120+150)/2)x200"},
        {17, 15, "RETURN to TOTAL,  ESC return,  F3 return with value"},
    };
    EXPECT_NE(w->row(7).find("ULM CALCULATOR"), std::string::npos);
    for (const Place& p : places)
        EXPECT_EQ(w->row(p.row).substr(size_t(p.col), std::string(p.text).size()), p.text)
            << "row " << p.row;
    // The frame's corners: left 13, top 6, right 66, bottom 18.
    EXPECT_NE(w->at(6, 13), U' ');
    EXPECT_NE(w->at(18, 66), U' ');
    EXPECT_EQ(w->at(6, 12), U' ');
    // Before anything is typed the total of the empty line is 0 (the zero text).
    const Screen* first = s.find("ULM CALCULATOR");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->row(10).substr(25, 10), "         0");
    // Esc put the page back.
    EXPECT_FALSE(s.last().has("ULM CALCULATOR"));
}

TEST_F(CalculatorProgram, TotalsOfTheDecimalsRule) {
    struct Case {
        const char* typed;
        const char* total;   // row 10 from column 25
    };
    const Case cases[] = {
        {"7/2", "         4"},           // no point typed: no decimals
        {"7.0/2", "       3.5"},
        {"1.25+1.5", "      2.75"},
        {"$1200 + 300", "      1500"},
        {"12K", "     12000"},
        {"1.123456789", "1.12345679"},   // nine decimals typed, eight shown
        // No value: 0, as the zero text shows it.
        {"4/(2-2)", "         0"},
        {"2(3)", "         0"},
    };
    inst.setting("zero_screen", "0");
    for (const Case& c : cases) {
        const std::string typed = std::string("\"") + c.typed + "\"";
        const Session s = inst.session("kor JONES.KOR", "Alt-= " + typed + " Enter Esc Esc Y q");
        ASSERT_EQ(s.code, 0) << c.typed << s.out << s.err;
        const Screen* w = nullptr;
        for (const Screen& f : s.screens)
            if (f.row(9).substr(15, std::string(c.typed).size()) == c.typed) w = &f;
        ASSERT_NE(w, nullptr) << c.typed;
        EXPECT_EQ(w->row(10).substr(25, 10), c.total) << c.typed;
    }
}

TEST_F(CalculatorProgram, F3InsertsAtTheCursorAndEscChangesNothing) {
    struct Case {
        const char* keys;     // in A-1-1, before the field is left with Enter
        const char* value;    // A-1-1 as saved
        const char* cursor;   // where the field editing went on
    };
    const Case cases[] = {
        // At the end of the text: inserted, the cursor after it.
        {"\"OLD\" Alt-= \"((120+150)/2)x200\" Enter F3", "OLD27000", "5,18"},
        // At the start: the total replaces the text.
        {"\"OLD\" Home Alt-= \"6x7\" Enter F3", "42", "5,12"},
        // In the middle: the rest moves right.
        {"\"OLDNEW\" Left Left Left Alt-= \"6x7\" F3", "OLD42NEW", "5,15"},
        // F3 without Enter takes the total of the line as typed.
        {"\"A\" Alt-= \"1.5*3\" F3", "A4.5", "5,14"},
        // Esc: the text and the cursor as they were.
        {"\"OLD\" Left Alt-= \"6x7\" Enter Esc", "OLD", "5,12"},
        {"\"OLD\" Alt-= Esc", "OLD", "5,13"},
        // A total too wide for the window shows as stars: F3 refuses it.
        {"\"OLD\" Alt-= \"99999999999999x1000\" F3 Esc", "OLD", "5,13"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(inst.host("C:\\DATA\\JONES.KOR"));
        const Session s =
            inst.session("kor JONES.KOR", std::string(c.keys) + " \"!\" Enter F3 Y q");
        ASSERT_EQ(s.code, 0) << c.keys << s.out << s.err;
        // The screen at the wait for "!": the field is edited again.
        const Screen* back = nullptr;
        for (size_t n = 1; n < s.screens.size(); ++n)
            if (s.screens[n - 1].has("ULM CALCULATOR") && !s.screens[n].has("ULM CALCULATOR"))
                back = &s.screens[n];
        ASSERT_NE(back, nullptr) << c.keys;
        EXPECT_EQ(cursor(*back), c.cursor) << c.keys;
        EXPECT_EQ(back->row(0).substr(0, 6), "A-1-1 ") << c.keys;
        // "!" was typed where the cursor stood.
        std::string want = c.value;
        const int col = std::stoi(std::string(c.cursor).substr(2)) - 10;
        want.insert(size_t(col), "!");
        EXPECT_EQ(saved("JONES.KOR", 0, 0), want) << c.keys;  // "Client:"
    }
}

TEST_F(CalculatorProgram, ATotalOverALongTextLeavesNothingOfItBesideTheRows) {
    // C-1-1 with words that run on past the rows' ends, then the total over
    // the whole text.
    std::string long_text;
    for (int i = 0; i < 12; ++i) long_text += "word" + std::to_string(i) + "abcdefg ";
    const Session s = inst.session(
        "kor JONES.KOR", "F1 C \"" + long_text + "\" Home Alt-= \"6x7\" F3 F1 C Esc Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    // The field as the total left it, and as the page draws it anew.
    const auto [before_menu, after_menu] = s.around_last("Please Make a Selection");
    ASSERT_NE(before_menu, nullptr);
    const test_support::Screen& after = *before_menu;
    const test_support::Screen& anew = *after_menu;
    ASSERT_EQ(after.row(6).substr(19, 3), "42_") << after.text();
    for (int r = 6; r <= 10; ++r) EXPECT_EQ(after.row(r), anew.row(r)) << r;
}

TEST_F(CalculatorProgram, TotalIsCutToTheFieldAndABoxTakesNone) {
    // "Order #:" holds 15 characters.
    Session s = inst.session("kor JONES.KOR",
                             "Enter \"ABCDEFGHIJKL\" Alt-= \"123456*1000\" F3 Enter F3 Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    EXPECT_EQ(saved("JONES.KOR", 0, 1), "ABCDEFGHIJKL123");
    // A check box of page B: the calculator opens, F3 leaves the box alone.
    s = inst.session("kor BOX.KOR", "F1 B Alt-= \"6x7\" Enter F3 F3 Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    EXPECT_NE(s.find("ULM CALCULATOR"), nullptr);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(saved("BOX.KOR", 1, b), "") << b;
}

}  // namespace
