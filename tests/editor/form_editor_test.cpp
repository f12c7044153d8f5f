// The form editor in-process: group keys, number and right-aligned text
// clean-up, the end-of-page question, row moves, the page loop and the
// dialogues, on the headless screen with scripted keys.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "editor/editor.h"
#include "form/report.h"
#include "kor/main_loop.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tests/screen/screen_fixture.h"

using namespace screen_test;
namespace k = plat::key;

namespace {

class Editor : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        alloc_field_values();
        format_defaults();
        ed = editor_state{};
        set_report_name("JONES.KOR");
        set_field(plat::lb::path_drive(plat::lb::DATPATH), "C:");
        set_field(plat::lb::path_dir(plat::lb::DATPATH), "\\KOR\\");
        rpt = {};
        rpt.current_letter = 'A';
        saves = 0;
        set_report_saver([](const char*) {
            ++saves;
            return 0;
        });
    }
    void TearDown() override {
        set_report_saver(nullptr);
        free_field_values();
        ScreenTest::TearDown();
    }
    static inline int saves = 0;

    static form_field* page(int p) { return form_pages[p].fields; }
    static const char* value(int p, int f) { return form_pages[p].fields[f].value; }
    // Shows page p and runs its field loop.
    static int run_page(int p, int menu_flag = 0) {
        ed.current_page = p;
        rpt.current_letter = form_pages[p].letter;
        draw_page(form_pages[p].texts, page(p), form_pages[p].wraps);
        return edit_page(page(p), form_pages[p].wraps, menu_flag);
    }
    static std::string boxes(int p, int head, int n) {
        std::string s;
        for (int b = 0; b < n; ++b) {
            const form_field& f = page(p)[head + b];
            s += char(plat::video_get(f.row, f.col).ch);
        }
        return s;
    }
    static std::string marks(int p, int head, int n) {
        std::string s;
        for (int b = 0; b < n; ++b) s += value(p, head + b)[0] ? value(p, head + b)[0] : '.';
        return s;
    }
};

TEST_F(Editor, CheckBoxGroupKeys) {
    // Page B: a three-box group with key set "123" (fields 0-2), a two-box group (6-7).
    struct Case {
        const char* before;  // marks of the three boxes before the keys
        const char* script;
        const char* after;
        int result;  // past the group after a single choice, else the head
    };
    const Case cases[] = {
        {"X.X", "2", ".X.", 3},       // one choice clears the others
        {"X..", "@", "XX.", 0},       // the shifted digit adds a mark
        {"XX.", "' 3 Y", "..Y", 3},   // apostrophe, box, mark character
        {"X..", "' @ *", "X*.", 0},   // apostrophe before a multi-mark key
        {"..X", "Space", "...", 0},
    };
    for (const Case& c : cases) {
        for (int b = 0; b < 3; ++b) set_field_value(page(1)[b], c.before[b] == '.' ? "" : "X");
        clear_keys();
        keys(c.script);
        rpt.current_letter = 'B';
        const int head = 0;
        int key = get_key();
        const int r = group_key_handler(page(1), form_pages[1].wraps, head, key, group_size(page(1), 0));
        EXPECT_EQ(marks(1, 0, 3), c.after) << c.script;
        EXPECT_EQ(r, c.result) << c.script;
    }
    // The 0 key numbers the boxes of the two-box group and empties them.
    set_field_value(page(1)[6], "X");
    EXPECT_EQ(group_key_handler(page(1), form_pages[1].wraps, 6, '0', group_size(page(1), 6)), 6);
    EXPECT_EQ(marks(1, 6, 2), "..");
    EXPECT_EQ(boxes(1, 6, 2), "12");
}

TEST_F(Editor, WrongKeyInAMenuGroupEmptiesItAndBeeps) {
    // H-1 "Page Layout": a MENU group of four boxes (fields 1-4).
    set_field_value(page(9)[2], "X");
    const int bells = plat::console_bell_count();
    EXPECT_EQ(group_key_handler(page(9), form_pages[9].wraps, 1, 'Q', group_size(page(9), 1)), 1);
    EXPECT_EQ(marks(9, 1, 4), "....");
    EXPECT_EQ(boxes(9, 1, 4), "1234");
    EXPECT_EQ(plat::console_bell_count(), bells + 1);
    // No apostrophe marks in a MENU group.
    set_field_value(page(9)[2], "X");
    group_key_handler(page(9), form_pages[9].wraps, 1, '\'', 4);
    EXPECT_EQ(marks(9, 1, 4), "....");
}

TEST_F(Editor, TypedValuesMoveOnAndNumbersFormatOnlyOnEnter) {
    // B-1 field 10 is a NUMBER of 13 without decimals: Enter formats, PgDn keeps.
    char formatted[32];
    format_number(1200, formatted, 13, page(1)[10].fmt, page(1)[10].ftype);
    rpt.entry_field = 10;
    keys("\"1200\" Enter \"1200\" PgDn");
    EXPECT_EQ(run_page(1), k::PgDn);
    EXPECT_STREQ(value(1, 10), formatted);
    EXPECT_STREQ(value(1, 11), "1200");
    // Letters stay as typed; the zero text counts as a valid zero.
    set_field(plat::lb::kZeroText, "  NIL");
    char zero[32];
    format_number(0, zero, 13, page(1)[10].fmt, page(1)[10].ftype);
    rpt.entry_field = 10;
    keys("Ctrl-Y \"abc\" Enter Ctrl-Y \" nil \" Enter PgDn");
    run_page(1);
    EXPECT_STREQ(value(1, 10), "abc");
    EXPECT_STREQ(value(1, 11), zero);
}

