// The printers of a new installation: each frames a job with the start and
// end commands its record gives, and the PostScript printer's output turns
// into PDF pages whose text stands at the lines and columns of the text
// printer's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/program.h"

namespace {

using test_support::Session;

// The pages of a text stream: split at form feeds, each a list of lines
// without their CR LF.
std::vector<std::vector<std::string>> pages_of(const std::string& text) {
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pages.back().push_back(line);
            line.clear();
        } else if (c == '\f') {
            pages.back().push_back(line);
            line.clear();
            pages.emplace_back();
        } else {
            line += c;
        }
    }
    pages.back().push_back(line);
    // Pages with nothing printed are not pages on paper.
    std::vector<std::vector<std::string>> out;
    for (auto& p : pages) {
        while (!p.empty() && p.back().find_first_not_of(' ') == std::string::npos) p.pop_back();
        if (!p.empty()) out.push_back(p);
    }
    return out;
}

std::vector<std::string> non_blank(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        const size_t end = l.find_last_not_of(' ');
        if (end != std::string::npos) out.push_back(l.substr(0, end + 1));
    }
    return out;
}

std::vector<std::string> words_in(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A word of a page: its page, line and column (all from 1) and its text.
using Word = std::tuple<int, int, int, std::string>;

std::vector<Word> words_of(const std::vector<std::vector<std::string>>& pages) {
    std::vector<Word> out;
    for (size_t p = 0; p < pages.size(); ++p)
        for (size_t l = 0; l < pages[p].size(); ++l) {
            const std::string& s = pages[p][l];
            for (size_t c = 0; c < s.size();) {
                if (s[c] == ' ') {
                    ++c;
                    continue;
                }
                const size_t end = std::min(s.find(' ', c), s.size());
                out.emplace_back(int(p + 1), int(l + 1), int(c + 1), s.substr(c, end - c));
                c = end;
            }
        }
    return out;
}

std::string which(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string p = dir + "/" + program;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

class Render {
public:
    std::string gs = which("gs"), pdftotext = which("pdftotext");
    bool ready() const { return !gs.empty() && !pdftotext.empty(); }
    // PostScript file -> PDF; false with the tools' output in `log`.
    bool pdf(const std::string& ps, const std::string& pdf, std::string& log) const {
        const std::string out = pdf + ".log";
        const int rc = test_support::run({gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                          "-sOutputFile=" + pdf, ps},
                                         {}, out, out);
        log = test_support::slurp(out);
        return rc == 0;
    }
    std::string layout(const std::string& pdf) const {
        const std::string out = pdf + ".txt";
        test_support::run({pdftotext, "-layout", pdf, out}, {});
        return test_support::slurp(out);
    }
    // The words of the PDF by page, and the line and column of their cells
    // in the prolog's layout (letter, 18-point margins, 84 lines of 102).
    std::vector<Word> words(const std::string& pdf) const {
        const std::string out = pdf + ".html";
        test_support::run({pdftotext, "-bbox", pdf, out}, {});
        const std::string html = test_support::slurp(out);
        const double cw = (612.0 - 36) / 102, lh = (792.0 - 36) / 84;
        std::vector<Word> words;
        int page = 0;
        std::istringstream in(html);
        for (std::string line; std::getline(in, line);) {
            if (line.find("<page ") != std::string::npos) ++page;
            // <word xMin="x" yMin="y" xMax="x" yMax="y">text</word>
            const auto attribute = [&](const char* name) {
                const size_t at = line.find(std::string(name) + "=\"");
                return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + std::strlen(name) + 2);
            };
            const size_t open = line.find("<word "), start = line.find('>', open), end = line.find("</word>");
            if (open == std::string::npos || start == std::string::npos || end == std::string::npos) continue;
            std::string text = line.substr(start + 1, end - start - 1);
            for (const auto& [ent, ch] : {std::pair<const char*, const char*>{"&amp;", "&"}, {"&lt;", "<"},
                                          {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}})
                for (size_t at; (at = text.find(ent)) != std::string::npos;)
                    text.replace(at, std::strlen(ent), ch);
            const int col = int(std::lround((attribute("xMin") - 18) / cw)) + 1;
            // The middle of the word's box: its top and bottom follow the
            // font's, which pdftotext takes from the glyphs it holds.
            const int ln = int(((attribute("yMin") + attribute("yMax")) / 2 - 18) / lh) + 1;
            words.emplace_back(page, ln, col, text);
        }
        // In the order of the page's lines, whatever order pdftotext reads.
        std::sort(words.begin(), words.end());
        return words;
    }
};

class ShippedPrinters : public test_support::ProgramTest {
protected:
    // Item A of the demo report on printer `printer` of the menus; what
    // reached its file.
    std::string print_on(int printer, const char* file) {
        const std::string keys = printer == 1 ? "Enter F3 Y q"
                                              : "S P " + std::to_string(printer) + " Esc Enter F3 Y q";
        const Session s = inst.session("pkor DEMO.KOR", keys);
        EXPECT_EQ(s.code, 0) << s.run_log << s.err;
        return inst.read(file);
    }
};

TEST_F(ShippedPrinters, EachFramesTheJobWithItsStartAndEnd) {
    const std::string text = print_on(1, "C:\\OUT\\PRN.TXT");
    ASSERT_NE(text.find("Harbor Savings Bank"), std::string::npos) << text;
    // The last page's own form feed ends the job: no blank sheet after it.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "\r\n\f");
    const std::string prolog = inst.read("C:\\PAK\\TEXT.PS");
    ASSERT_EQ(prolog.rfind("%!PS", 0), 0u);
    struct Case {
        int printer;
        const char* file;
        std::string start, end;
    };
    const Case cases[] = {
        {2, "C:\\OUT\\LPT2.PS", prolog, "\x1B}\r\n"},
        {3, "C:\\OUT\\LPT3.PRN", "\x1B@\x1B" "2\x1BP", "\x1B@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = print_on(c.printer, c.file);
        ASSERT_GE(out.size(), c.start.size() + c.end.size());
        EXPECT_EQ(out.substr(0, c.start.size()), c.start);
        EXPECT_EQ(out.substr(out.size() - c.end.size()), c.end);
        // Between them the page, as the text printer has it.
        const std::string page = out.substr(c.start.size(), out.size() - c.start.size() - c.end.size());
        const auto got = pages_of(page), want = pages_of(text);
        ASSERT_EQ(got.size(), want.size());
        for (size_t p = 0; p < want.size(); ++p) EXPECT_EQ(non_blank(got[p]), non_blank(want[p]));
    }
}

// Two pages (a form feed between, one after), a tab, an overlay drawn by a
// marker line, the end marker, and a second job appended to the same file.
TEST(TextProlog, LaysTheStreamOutOnLetterPages) {
    Render r;
    if (!r.ready()) GTEST_SKIP() << "gs or pdftotext is not installed (apt-get install ghostscript poppler-utils)";
    test_support::TempDir dir{"tarv-ps"};
    const std::string prolog = test_support::slurp(std::string(TARV_DATA_DIR) + "/TEXT.PS");
    const std::string stream =
        prolog + "First line\r\n\r\n     Value 12,345.67\r\nLast of page one\f" +
        "Page two\r\n\tTabbed\r\n\x1B{30 6 (OVERLAY) TVat 1 1 20 8 TVbox\r\nBack\xE1 to text\r\n\f"
        "\x1B}\r\n" + prolog + "Job two\r\n\x1B}\r\n";
    const std::string ps = dir.path + "/t.ps", pdf = dir.path + "/t.pdf";
    std::ofstream(ps, std::ios::binary) << stream;
    std::string log;
    ASSERT_TRUE(r.pdf(ps, pdf, log)) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    // Its lines as pdftotext -layout reads them (its columns are
    // approximate: the words' cells are checked below).
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(r.layout(pdf));
    for (std::string l; std::getline(in, l);)
        if (!words_in(l).empty()) lines.push_back(words_in(l));
    const std::vector<std::vector<std::string>> want_lines = {
        {"First", "line"}, {"Value", "12,345.67"}, {"Last", "of", "page", "one"}, {"Page", "two"},
        {"Tabbed"}, {"Back\xC3\x9F", "to", "text"}, {"OVERLAY"}, {"Job", "two"}};
    EXPECT_EQ(lines, want_lines);
    const std::string text = r.layout(pdf);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3) << "three pages";
    const std::vector<Word> want = {
        {1, 1, 1, "First"}, {1, 1, 7, "line"}, {1, 3, 6, "Value"}, {1, 3, 12, "12,345.67"},
        {1, 4, 1, "Last"}, {1, 4, 6, "of"}, {1, 4, 9, "page"}, {1, 4, 14, "one"},
        {2, 1, 1, "Page"}, {2, 1, 6, "two"}, {2, 2, 9, "Tabbed"}, {2, 3, 1, "Back\xC3\x9F"},
        {2, 3, 7, "to"}, {2, 3, 10, "text"}, {2, 6, 30, "OVERLAY"}, {3, 1, 1, "Job"}, {3, 1, 5, "two"},
    };
    EXPECT_EQ(r.words(pdf), want);
}

// What a printer does with a stream it cannot lay out as it stands: a line
// past the last column goes on at the next line, the line after the last
// starts a new page, overlay code that fails is passed over, line-drawing
// characters print as plain signs, and a stream without the end marker
// still prints its last page.
TEST(TextProlog, LongLinesFullPagesAndBadOverlays) {
    Render r;
    if (!r.ready()) GTEST_SKIP() << "gs or pdftotext is not installed (apt-get install ghostscript poppler-utils)";
    test_support::TempDir dir{"tarv-ps"};
    std::string stream = test_support::slurp(std::string(TARV_DATA_DIR) + "/TEXT.PS");
    stream += std::string(100, ' ') + "ABCDEF\r\n";            // columns 101-106: 105, 106 wrap
    stream += "\x1B{this is not postscript } } ]\r\n";
    stream += "\xDA\xC4\xBF \xB3x\xBA\r\n";
    for (int l = 4; l <= 84; ++l) stream += "L" + std::to_string(l) + "\r\n";
    stream += "Overflow";
    const std::string ps = dir.path + "/t.ps", pdf = dir.path + "/t.pdf";
    std::ofstream(ps, std::ios::binary) << stream;
    std::string log;
    ASSERT_TRUE(r.pdf(ps, pdf, log)) << log;
    const std::vector<Word> words = r.words(pdf);
    const auto has = [&](const Word& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    EXPECT_TRUE(has({1, 1, 101, "AB"}));
    EXPECT_TRUE(has({1, 2, 1, "CDEF"}));
    EXPECT_TRUE(has({1, 3, 1, "+-+"}));
    EXPECT_TRUE(has({1, 3, 5, "|x|"}));
    EXPECT_TRUE(has({1, 4, 1, "L4"}));
    EXPECT_TRUE(has({1, 84, 1, "L84"}));
    EXPECT_TRUE(has({2, 1, 1, "Overflow"}));
    EXPECT_EQ(std::get<0>(words.back()), 2) << "two pages";
}

// The demo report on the PostScript printer: the PDF shows each value on
// the line and in the column where the text printer put it.
TEST_F(ShippedPrinters, PostScriptRendersAtTheTextPrintersPositions) {
    Render r;
    if (!r.ready()) GTEST_SKIP() << "gs or pdftotext is not installed (apt-get install ghostscript poppler-utils)";
    const auto text = pages_of(print_on(1, "C:\\OUT\\PRN.TXT"));
    print_on(2, "C:\\OUT\\LPT2.PS");
    // Two jobs in the file: each renders in turn.
    print_on(2, "C:\\OUT\\LPT2.PS");
    const std::string pdf = inst.tmp.path + "/demo.pdf";
    std::string log;
    ASSERT_TRUE(r.pdf(inst.host("C:\\OUT\\LPT2.PS"), pdf, log)) << log;
    auto want = words_of(text);
    const size_t one = want.size();
    for (size_t k = 0; k < one; ++k) {
        Word w = want[k];
        std::get<0>(w) += int(text.size());
        want.push_back(w);
    }
    EXPECT_EQ(r.words(pdf), want);
    // pdftotext -layout shows each line's values on a line of their own, in
    // the printed order (its columns are approximate).
    std::vector<std::vector<std::string>> layout;
    std::istringstream in(r.layout(pdf));
    for (std::string page; std::getline(in, page, '\f');) {
        std::vector<std::string> lines;
        std::istringstream p(page);
        for (std::string l; std::getline(p, l);) lines.push_back(l);
        if (!non_blank(lines).empty()) layout.push_back(non_blank(lines));
    }
    ASSERT_EQ(layout.size(), 2 * text.size());
    for (size_t p = 0; p < layout.size(); ++p) {
        const std::vector<std::string> want_lines = non_blank(text[p % text.size()]);
        ASSERT_EQ(layout[p].size(), want_lines.size());
        for (size_t l = 0; l < want_lines.size(); ++l) EXPECT_EQ(words_in(layout[p][l]), words_in(want_lines[l]));
    }
}

}  // namespace
