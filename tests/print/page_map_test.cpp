// Printed pages: the page-1 image of a filled report on a file printer, long
// texts wrapped over their lines, undefined pages, margins, page printers,
// the stop key, the image's limits and the paper alignment.
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/keyboard.h"
#include "screen/screen.h"
#include "tests/print/print_fixture.h"

#ifndef TARV_PRINT_FIXTURES
#error "TARV_PRINT_FIXTURES must name tests/print/fixtures"
#endif

using namespace print_test;

namespace {

constexpr const char* kExplain =
    "THE PRESENT IMPROVEMENTS ARE A LEGAL NONCONFORMING USE; THE DWELLING WAS BUILT BEFORE THE "
    "ZONING ORDINANCE WAS ADOPTED AND MAY BE RE-BUILT IF DESTROYED, AS CONFIRMED BY THE COUNTY'S "
    "OFFICE.";
constexpr const char* kComparables =
    "ALL THREE SALES ARE THE MOST RECENT CLOSED SALES OF SIMILAR RANCH HOMES WITHIN ONE MILE OF "
    "THE SUBJECT. SALE 2 REQUIRED A GROSS ADJUSTMENT OF 27% FOR ITS LARGER SITE AND POOL, BUT IT "
    "IS THE ONLY SALE ON THE SAME STREET. NO OTHER SALES OF THIS SIZE CLOSED IN THE NEIGHBORHOOD "
    "DURING THE LAST TWELVE MONTHS.";
constexpr const char* kOlderSales =
    "SALE 3 CLOSED SEVEN MONTHS AGO; IT WAS USED BECAUSE IT IS THE ONLY TWO-STORY HOME WITH A "
    "FULL BASEMENT THAT SOLD IN THE SUBDIVISION. NEWER SALES ARE SPLIT-LEVEL HOMES ACROSS THE "
    "HIGHWAY, IN ANOTHER SCHOOL DISTRICT, AND WOULD NEED LARGER ADJUSTMENTS THAN THE TIME "
    "ADJUSTMENT OF 3% APPLIED TO SALE 3 HERE.";
constexpr const char* kNotAll =
    "THE INCOME APPROACH WAS NOT USED: SINGLE-FAMILY HOMES IN THIS AREA ARE RARELY RENTED, AND NO "
    "RELIABLE RENT DATA WAS FOUND. COST AND SALES WERE USED.";

// Every field of pages A-1 to E-1: its value and where page 1 prints it
// (line, first and last column) as formatted for print. Long texts give
// their lines one by one.
struct Placed {
    const char* id;
    const char* value;
    std::vector<std::pair<int, std::string>> lines;   // line and text from the first column
    int scol;                                         // first column of the first line
};

std::vector<Placed> filled_report() {
    const std::string c3 = "   ";
    return {
        {"A-1-1", "ACME MORTGAGE COMPANY", {{4, "ACME MORTGAGE COMPANY"}}, 8},
        {"A-1-2", "ORD-4711", {{4, "ORD-4711"}}, 71},
        {"A-1-3", "JOHN Q. PUBLIC", {{5, "JOHN Q. PUBLIC"}}, 15},
        {"A-1-4", "OHIO", {{5, "OHIO"}}, 56},
        {"A-1-5", "123 MAIN STREET, SPRINGFIELD", {{6, "123 MAIN STREET, SPRINGFIELD"}}, 15},
        {"A-1-6", "JUNE 1, 1992", {{7, "JUNE 1, 1992"}}, 22},
        {"A-1-7", "JUNE 5, 1992", {{7, "JUNE 5, 1992"}}, 63},
        {"B-1-1", "X", {{11, "X"}}, 3},
        {"B-1-2", "X", {{12, "X"}}, 3},
        {"B-1-3", "X", {{11, "X"}}, 55},
        {"B-1-4", "125000", {{12, "125,000"}}, 26},
        {"B-1-5", "  119500", {{12, "119,500"}}, 61},
        {"B-1-6", "COUNTY RECORDS", {{16, "COUNTY RECORDS"}}, 12},
        {"B-1-7", "X", {{16, "X"}}, 72},
        {"B-1-8", "X", {{16, "X"}}, 78},
        {"B-1-9", "01/15/1990", {{21, "01/15/1990"}}, 2},
        {"B-1-10", "03/02/1988", {{22, "03/02/1988"}}, 2},
        {"B-1-11", "98500", {{21, "       98,500"}}, 16},
        {"B-1-12", "1250000", {{22, "    1,250,000"}}, 16},
        {"B-1-13", "11/30/1991", {{21, "11/30/1991"}}, 31},
        {"B-1-14", "07/04/1987", {{22, "07/04/1987"}}, 31},
        {"B-1-15", "150K", {{21, "      150,000"}}, 45},
        {"B-1-16", "0", {{22, "            0"}}, 45},
        {"B-1-17", "05/05/1985", {{21, "05/05/1985"}}, 60},
        {"B-1-18", "12/31/1984", {{22, "12/31/1984"}}, 60},
        {"B-1-19", "-1234", {{21, "       -1,234"}}, 74},
        {"B-1-20", "77000", {{22, "       77,000"}}, 74},
        {"B-1-21", "6", {{25, "   6"}}, 28},
        {"C-1-1", kExplain,
         {{29, "THE PRESENT IMPROVEMENTS"},
          {30, "ARE A LEGAL NONCONFORMING USE; THE DWELLING WAS BUILT BEFORE THE ZONING ORDINANCE"},
          {31, "WAS ADOPTED AND MAY BE RE-BUILT IF DESTROYED, AS CONFIRMED BY THE COUNTY'S OFFICE."}},
         60},
        {"C-1-2", "YES, BOTH ARE COMMON", {{32, "YES, BOTH ARE COMMON"}}, 46},
        {"C-1-3", "NONE NOTED", {{33, "NONE NOTED"}}, 30},
        {"C-1-4", "NONE", {{34, "NONE"}}, 30},
        {"C-1-5", "NONE", {{34, "NONE"}}, 53},
        {"C-1-6", "SLIGHT", {{34, "SLIGHT"}}, 74},
        {"D-1-1", kComparables,
         {{39, "ALL THREE SALES ARE THE MOST RECENT CLOSED SALES OF SIMILAR RANCH HOMES WITHIN ONE"},
          {40, "MILE OF THE SUBJECT. SALE 2 REQUIRED A GROSS ADJUSTMENT OF 27% FOR ITS LARGER SITE"},
          {41, "AND POOL, BUT IT IS THE ONLY SALE ON THE SAME STREET. NO OTHER SALES OF THIS SIZE"},
          {42, "CLOSED IN THE NEIGHBORHOOD DURING THE LAST TWELVE MONTHS."}},
         3},
        {"D-2-1", kOlderSales,
         {{46, "SALE 3 CLOSED SEVEN MONTHS AGO; IT WAS USED BECAUSE IT IS THE ONLY TWO-STORY HOME"},
          {47, "WITH A FULL BASEMENT THAT SOLD IN THE SUBDIVISION. NEWER SALES ARE SPLIT-LEVEL"},
          {48, "HOMES ACROSS THE HIGHWAY, IN ANOTHER SCHOOL DISTRICT, AND WOULD NEED LARGER"},
          {49, "ADJUSTMENTS THAN THE TIME ADJUSTMENT OF 3% APPLIED TO SALE 3 HERE."}},
         3},
        {"D-3-1", "YES, ABOUT 25%", {{50, "YES, ABOUT 25%"}}, 54},
        {"D-3-2", "NO", {{53, "NO"}}, 50},
        {"D-3-3", kNotAll,
         {{54, "THE INCOME APPROACH WAS NOT USED: SINGLE-FAMILY HOMES IN THIS AREA ARE"},
          {55, "RARELY RENTED, AND NO RELIABLE RENT DATA WAS FOUND. COST AND SALES WERE USED."}},
         13},
        {"E-1-1", "JANE APPRAISER, SRA", {{74, "JANE APPRAISER, SRA"}}, 22},
        {"E-1-2", "NOT ON PAGE ONE", {}, 0},
        {"E-1-3", "JUNE 5, 1992", {{73, "JUNE 5, 1992"}}, 67},
    };
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

class Page : public PrintTest {
protected:
    void fill() {
        for (const Placed& p : filled_report()) set(p.id, p.value);
    }
    // The image line from column 1, as print_page sends it.
    static std::string image_line(int row) {
        return std::string(pmap.image[row] + 1, size_t(pmap.line_end[row] - 1));
    }
};

TEST_F(Page, PageOneOfAFilledReport) {
    fill();
    const std::string out = print(1);

    const std::string fixture =
        test_support::slurp(std::string(TARV_PRINT_FIXTURES) + "/page1_filled.txt");
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(out, fixture);

    // Every value at its line and columns: line n of the page is the n-th
    // line printed, column c its c-th character.
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 74u);   // the last line of the table
    for (const Placed& p : filled_report()) {
        int col = p.scol;
        for (const auto& [line, text] : p.lines) {
            const std::string& l = lines[size_t(line - 1)];
            EXPECT_EQ(l.substr(size_t(col - 1), text.size()), text) << p.id << " line " << line;
            col = 3;   // continuation lines start in column 3
        }
    }
    // The long texts are whole over their lines: only blanks at the breaks
    // are gone.
    for (const Placed& p : filled_report()) {
        if (p.lines.size() < 2) continue;
        std::string joined;
        for (const auto& [line, text] : p.lines) joined += (joined.empty() ? "" : " ") + text;
        EXPECT_EQ(joined, p.value) << p.id;
    }
    EXPECT_TRUE(warnings().empty());
    EXPECT_TRUE(fatals().empty());
}

TEST_F(Page, LongTextsWrapAtBlanksAndHyphens) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;   // lines 29, 30, 31 from their first columns
    };
    const std::string word40(40, 'W');
    const std::string early_break = "A " + std::string(187, 'Z');
    const Case cases[] = {
        // one word wider than the field: cut at the width, on to the next line
        {word40.c_str(), {std::string(26, 'W'), std::string(14, 'W'), ""}},
        // a blank just after the width
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ NEXT", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "NEXT", ""}},
        // a hyphen stays on its line
        {"A WELL-MAINTAINED-NEIGHBOURHOOD", {"A WELL-MAINTAINED-", "NEIGHBOURHOOD", ""}},
        // the blank nearest the width wins over an earlier hyphen
        {"A WELL-MAINTAINED NEIGHBOURHOOD", {"A WELL-MAINTAINED", "NEIGHBOURHOOD", ""}},
        // the rest is cut on the last line
        {early_break.c_str(), {"A", std::string(83, 'Z'), std::string(83, 'Z')}},
        // short enough for the first line
        {"SHORT", {"SHORT", "", ""}},
    };
    for (const Case& c : cases) {
        set("C-1-1", c.text);
        mappage(1);
        EXPECT_EQ(image_line(29).substr(59), c.lines[0]) << c.text;
        EXPECT_EQ(image_line(30).size() > 2 ? image_line(30).substr(2) : "", c.lines[1]) << c.text;
        EXPECT_EQ(image_line(31).size() > 2 ? image_line(31).substr(2) : "", c.lines[2]) << c.text;
    }
}

