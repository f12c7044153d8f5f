// Into the Addendum Writer and out again: the pick list and its hot keys, the
// sections menu's markers and context, an anchor field's text moving into its
// section line by line, and "Import Addendum Field?" giving it back.
//
// Each run leaves the line editor with F3 at once; the section's lines are
// set up or changed here between runs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "addendum/edit_buffer.h"
#include "addendum/line_editor.h"
#include "addendum/sections.h"
#include "form/form.h"
#include "form/report.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace lb = plat::lb;
namespace k = plat::key;

std::vector<std::string> texts_of(int s) {
    std::vector<std::string> v;
    for (int l = add.head[s], g = 0; l >= 0 && g < kPoolLines; l = add.line[size_t(l)].next, ++g)
        v.emplace_back(add.line[size_t(l)].text);
    return v;
}

int append_line(int s, const std::string& text, uint8_t flags = 0) {
    const int l = alloc_line();
    EXPECT_GE(l, 0);
    addendum_line& n = add.line[size_t(l)];
    n = addendum_line{};
    std::snprintf(n.text, kLineTextSize, "%s", text.c_str());
    n.flags = flags;
    int last = add.head[s];
    while (add.line[size_t(last)].next >= 0) last = add.line[size_t(last)].next;
    add.line[size_t(last)].next = int16_t(l);
    n.prev = int16_t(last);
    return l;
}

class OpenAddendum : public screen_test::ScreenTest {
protected:
    form_field* field = nullptr;   // C-1-1, 189 characters, section 1's anchor

    void SetUp() override {
        ScreenTest::SetUp();
        std::filesystem::create_directories(host("KOR/DEF"));
        set_field(lb::path_drive(lb::DEFPATH), "C:");
        set_field(lb::path_dir(lb::DEFPATH), "\\KOR\\DEF\\");
        set_field(lb::path_drive(lb::ADDPATH), "C:");
        set_field(lb::path_dir(lb::ADDPATH), "\\KOR\\");
        // The DEFAULTS title of Present Improvements: one line, a paragraph.
        const std::string title = "PRESENT IMPROVEMENTS";
        std::string koa(1, '\2');
        for (int s = 0; s < kSectionCount; ++s) {
            if (s != 1) {
                koa += std::string("\x07\xff\xff\xff\xff\0\0\0", 8);
                continue;
            }
            koa += char(title.size() + 7);
            koa += std::string("\x00\x00\xff\xff", 4) + title + std::string("\0\x01\0", 3);
        }
        std::ofstream(host("KOR/DEF/DEFAULTS.KOA"), std::ios::binary) << koa;
        tb = text_buffer_state{};
        data()[lb::kInsertMode] = 1;
        alloc_field_values();
        alloc_addendum_pool();
        set_addenda_report("JONES.KOR");
        load_addenda();
        rpt.current_letter = 'C';
        rpt.page_in_section = 0;
        rpt.current_field = 0;
        field = &form_pages[find_page('C')].fields[0];
    }
    void TearDown() override {
        rpt = ReportState{};
        tb = text_buffer_state{};
        ScreenTest::TearDown();
    }

    // The field as the form editor holds it while it is edited.
    void edit_field_text(const std::string& text) {
        set_field_value(*field, text.c_str());
        SCREEN_CONVERT(form_pages[find_page('C')].wraps[1]);
        INIT_TEXT(field->value);
    }
    // Opens section 1 from the field: F3 leaves the editor, then the answers.
    void open_from_field(const char* answers) {
        keys((std::string("F3 ") + answers).c_str());
        open_addendum(1, false);
        EXPECT_EQ(plat::headless_keys_left(), 0u);
        clear_keys();   // an F3 that nothing after the editor wanted
    }
};

TEST_F(OpenAddendum, PickListKeysAndHotKeys) {
    static const char* const items[] = {"1  1. <Beginning Addenda>", "C  C. Present Improvements",
                                        "C  C. Well/Septic Comments", "D  D. Better Comparables",
                                        "D  D. Old Comparables", "2  2. <Ending Addenda>"};
    struct Case {
        const char* keys;
        int start;
        int chosen;
    } cases[] = {
        {"Enter", 0, 0},
        {"Enter", 4, 4},
        {"\"c\" Enter", 5, 1},   // the first of the two C rows, lower case as upper
        {"\"D\" Enter", 0, 3},
        {"\"D\" Down Enter", 0, 4},
        {"\"x\" Enter", 2, 2},   // no such row: stays
        {"Up Up Ctrl-E F5 Enter", 1, 0},
        {"Down Ctrl-X F9 Down Down Down Down Enter", 0, 5},
        {"End Enter", 0, 5},
        {"End Home Enter", 3, 0},
        {"\"2\" Enter", 0, 5},
        {"Esc", 3, -1},
        {"Down F3", 0, -1},
    };
    for (const Case& c : cases) {
        keys(c.keys);
        put_text(10, 30, "under the menu", 7);
        const std::string before = plat::screen_row(10);
        EXPECT_EQ(menu_pick(18, 4, 62, 15, "TITLE", items, 6, c.start), c.chosen) << c.keys;
        EXPECT_EQ(plat::headless_keys_left(), 0u) << c.keys;
        EXPECT_EQ(plat::screen_row(10), before) << c.keys;
    }
}

