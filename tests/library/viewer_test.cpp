// The document and scrap list: the typed number list, paging, blanking,
// renumbering, sorting, searching and printing a library, and renumbering and
// sorting that leave the old library whole when they fail or are killed.
#include "library/viewer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/report.h"
#include "library/library.h"
#include "library/store.h"
#include "library/viewer_internal.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/file_limit.h"

namespace {

using namespace screen_test;
namespace k = plat::key;

std::string header(unsigned version, unsigned count) {
    return {char(version & 0xFF), char(version >> 8), char(count & 0xFF), char(count >> 8)};
}
std::string entries(const std::vector<doc_entry>& list) {
    std::string out;
    for (const doc_entry& e : list) {
        for (const std::string& s : e) out += s + '\0';
        out += '\x1A';
    }
    return out;
}
std::string library(const std::vector<doc_entry>& list) {
    return header(511, unsigned(list.size())) + entries(list);
}

// Keys answered one by one, with the screen as it was at each read.
std::deque<uint16_t>& script() {
    static std::deque<uint16_t> q;
    return q;
}
std::vector<std::string>& screens() {
    static std::vector<std::string> v;
    return v;
}
std::vector<plat::CellBuffer>& cell_shots() {
    static std::vector<plat::CellBuffer> v;
    return v;
}
uint16_t scripted_read() {
    screens().push_back(plat::screen_text());
    cell_shots().push_back(plat::video_cells());
    if (script().empty()) throw plat::ScriptExhausted{};
    const uint16_t key = script().front();
    script().pop_front();
    return key;
}

const char* kScraps = "C:\\DOCS\\SCRAP.KOD";
const char* kDocs = "C:\\DOCS\\C-1-1.KOD";

std::vector<doc_entry> numbered(int n) {
    std::vector<doc_entry> v;
    for (int i = 1; i <= n; ++i) v.push_back({"scrap " + std::to_string(i)});
    return v;
}

class ViewerTest : public ScreenTest {
protected:
    std::string docs;
    void SetUp() override {
        ScreenTest::SetUp();
        docs = root + "/c/DOCS";
        std::filesystem::create_directories(docs);
        rpt = ReportState{};
        numbers = number_list_state{};
        lib_marks = {};
        viewer = viewer_state{};
        library_changeable = nullptr;
        doc_store.show = nullptr;
        script().clear();
        screens().clear();
        cell_shots().clear();
        plat::InputOps ops;
        ops.available = [] { return false; };
        ops.read = scripted_read;
        plat::input_install(ops);
    }
    void TearDown() override {
        plat::process_set_runner({});
        doc_store.show = show_message_wait;
        ScreenTest::TearDown();
    }
    void put_lib(const std::string& name, const std::string& bytes) { put(docs + "/" + name, bytes); }
    std::string lib(const std::string& name) const { return test_support::slurp(docs + "/" + name); }
    static void put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static void press(std::initializer_list<uint16_t> keys) {
        for (uint16_t key : keys) script().push_back(key);
    }
    static void type(const char* text) {
        for (const char* p = text; *p; ++p) script().push_back(uint16_t(uint8_t(*p)));
    }
    // The screen at the n-th key read from the end (1: the last).
    static const std::string& shot(size_t back = 1) { return screens()[screens().size() - back]; }
    std::vector<std::string> files() const {
        std::vector<std::string> v;
        for (auto& e : std::filesystem::directory_iterator(docs)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

// The colour index of the first cell of `text` on a screen, -1 when absent.
int colour_of(const plat::CellBuffer& cells, const std::string& text) {
    for (int r = 0; r < plat::kRows; ++r)
        for (int c = 0; c + int(text.size()) <= plat::kCols; ++c) {
            bool match = true;
            for (size_t i = 0; i < text.size() && match; ++i)
                match = cells[size_t(r * plat::kCols + c) + i].ch == uint8_t(text[i]);
            if (match) return cells[size_t(r * plat::kCols + c)].attr >> 4;
        }
    return -1;
}

TEST_F(ViewerTest, TheNumberList) {
    struct Case { const char* typed; const char* list; int current; int values; };
    const Case cases[] = {
        {"600", "60", 60, 1},           // the final 0 makes 600: refused
        {"512", "512", 512, 1},
        {"5,1", "5,1", 5, 2},
        {",,7,,3", ",,7,,3", 7, 2},     // empty places are passed over
        {"3,513", "3,51", 3, 2},
        {"0", "0", 0, 1},
    };
    for (const Case& c : cases) {
        clear_number_list();
        for (const char* p = c.typed; *p; ++p) append_number_char(uint16_t(*p));
        EXPECT_STREQ(numbers.text, c.list) << c.typed;
        EXPECT_EQ(numbers.len, int(std::strlen(c.list))) << c.typed;
        EXPECT_EQ(numbers.current, c.current) << c.typed;
        int v[kNumberListMax];
        EXPECT_EQ(number_list_values(v, kNumberListMax), c.values) << c.typed;
    }
    // Each accepted key or Backspace is one marker more or less; refusals none.
    clear_number_list();
    lib_marks.pending = 0;
    EXPECT_TRUE(append_number_char('4'));
    EXPECT_FALSE(append_number_char('x'));
    EXPECT_FALSE(append_number_char(k::F6));
    EXPECT_TRUE(append_number_char(','));
    EXPECT_EQ(lib_marks.pending, 2);
    EXPECT_TRUE(append_number_char(k::Backspace));
    EXPECT_TRUE(append_number_char(k::Backspace));
    EXPECT_FALSE(append_number_char(k::Backspace));
    EXPECT_EQ(lib_marks.pending, 0);
    EXPECT_EQ(numbers.current, 0);
    // At most 40 characters.
    for (int i = 0; i < 45; ++i) append_number_char(i % 2 ? ',' : '1');
    EXPECT_EQ(numbers.len, kNumberListMax);
}

// Every layout fits the screen and its window: the entries lie between the
// title and the prompt, and no text runs past the frame.
TEST_F(ViewerTest, EveryLibraryFitsItsWindow) {
    std::vector<std::pair<std::string, bool>> libs = {{kScraps, true}, {"C:\\DOCS\\.KOD", false}};
    for (int n = 0; n < kFieldCount; ++n) {
        char id[16];
        ASSERT_TRUE(field_number_to_id(n, id, sizeof id));
        libs.push_back({std::string("C:\\DOCS\\") + id + ".KOD", false});
    }
    for (const auto& [path, scraps] : libs) {
        view_layout v = library_layout(path.c_str(), scraps);
        place_window(v);
        const int right = v.left + v.width, bottom = v.top + v.height;
        EXPECT_GE(v.width, 40) << path;
        EXPECT_GE(v.left, 0) << path;
        EXPECT_LE(right, 79) << path;
        EXPECT_GE(v.top, 0) << path;
        EXPECT_LE(bottom, 23) << path;
        EXPECT_GE(v.per_page, 1) << path;
        if (v.field_row < 13) EXPECT_GT(v.top, v.field_row) << path;
        else EXPECT_LT(bottom, v.field_row) << path;
        // Title on top + 1, entries from first_row, the prompt on the last inner row.
        EXPECT_GE(v.first_row, 2) << path;
        EXPECT_LE(v.first_row + v.per_page * v.rows_per_entry, v.height - 1) << path;
        for (const view_place& p : v.places)
            for (int w : p.widths) EXPECT_LE(v.left + 6 + w, right) << path;
    }
    view_layout scraps = library_layout(kScraps, true);
    EXPECT_EQ(scraps.width, 62);
    EXPECT_EQ(scraps.rows_per_entry, 3);
}

TEST_F(ViewerTest, AnEmptyLibraryShowsNoDocumentsAndReturns0) {
    // No file, an empty file, and the lock file beside a library, which is
    // no library.
    put_lib("C-1-1.KO#", "");
    for (const char* path : {kScraps, "C:\\DOCS\\C-1-1.KO#"}) {
        screens().clear();
        press({'x'});
        EXPECT_EQ(view_library(path, true), 0) << path;
        ASSERT_EQ(screens().size(), 1u) << path;
        EXPECT_NE(shot().find("No documents available."), std::string::npos) << path;
        EXPECT_NE(shot().find("Press any key to exit"), std::string::npos) << path;
        EXPECT_NE(shot().find("VIEW SCRAPS, 0 Available"), std::string::npos) << path;
    }
}

TEST_F(ViewerTest, TypedNumbersArePassedBack) {
    put_lib("SCRAP.KOD", library(numbered(8)));
    type("5,1");
    press({k::Enter});
    EXPECT_EQ(view_library(kScraps, true), 5);
    EXPECT_STREQ(numbers.text, "5,1");
    EXPECT_NE(shot().find("Enter Document Number: 5,1"), std::string::npos) << shot();
    EXPECT_NE(shot().find("VIEW SCRAPS, 8 Available"), std::string::npos);
    // Esc takes nothing; the list itself stays for the caller.
    clear_number_list();
    type("3");
    press({k::Esc});
    EXPECT_EQ(view_library(kScraps, true), 0);
    EXPECT_STREQ(numbers.text, "3");
    // The list puts no marker into any text: the dialogue's count is kept.
    lib_marks.pending = 2;
    type("12");
    press({k::Enter});
    EXPECT_EQ(view_library(kScraps, true), 312);
    EXPECT_EQ(lib_marks.pending, 2);
}

TEST_F(ViewerTest, DocumentsShowTheirFieldAndText) {
    put_lib("C-1-1.KOD", library({{"Level, rectangular site"}, {"Corner lot"}}));
    press({k::Esc});
    view_library(kDocs, false);
    EXPECT_NE(shot().find("VIEW DOCUMENTS (C-1-1), 2 Available"), std::string::npos) << shot();
    EXPECT_NE(shot().find("1: Level, rectangular site"), std::string::npos) << shot();
    EXPECT_NE(shot().find("2: Corner lot"), std::string::npos);
    // Control characters in a text from the file stay on the screen as
    // glyphs and never reach the terminal.
    put_lib("C-1-1.KOD", library({{"line\r\nbreak"}}));
    plat::deferred_clear();
    press({k::Esc});
    view_library(kDocs, false);
    EXPECT_EQ(plat::deferred_output(), "");
    EXPECT_EQ(colour_of(cell_shots().back(), "line\r\nbreak"), 7);
}

TEST_F(ViewerTest, PagingAndTheLastPage) {
    put_lib("SCRAP.KOD", library(numbered(20)));
    view_layout v = library_layout(kScraps, true);
    place_window(v);
    const int per = v.per_page;
    ASSERT_LT(per, 20);
    const std::string first = " 1: scrap 1", last = std::to_string(20) + ": scrap 20";
    const std::string page2 = std::to_string(per + 1) + ": scrap " + std::to_string(per + 1);
    const int bells = plat::console_bell_count();
    // Up on the first page beeps; PgDn shows the next; End the last, where
    // Down beeps; Home the first again.
    press({k::Up, k::PgDn, k::End, k::Down, k::Home, k::Esc});
    view_library(kScraps, true);
    ASSERT_EQ(screens().size(), 6u);
    EXPECT_NE(screens()[0].find(first), std::string::npos);
    EXPECT_NE(screens()[1].find(first), std::string::npos);
    EXPECT_NE(screens()[2].find(page2), std::string::npos);
    EXPECT_NE(screens()[3].find(last), std::string::npos);
    EXPECT_NE(screens()[4].find(last), std::string::npos);
    EXPECT_NE(screens()[5].find(first), std::string::npos);
    EXPECT_EQ(plat::console_bell_count() - bells, 2);
    // V goes to the page of the number typed.
    screens().clear();
    press({'1', '9', 'V', k::Esc});
    view_library(kScraps, true);
    EXPECT_NE(shot().find(last), std::string::npos);
    EXPECT_EQ(numbers.len, 0);
}

TEST_F(ViewerTest, BlankingThenRenumbering) {
    put_lib("SCRAP.KOD", library({{"one"}, {"two"}, {"three"}}));
    press({'2', k::Del, k::Esc});
    view_library(kScraps, true);
    EXPECT_EQ(lib("SCRAP.KOD"), library({{"one"}, {"", "", "", ""}, {"three"}}));
    EXPECT_EQ(count_docs(kScraps), 3);
    // Numbers beyond the library blank nothing and append nothing.
    press({'9', k::ctrl('g'), k::Esc});
    view_library(kScraps, true);
    EXPECT_EQ(count_docs(kScraps), 3);

    // R asks; N (or Enter) leaves it; Y renumbers.
    screens().clear();
    press({'R', 'x', 'n', 'r', k::Enter, 'r', 'Y', k::Esc});
    view_library(kScraps, true);
    EXPECT_EQ(lib("SCRAP.KOD"), library({{"one"}, {"three"}}));
    const std::string& question = screens()[1];
    EXPECT_NE(question.find("Renumber Documents <Y/N>? N"), std::string::npos) << question;
    EXPECT_NE(shot().find("VIEW SCRAPS, 2 Available"), std::string::npos);
    EXPECT_NE(shot().find(" 2: three"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"SCRAP.KO#", "SCRAP.KOD"}));

    // Blanked to the last entry, renumbering deletes the library.
    press({'1', ',', '2', k::Del, 'R', 'Y', 'x'});
    view_library(kScraps, true);
    EXPECT_FALSE(std::filesystem::exists(docs + "/SCRAP.KOD"));
    EXPECT_NE(shot().find("No documents available."), std::string::npos);
}

TEST_F(ViewerTest, ALibraryInUseIsNotChanged) {
    put_lib("SCRAP.KOD", library({{"one"}, {"two"}}));
    const std::string before = lib("SCRAP.KOD");
    library_changeable = [](bool) { return false; };
    const int bells = plat::console_bell_count();
    press({'1', k::Del, 'R', 'A', k::Esc});
    view_library(kScraps, true);
    EXPECT_EQ(lib("SCRAP.KOD"), before);
    EXPECT_EQ(plat::console_bell_count() - bells, 3);
    for (const std::string& s : screens()) EXPECT_EQ(s.find("<Y/N>"), std::string::npos);
}

TEST_F(ViewerTest, Alphabetizing) {
    put_lib("SCRAP.KOD", library({{"beta"}, {"Alpha"}, {""}, {"alpha two"}, {"", "second field"}, {"Beta"}}));
    press({'A', 'Y', k::Esc});
    view_library(kScraps, true);
    EXPECT_NE(screens()[1].find("Alphabetize Documents <Y/N>? N"), std::string::npos);
    // Blank entries go; an entry whose first text is empty sorts by its
    // second; equal texts keep their order.
    EXPECT_EQ(lib("SCRAP.KOD"),
              library({{"Alpha"}, {"alpha two"}, {"beta"}, {"Beta"}, {"", "second field"}}));
}

TEST_F(ViewerTest, SearchingFindsAndGoesOn) {
    std::vector<doc_entry> list = numbered(30);
    list[16] = {"the ROOF LEAKS badly"};
    list[24] = {"", "roof over the garage"};
    put_lib("SCRAP.KOD", library(list));
    const int bells = plat::console_bell_count();
    type("12");
    press({'F'});
    type("roof");
    press({k::Enter, 'n', 'N', 'N', k::Esc});
    EXPECT_EQ(view_library(kScraps, true), 0);
    // The box and its input.
    const std::string& box = screens()[3];
    EXPECT_NE(box.find("Doc Find String:"), std::string::npos) << box;
    // Found 17: its page, its number highlighted once, the list emptied.
    const std::string& found = screens()[8];
    EXPECT_NE(found.find("17: the ROOF LEAKS badly"), std::string::npos) << found;
    EXPECT_NE(found.find("Enter Document Number:  "), std::string::npos);
    EXPECT_EQ(numbers.len, 0);
    // N goes on from the entry after it; past the last it beeps and starts over.
    EXPECT_NE(screens()[9].find("25:"), std::string::npos) << screens()[9];
    EXPECT_EQ(plat::console_bell_count() - bells, 1);
    EXPECT_NE(screens()[11].find("17: the ROOF"), std::string::npos);
    EXPECT_EQ(find_entry(kScraps, "Roof", 18), 25);
    EXPECT_EQ(find_entry(kScraps, "roof", 26), 0);
    EXPECT_EQ(find_entry(kScraps, "", 1), 0);
}

TEST_F(ViewerTest, TheFoundEntryIsHighlightedOnce) {
    put_lib("SCRAP.KOD", library({{"a"}, {"b"}, {"wanted"}}));
    press({'F'});
    type("want");
    press({k::Enter, '1', k::Del, k::Esc});
    view_library(kScraps, true);
    // Read after the search: its number in colour 2, the others in 1; the
    // page drawn again (after blanking entry 1) shows it in 1.
    const plat::CellBuffer& found = cell_shots()[cell_shots().size() - 3];
    EXPECT_EQ(colour_of(found, "  3:"), 2);
    EXPECT_EQ(colour_of(found, "  2:"), 1);
    EXPECT_EQ(colour_of(cell_shots().back(), "  3:"), 1);
}

TEST_F(ViewerTest, PrintingRunsTheSpoolerWithTheFileName) {
    set_field(plat::lb::prog_drive(plat::lb::kPrintProgram), "C:");
    set_field(plat::lb::prog_dir(plat::lb::kPrintProgram), "\\TARV\\");
    put_lib("SCRAP.KOD", library({{"one"}}));
    std::filesystem::create_directories(root + "/c/TARV");
    put(root + "/c/TARV/SPOOLER.COM", "#!/bin/sh\n");
    std::filesystem::permissions(root + "/c/TARV/SPOOLER.COM", std::filesystem::perms::owner_all);
    static std::vector<std::string> argv_seen;
    argv_seen.clear();
    plat::process_set_runner([](const std::string&, const std::vector<std::string>& argv) {
        argv_seen = argv;
        return plat::RunResult{true, 0, ""};
    });
    press({k::alt('p'), k::Esc});
    view_library(kScraps, true);
    EXPECT_EQ(argv_seen, (std::vector<std::string>{"C:\\TARV\\SPOOLER.COM", "SCRAP.KOD"}));
    EXPECT_EQ(screens()[0], screens()[1]);   // the screen is put back

    // One that ran and did not print: its own last word on row 24, no box.
    plat::process_set_runner([](const std::string&, const std::vector<std::string>&) {
        return plat::RunResult{true, 1, "", "tarvspool: C:\\DOCS\\SCRAP.KOD: the library is damaged"};
    });
    screens().clear();
    press({k::alt('p'), 'x', k::Esc});
    view_library(kScraps, true);
    ASSERT_EQ(screens().size(), 3u);
    EXPECT_NE(screens()[1].find("Not printed: tarvspool: C:\\DOCS\\SCRAP.KOD: the library is damaged"),
              std::string::npos) << screens()[1];
    EXPECT_EQ(screens()[1].find("Cannot Spawn"), std::string::npos);
    EXPECT_EQ(screens()[0], screens()[2]);

    // A spooler that cannot be started: the box, then the list as it was.
    std::filesystem::remove(root + "/c/TARV/SPOOLER.COM");
    screens().clear();
    press({k::alt('p'), 'x', k::Esc});
    view_library(kScraps, true);
    EXPECT_NE(screens()[1].find("Error...Cannot Spawn SPOOLER.COM"), std::string::npos);
    EXPECT_NE(screens()[1].find("Press any key to continue"), std::string::npos);
    EXPECT_EQ(screens()[0], screens()[2]);
}

TEST_F(ViewerTest, AltHShowsTheListsHelpPage) {
    const char* bin = std::getenv("TARV_TEST_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "TARV_TEST_BIN is not set";
    std::filesystem::copy_file(std::string(bin) + "/../data/FORM.HLP", root + "/c/FORM.HLP");
    put_lib("SCRAP.KOD", library({{"one"}}));
    press({k::alt('h'), k::Esc, k::Esc});
    view_library(kScraps, true);
    ASSERT_EQ(screens().size(), 3u);
    EXPECT_NE(screens()[1].find("DOCUMENTS AND SCRAPS"), std::string::npos) << screens()[1];
    EXPECT_NE(screens()[1].find("In the list"), std::string::npos);
    EXPECT_EQ(screens()[2], screens()[0]);   // back to the list as it was
}

// ---- renumbering and sorting that fail or are killed --------------------------

class TidyTest : public ViewerTest {
protected:
    std::vector<doc_entry> big;
    void SetUp() override {
        ViewerTest::SetUp();
        for (int i = 0; i < 300; ++i) {
            if (i % 7 == 3) big.push_back({"", ""});
            else big.push_back({std::string(1, char('z' - i % 26)) + std::to_string(i) + std::string(200, 'o'), "x"});
        }
    }
    std::vector<doc_entry> renumbered() const {
        std::vector<doc_entry> v;
        for (const doc_entry& e : big)
            if (!e[0].empty()) v.push_back(e);
        return v;
    }
};

TEST_F(TidyTest, AFailedWriteKeepsTheOldLibrary) {
    for (bool sort : {false, true}) {
        put_lib("SCRAP.KOD", library(big));
        const std::string before = lib("SCRAP.KOD");
        {
            test_support::FileSizeLimit limit(before.size() / 2);
            press({'x'});
            if (sort) alphabetize_library(kScraps);
            else renumber_library(kScraps);
        }
        EXPECT_EQ(lib("SCRAP.KOD"), before) << sort;
        EXPECT_NE(shot().find(sort ? "Alphabetizing, Error.........(   5)"
                                   : "Renumbering, Error.........(   5)"),
                  std::string::npos) << shot();
        EXPECT_EQ(files(), (std::vector<std::string>{"SCRAP.KO#", "SCRAP.KOD"}));
    }
}

// What renumbering and sorting do with a file that is no sound library: an
// error, the file unchanged.
TEST_F(TidyTest, DamagedAndForeignLibrariesAreLeftAlone) {
    struct Case { const char* name; std::string file; int error; };
    const std::string two = entries({{"b"}, {"a"}});
    const Case cases[] = {
        {"version 510", header(510, 2) + two, 2},
        {"cut inside the header", "\xFF\x01\x02", 3},
        {"count beyond the data", header(511, 3) + two, 3},
        {"count beyond 512", header(511, 600) + two, 3},
    };
    for (const Case& c : cases)
        for (bool sort : {false, true}) {
            put_lib("SCRAP.KOD", c.file);
            screens().clear();
            press({'x'});
            if (sort) alphabetize_library(kScraps);
            else renumber_library(kScraps);
            EXPECT_EQ(lib("SCRAP.KOD"), c.file) << c.name;
            char want[16];
            std::snprintf(want, sizeof want, "(%4d)", c.error);
            ASSERT_EQ(screens().size(), 1u) << c.name;
            EXPECT_NE(shot().find(want), std::string::npos) << c.name << " " << sort << "\n" << shot();
        }
    // Sorting a missing library is error 4; renumbering it does nothing.
    std::filesystem::remove(docs + "/SCRAP.KOD");
    press({'x'});
    alphabetize_library(kScraps);
    EXPECT_NE(shot().find("(   4)"), std::string::npos);
    screens().clear();
    renumber_library(kScraps);
    EXPECT_TRUE(screens().empty());
    EXPECT_FALSE(std::filesystem::exists(docs + "/SCRAP.KOD"));
}

// Only the entries of the header's count are sorted; bytes after them stay
// after them.
TEST_F(TidyTest, SortingStopsAtTheCount) {
    const std::string file = header(511, 2) + entries({{"b"}, {"a"}}) + entries({{"0 not counted"}});
    put_lib("SCRAP.KOD", file);
    alphabetize_library(kScraps);
    EXPECT_EQ(lib("SCRAP.KOD"), header(511, 2) + entries({{"a"}, {"b"}}) + entries({{"0 not counted"}}));
}

// A child renumbering or sorting in a loop, killed at 200 random moments:
// the library is always the old one or the new one, whole.
TEST_F(TidyTest, KilledAnywhereLeavesAWholeLibrary) {
    put_lib("SCRAP.KOD", library(big));
    const std::string old_bytes = lib("SCRAP.KOD");
    renumber_library(kScraps);
    const std::string renumbered_bytes = lib("SCRAP.KOD");
    ASSERT_EQ(renumbered_bytes, library(renumbered()));
    put_lib("SCRAP.KOD", old_bytes);
    alphabetize_library(kScraps);
    const std::string sorted_bytes = lib("SCRAP.KOD");
    ASSERT_NE(sorted_bytes, renumbered_bytes);
    std::srand(23);
    for (int round = 0; round < 200; ++round) {
        const bool sort = round % 2 == 1;
        put_lib("SCRAP.KOD", old_bytes);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) {
                if (sort) alphabetize_library(kScraps);
                else renumber_library(kScraps);
            }
        }
        usleep(useconds_t(std::rand() % 4000));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string now = lib("SCRAP.KOD");
        ASSERT_TRUE(now == old_bytes || now == (sort ? sorted_bytes : renumbered_bytes))
            << "round " << round << ": " << now.size();
    }
    // Temporaries a killed rewrite left are cleared by the next one.
    renumber_library(kScraps);
    EXPECT_EQ(files(), (std::vector<std::string>{"SCRAP.KO#", "SCRAP.KOD"}));
}

}  // namespace