TEST_F(Page, UndefinedPagesWarnAndPrintNothing) {
    fill();
    for (int page : {2, 20, 0, 21, -1}) {
        warnings().clear();
        EXPECT_EQ(print(page), "") << page;
        ASSERT_EQ(warnings().size(), 1u) << page;
        EXPECT_EQ(warnings()[0], "mappage() page[" + std::to_string(page) + "] not defined");
        for (int r = 1; r < kImageLines; ++r) ASSERT_EQ(pmap.line_end[r], 1) << page;
    }
    EXPECT_TRUE(commands().empty());   // not even the top offset lines
}

TEST_F(Page, MarginsAndTopOffset) {
    set("A-1-1", "CLIENT");
    printers.current.left_margin = 2;
    st.left_margin = 16;
    st.top_lines = 2;
    pmap.extra_margin = 3;
    const std::string out = print(1);
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 2u + 74u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    // Blank lines get the margin too; line 4 has the client from column 8.
    EXPECT_EQ(lines[2], std::string(21, ' '));
    EXPECT_EQ(lines[2 + 3], std::string(21 + 7, ' ') + "CLIENT");
    EXPECT_EQ(pmap.extra_margin, 0);   // one P command's only
    EXPECT_EQ(lines_of(print(1).substr(out.size()))[2 + 3], std::string(18 + 7, ' ') + "CLIENT");
}

