// The form's page on paper through the whole path of a new installation:
// Alt-P in the form, item A of the shipped print script, the text printer's
// file, and back to the form.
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

class PagePrintProgram : public test_support::ProgramTest {};

TEST_F(PagePrintProgram, ItemAPrintsTheDemoReportsValuesAtTheirPlaces) {
    const test_support::Session s = inst.session("kor DEMO.KOR", "F1 Alt-P Enter F3 Y F3 Y q");
    ASSERT_EQ(s.code, 0) << s.run_log << s.err;
    ASSERT_GE(s.runs.size(), 3u) << s.run_log;
    EXPECT_EQ(s.runs[2].command, "C:\\BIN\\KOR DEMO.KOR");

    const std::vector<std::string> lines = lines_of(inst.read("C:\\OUT\\PRN.TXT"));
    struct Place {
        size_t line, col;
        const char* text;
    };
    const Place places[] = {
        {3, 7, "Harbor Savings Bank, 400 Water Street, Portland"},
        {3, 70, "HSB-24-0173"},
        {4, 14, "Daniel R. and Maria L. Whitcomb"},
        {20, 1, "06/28/2023"},
        {20, 21, "312,000"},
        // A long comment wraps over the lines of its table entries.
        {28, 59, "The dwelling is a legal"},
        {29, 2, "nonconforming use: it stands 18 feet"},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.text);
        ASSERT_LT(p.line, lines.size());
        EXPECT_EQ(lines[p.line].substr(p.col, std::string(p.text).size()), p.text)
            << "line " << p.line << ": " << lines[p.line];
    }
}

}  // namespace
