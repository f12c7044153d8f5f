// The whole report on paper through the whole path of a new installation:
// Alt-P in the form, item A of the shipped print scripts (the form's page,
// then the pages the outside program composes), the text printer's file,
// and back to the form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program.h"

namespace {

std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    lines.push_back(bytes.substr(at));
    return lines;
}

// The addendum file of a report: the seven sections, each one line (an
// empty text leaves the section empty).
std::string addendum_file(const std::vector<std::string>& sections) {
    std::string f(1, '\2');
    for (const std::string& text : sections) {
        f += char(7 + text.size());
        f += "\xff\xff\xff\xff";
        f += text;
        f += std::string("\0\0\0", 3);
    }
    return f;
}

class PagePrintProgram : public test_support::ProgramTest {};

TEST_F(PagePrintProgram, ItemAPrintsEverySectionOfTheDemoReportAtItsPlaces) {
    inst.put("C:\\DATA\\DEMO.KOA", addendum_file({"The subject was inspected on a clear day.", "", "", "", "", "",
                                                  "Ending remark of the appraiser."}));
    const test_support::Session s = inst.session("kor DEMO.KOR", "F1 Alt-P Enter F3 Y F3 Y q");
    ASSERT_EQ(s.code, 0) << s.run_log << s.err;
    ASSERT_GE(s.runs.size(), 3u) << s.run_log;
    EXPECT_EQ(s.runs.back().command, "C:\\BIN\\KOR DEMO.KOR") << s.run_log;

    // One page of the printer's file after another, each ended by a form feed.
    std::vector<std::vector<std::string>> pages;
    const std::string printed = inst.read("C:\\OUT\\PRN.TXT");
    size_t at = 0;
    for (size_t ff; (ff = printed.find('\f', at)) != std::string::npos; at = ff + 1)
        pages.push_back(lines_of(printed.substr(at, ff - at)));
    struct Place {
        size_t page, line, col;
        const char* text;
    };
    const Place places[] = {
        // The form's page.
        {0, 3, 7, "Harbor Savings Bank, 400 Water Street, Portland"},
        {0, 3, 70, "HSB-24-0173"},
        {0, 4, 14, "Daniel R. and Maria L. Whitcomb"},
        {0, 20, 1, "06/28/2023"},
        {0, 20, 21, "312,000"},
        // A long comment wraps over the lines of its table entries.
        {0, 28, 59, "The dwelling is a legal"},
        {0, 29, 2, "nonconforming use: it stands 18 feet"},
        // The invoice, the letter, the three photo pages, the custom page.
        {1, 4, 36, "INVOICE"},
        {1, 7, 46, "Invoice #:     24-0173"},
        {1, 29, 66, "480.25"},
        {2, 22, 5, "Dear Ms. Pelletier:"},
        {2, 40, 5, "Catherine J. Morrow"},
        {3, 13, 54, "FRONT VIEW"},
        {3, 43, 54, "STREET SCENE"},
        {4, 13, 54, "COMPARABLE 1"},
        {4, 46, 54, "$348,000"},
        {5, 13, 54, "KITCHEN"},
        {5, 36, 54, "LIVING ROOM"},
        {6, 12, 30, "RA Rural Residential"},
        {6, 30, 30, "[X]"},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.text);
        ASSERT_LT(p.page, pages.size());
        const std::vector<std::string>& lines = pages[p.page];
        ASSERT_LT(p.line, lines.size());
        EXPECT_EQ(lines[p.line].substr(p.col, std::string(p.text).size()), p.text)
            << "page " << p.page + 1 << " line " << p.line << ": " << lines[p.line];
    }
    // The addenda come last, the sections with text under their titles.
    ASSERT_GE(pages.size(), 8u);
    std::string addenda;
    for (const std::string& l : pages[7]) addenda += l + "\n";
    const size_t begin = addenda.find("BEGINNING ADDENDA");
    ASSERT_NE(begin, std::string::npos) << addenda;
    const size_t first = addenda.find("The subject was inspected on a clear day.", begin);
    const size_t end = addenda.find("ENDING ADDENDA", first);
    ASSERT_NE(end, std::string::npos) << addenda;
    EXPECT_NE(addenda.find("Ending remark of the appraiser.", end), std::string::npos) << addenda;
    EXPECT_EQ(addenda.find("PRESENT IMPROVEMENTS"), std::string::npos) << addenda;
    // The composed pages were copied and are gone again.
    for (const char* ext : {"PGF", "PGG", "PG1", "PG2", "PG3", "PGI", "PGA"})
        EXPECT_FALSE(inst.exists(std::string("C:\\TMP\\DEMO.") + ext)) << ext;
}

}  // namespace