TEST_F(Page, PagePrintersEndAtTheLastLineWithoutANewline) {
    printers.current.type = kPagePrinter;
    set("A-1-1", "CLIENT");
    set("C-1-6", "SLIGHT");
    const std::string out = print(1);
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[33], std::string(73, ' ') + "SLIGHT");
    EXPECT_NE(out.back(), '\n');

    // A blank page prints nothing at all.
    free_field_values();
    alloc_field_values();
    const size_t before = printed().size();
    st.top_lines = 3;
    EXPECT_EQ(print(1).size(), before);
}

TEST_F(Page, TheStopKeyEndsThePage) {
    static int calls;
    calls = 0;
    page_hooks.stop_key_hit = [] { return ++calls > 3; };
    fill();
    mappage(1);
    ASSERT_EQ(prtopen(), 0);
    EXPECT_NE(print_page(), 0);
    ASSERT_EQ(prtclose(), 0);
    EXPECT_EQ(lines_of(printed()).size(), 3u);
}

TEST_F(Page, MapstringStaysInsideTheImage) {
    struct Case {
        int row, col, width;
        bool ok;
    };
    const Case cases[] = {
        {1, 1, 102, true},  {84, 102, 1, true}, {1, 101, 2, true},  {0, 0, 1, true},
        {85, 1, 1, false},  {1, 103, 1, false}, {1, 102, 2, false}, {-1, 1, 1, false},
        {1, -1, 1, false},  {1, 1, -1, false},  {1, 1, 103, false},
    };
    for (const Case& c : cases) {
        fatals().clear();
        std::memset(pmap.image, ' ', sizeof pmap.image);
        EXPECT_EQ(mapstring(c.row, c.col, "ABCDEFGHIJ", c.width), c.ok ? 0 : 1)
            << c.row << "," << c.col << "," << c.width;
        if (c.ok) {
            EXPECT_TRUE(fatals().empty());
            EXPECT_EQ(pmap.image[c.row][c.col], 'A');
        } else {
            ASSERT_EQ(fatals().size(), 1u);
            EXPECT_EQ(fatals()[0], "mapstring(row=" + std::to_string(c.row) + " col=" +
                                       std::to_string(c.col) + " flen=" + std::to_string(c.width) +
                                       ")");
        }
    }
    // At most the width, and no further than the text.
    std::memset(pmap.image, ' ', sizeof pmap.image);
    mapstring(3, 10, "ABCDEF", 3);
    mapstring(4, 10, "AB", 30);
    EXPECT_EQ(std::string(pmap.image[3] + 9, 6), " ABC  ");
    EXPECT_EQ(std::string(pmap.image[4] + 9, 6), " AB   ");
}