TEST_F(Editor, TextIsCutAtTheFieldLength) {
    // A-1-2 holds 15 characters.
    rpt.entry_field = 1;
    keys("\"ORDER-1234567890-XYZ\" PgDn");
    run_page(0);
    EXPECT_STREQ(value(0, 1), "ORDER-123456789");
}

TEST_F(Editor, EndPromptKeys) {
    // A-1 has seven fields: field_limit 7.
    struct Case {
        const char* script;
        int key_in;
        int result;
        int key_out;
    };
    const Case cases[] = {
        {"5", k::Enter, 3, k::Enter},      {"0", k::Enter, 0, k::Enter},
        {"9", k::Enter, 6, k::Enter},      {"Up", k::Enter, 6, k::Enter},
        {"N", k::Enter, 0, k::Enter},      {"Enter", k::Enter, -1, k::Enter},
        {"y", k::F3, -1, k::F3},           {"F10", k::Enter, -1, k::Esc},
        {"c", k::Enter, -1, 'C'},          {"x PgUp", k::Enter, -1, k::PgUp},
        {"F2 Y", k::Enter, -1, k::Enter},  {"G", k::Enter, -1, k::Enter},
    };
    draw_page(form_pages[0].texts, page(0), form_pages[0].wraps);
    ASSERT_EQ(ed.field_limit, 7);
    for (const Case& c : cases) {
        clear_keys();
        keys(c.script);
        if (std::string(c.script) == "G") keys("Y");  // G is no section of the A to E run here
        int key = c.key_in;
        EXPECT_EQ(page_end_prompt(key), c.result) << c.script;
        EXPECT_EQ(key, c.key_out) << c.script;
        EXPECT_EQ(plat::screen_row(24).substr(0, 22), std::string(22, ' ')) << c.script;
    }
    EXPECT_EQ(saves, 1);  // F2 at the question saves
}

TEST_F(Editor, EscAsksTheExitWarning) {
    // N stays on the field and sets save_on_exit again; Y leaves with F3.
    keys("Esc N");
    keys("Esc Y");
    EXPECT_EQ(run_page(0), k::F3);
    EXPECT_FALSE(ed.save_on_exit);
    EXPECT_EQ(saves, 0);
    // F3 in the warning saves and leaves.
    keys("Esc F3");
    EXPECT_EQ(run_page(0), k::F3);
    EXPECT_EQ(saves, 1);
    // A save given up at the retry prompt keeps the user on the page.
    set_report_saver([](const char*) { return 1; });
    keys("Esc F3 A Esc Y");
    EXPECT_EQ(run_page(0), k::F3);
    EXPECT_NE(plat::screen_text().find("A-1-1"), std::string::npos);
}

TEST_F(Editor, RowMovesAndFieldLimit) {
    // H-1: the three photo columns share row 10 (fields 7, 19, 31).
    ed.current_page = 9;
    draw_page(form_pages[9].texts, page(9), form_pages[9].wraps);
    rpt.current_field = 31;
    EXPECT_EQ(next_in_row(page(9)), 7);
    rpt.current_field = 7;
    EXPECT_EQ(prev_in_row(page(9)), 31);
    EXPECT_EQ(next_in_row(page(9)), 19);
    rpt.current_field = 0;  // the page title is alone on its row
    EXPECT_EQ(next_in_row(page(9)), 0);
    // F ends with nine undefined fields.
    draw_page(form_pages[7].texts, page(7), form_pages[7].wraps);
    EXPECT_EQ(ed.field_limit, 26);
    rpt.current_letter = 'F';
    rpt.entry_field = 25;
    keys("Enter Up");   // Enter on "Borrower:" reaches the question, Up returns to it
    keys("F3 Y");
    EXPECT_EQ(edit_page(page(7), form_pages[7].wraps, 0), k::F3);
    EXPECT_EQ(rpt.current_field, 25);
}

TEST_F(Editor, PageLoopLeafsAndSavesEveryThirdEntry) {
    data()[plat::lb::kAutosaveCount] = 3;
    ed.autosave_countdown = 3;
    // Ten page entries: PgDn from A to E (each page after A opens at its
    // question), then PgUp back to D-1.
    keys("PgDn PgDn PgDn PgDn PgDn PgDn PgUp PgUp PgUp F1");
    EXPECT_EQ(edit_form('A', 0, 0), k::F1);
    EXPECT_EQ(saves, 3);   // at the 4th, 7th and 10th entry
    EXPECT_EQ(ed.current_page, 3);
    EXPECT_EQ(rpt.page_in_section, 0);
    EXPECT_EQ(plat::screen_row(0).substr(0, 5), "D-1-1");
}

TEST_F(Editor, FirstFieldUpShowsThePageAgainAtItsQuestion) {
    keys("Up F1");
    EXPECT_EQ(edit_form('A', 0, 0), k::F1);
    EXPECT_EQ(ed.current_page, 0);
    EXPECT_EQ(rpt.current_field, 7);   // at the question of A-1
}

TEST_F(Editor, ZapEmptiesThePageAfterYes) {
    set_field_value(page(0)[0], "kept");
    keys("Alt-Z Enter");      // default N
    keys("Alt-Z Y F1");
    EXPECT_EQ(edit_form('A', 0, 0), k::F1);
    EXPECT_STREQ(value(0, 0), "");
}

TEST_F(Editor, ReviewPromptOffersViewingAnExistingAnalysis) {
    keys("A");
    EXPECT_EQ(review_prompt(), 1);
    EXPECT_FALSE(ed.review_view_only);
    std::ofstream(host("KOR/JONES.$R$")) << "x";
    keys("Enter");
    EXPECT_EQ(review_prompt(), 1);
    EXPECT_TRUE(ed.review_view_only);
    keys("Q");
    EXPECT_EQ(review_prompt(), 0);
    EXPECT_EQ(window_depth(), 0);
}

}  // namespace