// What the screen and the editing context were when the line editor (or
// whatever waits in it) first read a key.
struct Seen {
    static inline std::vector<std::string> screens;
    static inline std::vector<std::string> ids;
    static inline std::vector<std::string> buffers;
    static inline std::vector<std::string> rows24;
    static inline std::vector<uint16_t> answers;
    static uint16_t read() {
        std::string s;
        for (int r = 0; r < 25; ++r) s += plat::screen_row(r) + "\n";
        screens.push_back(s);
        rows24.push_back(screen_test::cells(24, 0, 80));
        ids.push_back(current_field_id());
        buffers.push_back(edit_buf);
        if (answers.empty()) return k::Esc;
        const uint16_t a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    static void install(std::vector<uint16_t> keys) {
        screens.clear();
        rows24.clear();
        ids.clear();
        buffers.clear();
        answers = std::move(keys);
        plat::InputOps ops;
        ops.available = [] { return false; };
        ops.read = read;
        plat::input_install(ops);
    }
};

TEST_F(OpenAddendum, SectionsMenuMarksContentAndSetsTheAnchorsContext) {
    append_line(3, "Comparable 2 is closer.");
    append_line(1, "");   // an empty line after the title is no content
    rpt.current_letter = 'A';
    rpt.page_in_section = 0;
    rpt.current_field = 4;
    std::strcpy(edit_buf, "left over");
    // D, Down (Old Comparables), Enter; F3 leaves the writer, and once the
    // keys run out Esc leaves the menu.
    Seen::install({'D', k::Down, k::Enter, k::F3});
    addendum_sections_menu();
    ASSERT_GE(Seen::screens.size(), 4u);
    const std::string& menu = Seen::screens[0];
    EXPECT_NE(menu.find("ADDENDUM WRITER SECTIONS"), std::string::npos) << menu;
    EXPECT_NE(menu.find("  1. <Beginning Addenda>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("  C. Present Improvements"), std::string::npos) << menu;
    EXPECT_NE(menu.find("* D. Better Comparables Comments"), std::string::npos) << menu;
    EXPECT_NE(menu.find("  D. Old Comparables Comments"), std::string::npos) << menu;
    // Inside the writer: the anchor's id, an emptied edit buffer.
    EXPECT_EQ(Seen::ids[3], "D-2-1");
    EXPECT_EQ(Seen::buffers[3], "");
    EXPECT_EQ(add.menu_row, 4);
    // The menu starts where it was left; the ending addenda have no field.
    std::strcpy(edit_buf, "left over");
    Seen::install({k::End, k::Enter, k::F3});
    addendum_sections_menu();
    ASSERT_GE(Seen::screens.size(), 3u);
    EXPECT_EQ(Seen::ids[2], "");
    EXPECT_EQ(Seen::buffers[2], "");
    EXPECT_EQ(add.menu_row, 6);
    // The form's own place is back once the menu is left.
    EXPECT_EQ(rpt.current_letter, 'A');
    EXPECT_EQ(rpt.current_field, 4);
    EXPECT_EQ(window_depth(), 0);
}

TEST_F(OpenAddendum, AFieldsTextMovesIntoLinesAtASpaceOrAfter77) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;   // after the DEFAULTS title
    };
    std::string spaced = std::string(74, 'a') + " " + std::string(45, 'b');   // 120, a space at 74
    std::string word = std::string(65, 'c') + " " + std::string(20, 'w');     // 20 letters over 78
    std::string hyphen = std::string(70, 'h') + "-" + std::string(20, 'i');
    const Case cases[] = {
        {"a space at 74", spaced, {std::string(74, 'a'), std::string(45, 'b')}},
        {"a word straddling column 78", word,
         {std::string(65, 'c') + " " + std::string(11, 'w'), std::string(9, 'w')}},
        {"a hyphen", hyphen, {std::string(70, 'h') + "-", std::string(20, 'i')}},
        {"a short text", "One line.", {"One line."}},
    };
    for (const Case& c : cases) {
        alloc_addendum_pool();
        set_addenda_report("JONES.KOR");
        load_addenda();
        edit_field_text(c.text);
        open_from_field("N");
        std::vector<std::string> want = {"PRESENT IMPROVEMENTS"};
        want.insert(want.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(texts_of(1), want) << c.what;
        // Declined: the field says where its text went.
        EXPECT_STREQ(field->value, "See Attached Addendum.") << c.what;
        EXPECT_STREQ(edit_buf, "See Attached Addendum.") << c.what;
    }
    EXPECT_EQ(window_depth(), 0);
}

TEST_F(OpenAddendum, ImportJoinsTheLinesIntoTheFieldAndLeavesTheTitle) {
    for (const char* l : {"The roof was replaced", "in 2019 and the furnace", "in 2021; the kitchen",
                          "is original."})
        append_line(1, l);
    edit_field_text("");
    Seen::install({k::F3, 'x', 'Y'});
    open_addendum(1, false);
    EXPECT_STREQ(field->value,
                 "The roof was replaced in 2019 and the furnace in 2021; the kitchen is original.");
    EXPECT_STREQ(edit_buf, field->value);
    EXPECT_EQ(texts_of(1), std::vector<std::string>{"PRESENT IMPROVEMENTS"});
    ASSERT_GE(Seen::rows24.size(), 2u);
    EXPECT_EQ(Seen::rows24.back().substr(1, 22), "Import Addendum Field?");
    EXPECT_EQ(count_remaining_lines(), kPoolLines - kSectionCount);

    // With auto_import set nothing is asked.
    append_line(1, "Second visit.");
    edit_field_text("see attached addendum.");
    data()[lb::kAutoImport] = 1;
    Seen::install({k::F3});
    open_addendum(1, false);
    EXPECT_STREQ(field->value, "Second visit.");
    EXPECT_EQ(Seen::screens.size(), 1u);   // only the key that left the editor
    clear_keys();
}

TEST_F(OpenAddendum, DecliningLeavesThePlaceholderAndAnEmptiedSectionEmptiesTheField) {
    data()[lb::kUpperCaseText] = 1;
    edit_field_text("Built in 1962, additions in 1988.");
    open_from_field("n");
    EXPECT_STREQ(field->value, "SEE ATTACHED ADDENDUM.");
    EXPECT_EQ(texts_of(1), (std::vector<std::string>{"PRESENT IMPROVEMENTS", "Built in 1962, additions in 1988."}));
    // Opened again: the text is not moved twice, the field stays as it is.
    open_from_field("N");
    EXPECT_EQ(texts_of(1).size(), 2u);
    EXPECT_STREQ(field->value, "SEE ATTACHED ADDENDUM.");
    // The user empties the section; leaving again empties the field.
    add.line[size_t(add.line[size_t(add.head[1])].next)].text[0] = 0;
    open_from_field("");
    EXPECT_STREQ(field->value, "");
    EXPECT_STREQ(edit_buf, "");
}

TEST_F(OpenAddendum, AFieldWithItsOwnTextBesideASectionKeepsIt) {
    append_line(1, "Written in the writer.");
    edit_field_text("Typed into the field.");
    open_from_field("");
    EXPECT_STREQ(field->value, "Typed into the field.");
    EXPECT_EQ(texts_of(1).size(), 2u);
}

TEST_F(OpenAddendum, TypingPastAFullAnchorFieldCarriesOnInItsSection) {
    data()[lb::kOverflowToAddendum] = 1;
    const std::string full = std::string(100, 'f') + " " + std::string(88, 'g');   // 189
    edit_field_text(full);
    set_edit_cursor(189);
    keys("F3 N");
    EXPECT_EQ(overflow_to_section('z'), 1);
    EXPECT_EQ(texts_of(1), (std::vector<std::string>{"PRESENT IMPROVEMENTS", std::string(77, 'f'),
                                                     std::string(23, 'f') + " " + std::string(53, 'g'),
                                                     std::string(35, 'g') + "z"}));
    clear_keys();
    EXPECT_STREQ(field->value, "See Attached Addendum.");
    // Nothing of the text that ran past the field's rows is left beside them.
    const wrap_region& w = form_pages[find_page('C')].wraps[1];
    for (int r = w.row; r < w.row + 6; ++r) {
        const std::string row = screen_test::cells(r, 0, 80);
        EXPECT_EQ(row.find('f'), std::string::npos) << r << ": " << row;
        EXPECT_EQ(row.find('g'), std::string::npos) << r << ": " << row;
    }
    // A section with content takes nothing more: the field types as usual.
    edit_field_text(full);
    set_edit_cursor(189);
    EXPECT_EQ(overflow_to_section('z'), 0);
    // Nor does a field that anchors no section.
    rpt.current_letter = 'A';
    EXPECT_EQ(overflow_to_section('z'), 0);
}

}  // namespace