// ---- paper alignment ----------------------------------------------------------

class Align : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        printers.current.commands[pc_align_line] = "C<7>";
        printers.current.commands[pc_newline] = "C<8>";
        ASSERT_EQ(prtopen(), 0);
    }
    std::string output() {
        if (prt.open) prtclose();
        return printed();
    }
    static void keys(const char* typed) { push_string(typed); }
};

// The marks of round i with first column 5, step 2 and the second mark in
// column 20.
std::string marks(int i) {
    std::string s = "<7>" + std::string(size_t(4 + 2 * i), ' ') + "X";
    const int m = 20 - 2 * i - 5;
    if (m > 0) s += std::string(size_t(m - 1), ' ') + "Y";
    return s;
}

TEST_F(Align, SpaceGoesRoundTheMarksEnterAccepts) {
    keys("    \r");
    EXPECT_EQ(position_form(5, 3, 2, 'X', 20, 'Y', 2), 13);
    EXPECT_EQ(output(), marks(0) + marks(1) + marks(2) + marks(0) + marks(1) + "<7><8><8>");
    EXPECT_EQ(stops(), 0);
}

TEST_F(Align, EscStopsPrinting) {
    push_key(27);
    EXPECT_EQ(position_form(5, 3, 2, 'X', 20, 'Y', 1), 27);
    EXPECT_EQ(output(), marks(0) + "<7><8>");
    EXPECT_EQ(stops(), 1);
}

TEST_F(Align, TheSecondMarkOnlyWhileItLiesFurther) {
    keys(" \r");
    EXPECT_EQ(position_form(5, 2, 10, 'X', 12, 'Y', 0), 13);
    // Round 1: the first mark in column 15, past the second.
    EXPECT_EQ(output(), "<7>    X      Y<7>" + std::string(14, ' ') + "X<7>");
}

TEST_F(Align, PagePrintersGetThePattern) {
    printers.current.commands[pc_pattern_start] = "C<10>";
    printers.current.commands[pc_pattern_line] = "C<11>";
    printers.current.commands[pc_pattern_end] = "C<12>";
    printers.current.commands[pc_pattern_step] = "C.";
    keys("  \r");
    EXPECT_EQ(position_form(3, 2, 4, 'X', 20, 'Y', 1), 13);
    EXPECT_EQ(output(), "<10>..<11><10>......<11><10>..<11><12><8>");
}

TEST_F(Align, BadColumnsAreRefused) {
    for (auto [first, second] : {std::pair{0, 20}, std::pair{-3, 20}, std::pair{5, 103}}) {
        fatals().clear();
        EXPECT_EQ(position_form(first, 3, 2, 'X', second, 'Y', 1), 27);
        ASSERT_EQ(fatals().size(), 1u);
        EXPECT_EQ(fatals()[0], "position_form() Bad values in align command of current PAK");
    }
    EXPECT_EQ(output(), "");
}

TEST_F(Align, TheACommand) {
    static int redraws;
    redraws = 0;
    page_hooks.redraw_copies_status = [] { ++redraws; };
    printers.current.type = kContinuousPrinter;
    printers.current.left_margin = 1;
    st.status_row2 = 15;
    // Columns 4 and 19 (and the printer's margin), count 3, step 2, X and Y,
    // 'A', two lines after.
    const char arg[] = {4, 3, 2, 'X', 19, 'Y', 'A', 2, 0};

    // Due: the prompt, then Space aligns, Space moves the marks and Enter
    // accepts.
    st.align_due = true;
    keys("  \r");
    EXPECT_EQ(paper_alignment(arg), 0);
    EXPECT_EQ(output(), marks(0) + marks(1) + "<7><8><8>");
    EXPECT_FALSE(st.align_due);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(plat::screen_row(15).substr(0, 40), std::string(40, ' '));

    // Not due and no A: no prompt, the start of the line and the lines after.
    const char plain[] = {4, 3, 2, 'X', 19, 'Y', 'N', 2, 0};
    ASSERT_EQ(prtopen(), 0);
    const size_t before = printed().size();
    EXPECT_EQ(paper_alignment(plain), 0);
    EXPECT_EQ(output().substr(before), "<7><8><8>");

    // Esc at the prompt stops printing and prints nothing.
    ASSERT_EQ(prtopen(), 0);
    push_key(27);
    EXPECT_EQ(paper_alignment(arg), 0);
    EXPECT_EQ(stops(), 1);
    EXPECT_EQ(output().size(), before + 9);

    // Other printers take no alignment.
    printers.current.type = kPagePrinter;
    ASSERT_EQ(prtopen(), 0);
    EXPECT_EQ(paper_alignment(arg), 0);
    EXPECT_EQ(output().size(), before + 9);
}

TEST_F(Align, ThePromptAsksOnTheSecondStatusRow) {
    printers.current.type = kContinuousPrinter;
    st.status_row2 = 21;
    st.align_due = true;
    put_text(21, 0, std::string(80, '#').c_str(), 0);
    static std::string seen;
    seen.clear();
    plat::InputOps ops;
    ops.available = [] { return false; };
    ops.read = []() -> uint16_t {
        seen = plat::screen_row(21);
        return 13;
    };
    plat::input_install(ops);
    const char arg[] = {4, 3, 2, 'X', 19, 'Y', 'N', 0};
    EXPECT_EQ(paper_alignment(arg), 0);
    EXPECT_EQ(seen, "#  _ Press RETURN to print or SPACE to align paper." + std::string(28, ' ') + "#");
    EXPECT_EQ(plat::screen_row(21), "#" + std::string(78, ' ') + "#");
    EXPECT_EQ(output(), "<7>");
}

}  // namespace
