// The per-field handlers in-process on the headless screen: the questions
// light up exactly while the cursor is in their field, the leave rules of
// page B and the invoice, and computed values stored in place.
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/handlers.h"
#include "form/report.h"
#include "platform/keys.h"
#include "tests/screen/screen_fixture.h"

using namespace screen_test;
namespace k = plat::key;

namespace {

class Handlers : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        alloc_field_values();
        ed = editor_state{};
        set_report_name("JONES.KOR");
        rpt.page_in_section = 0;
        rpt.current_field = -1;
        rpt.entry_field = -1;
        rpt.resume_flag = 0;
        rpt.resume_page = 0;
    }
    void TearDown() override {
        plat::input_install(saved_ops());
        free_field_values();
        ScreenTest::TearDown();
    }

    static form_field* page(int p) { return form_pages[p].fields; }
    // Shows page p as the page loop does.
    static void show(int p) {
        ed.current_page = p;
        rpt.current_letter = form_pages[p].letter;
        rpt.page_in_section = page_in_section_of(p);
        clear_screen(11);
        draw_page(form_pages[p].texts, page(p), form_pages[p].wraps);
    }
    static uint8_t attr_at(int row, int col) { return plat::video_get(row, col).attr; }

    // At every key the page waits for: the current field and the colour of
    // the first cell of each question line.
    struct Seen {
        int field;
        bool prompt;   // the end-of-page question is asked
        std::vector<uint8_t> attrs;
    };
    static inline std::vector<Seen> seen;
    static inline std::vector<std::pair<int, int>> watched;
    static plat::InputOps& saved_ops() {
        static plat::InputOps ops;
        return ops;
    }
    static uint16_t recording_read() {
        Seen s{rpt.current_field, plat::screen_row(24).rfind("Are", 0) == 0, {}};
        for (auto [r, c] : watched) s.attrs.push_back(attr_at(r, c));
        seen.push_back(s);
        return saved_ops().read();
    }
    static void record(std::vector<std::pair<int, int>> cells) {
        watched = std::move(cells);
        seen.clear();
        saved_ops() = plat::input_ops();
        plat::InputOps ops = saved_ops();
        ops.read = recording_read;
        plat::input_install(ops);
    }
};

TEST_F(Handlers, QuestionsAreHighlightedExactlyWhileTheirFieldIsCurrent) {
    struct Case {
        int page;
        int field;                                  // the field of the question
        std::vector<std::pair<int, int>> texts;     // row, column of its lines
        const char* keys;                           // wander in and out, then leave
    };
    const Case cases[] = {
        {1, 6, {{9, 22}}, "Enter Enter Enter Up Enter Up Up Enter Enter PgDn"},
        {2, 0, {{5, 2}}, "Enter Up Enter Enter Up Up F10 Up Enter Enter"},
        {3, 0, {{7, 2}, {8, 2}, {9, 2}}, "Enter Up Enter Enter"},
        {4, 0, {{7, 2}, {8, 2}}, "Enter N Enter Enter"},
        {5, 1, {{10, 2}}, "Enter Enter Up Enter Up Up Enter PgDn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        show(c.page);
        clear_keys();
        keys(c.keys);
        record(c.texts);
        edit_page(page(c.page), form_pages[c.page].wraps, 0);
        plat::input_install(saved_ops());
        int in = 0, out = 0;
        for (const Seen& s : seen) {
            const bool current = s.field == c.field && !s.prompt;
            (current ? in : out)++;
            for (uint8_t a : s.attrs) EXPECT_EQ(a, attr_of(current ? 5 : 4)) << "field " << s.field;
        }
        EXPECT_GE(in, 2);
        EXPECT_GE(out, 2);
        // Left for the next page: back to colour 4.
        for (auto [r, col] : c.texts) EXPECT_EQ(attr_at(r, col), attr_of(4));
    }
}

TEST_F(Handlers, PageBLeaveRules) {
    struct Case {
        int field;            // the field being left
        int target;
        int key;
        const char* marks;    // boxes 1-3 ('.' empty)
        const char* list;     // listing price
        const char* contract; // contract price
        int result;
    };
    const Case cases[] = {
        {0, 3, k::Enter, "...", "", "", 5},
        {0, 3, k::Enter, "X..", "", "", 5},
        {0, 3, k::Enter, ".X.", "", "", 3},
        {0, 3, k::Enter, "..X", "", "", 4},
        {0, 3, k::Enter, "...", "400000", "", 3},
        {0, 3, k::Enter, "...", "", "395000", 4},
        {0, 3, k::Enter, "...", "  ", "", 5},          // blanks are nothing written
        {3, 4, k::Enter, ".X.", "400000", "", 5},
        {3, 4, k::Enter, ".XX", "400000", "", 4},
        {3, 4, k::Down, ".X.", "400000", "395000", 4},
        // Tab and Shift-Tab, moving back, other fields: never skipped.
        {0, 3, k::Tab, "...", "", "", 3},
        {3, 4, k::ShiftTab, "...", "", "", 4},
        {3, 0, k::Up, "...", "", "", 0},
        {0, 0, k::Enter, "...", "", "", 0},
        {4, 5, k::Enter, "...", "", "", 5},
        // A result past the page's end drops back to the target.
        {3, 21, k::Enter, "...", "", "", 21},
    };
    show(1);
    ASSERT_EQ(ed.field_limit, 21);
    for (const Case& c : cases) {
        for (int b = 0; b < 3; ++b) set_field_value(page(1)[b], c.marks[b] == '.' ? "" : "X");
        set_field_value(page(1)[3], c.list);
        set_field_value(page(1)[4], c.contract);
        rpt.current_field = c.field;
        EXPECT_EQ(leave_dispatch(c.target, c.key), c.result)
            << c.field << " -> " << c.target << " " << c.marks << " [" << c.list << "] ["
            << c.contract << "]";
    }
    // Other pages do not run page B's rows.
    show(0);
    rpt.current_field = 0;
    EXPECT_EQ(leave_dispatch(3, k::Enter), 3);
}

TEST_F(Handlers, EmptyDetailLineJumpsToTheTotal) {
    show(7);
    struct Case {
        int field;
        const char* description;
        const char* amount;
        int target;
        int key;
        int result;
    };
    const Case cases[] = {
        {6, "", "", 7, k::Enter, 16},
        {14, "", "", 15, k::Enter, 16},
        {8, " ", "", 9, k::Enter, 16},
        {6, "Fee", "", 7, k::Enter, 7},
        {6, "", "    100.00", 7, k::Enter, 7},
        {6, "", "", 7, k::Tab, 7},
        {10, "", "", 9, k::ShiftTab, 9},
        {10, "", "", 8, k::Up, 8},
    };
    for (const Case& c : cases) {
        set_field_value(page(7)[c.field], c.description);
        set_field_value(page(7)[c.field + 1], c.amount);
        rpt.current_field = c.field;
        EXPECT_EQ(leave_dispatch(c.target, c.key), c.result) << c.field << " " << c.key;
        set_field_value(page(7)[c.field], "");
        set_field_value(page(7)[c.field + 1], "");
    }
}

TEST_F(Handlers, InvoiceAmountsAreStoredFormattedAndShownInPlace) {
    show(7);
    form_field* f = page(7);
    set_field_value(f[7], "    100.00");
    set_field_value(f[9], "250.5");
    set_field_value(f[11], "");
    set_field_value(f[13], "abc");   // not a number: counts as 0
    set_field_value(f[17], "10");
    // Leaving the amount of the second line after typing it.
    rpt.current_field = 9;
    std::snprintf(ed.entry_copy[0], kEntryCopySize, "%s", "");
    EXPECT_EQ(leave_dispatch(10, k::Enter), 10);
    EXPECT_STREQ(f[16].value, "    350.50");
    EXPECT_STREQ(f[18].value, "     35.05");
    EXPECT_STREQ(f[20].value, "    385.55");
    // Shown at each field's place: colour 6 shows as 7, the others as they are.
    EXPECT_EQ(cells(14, 59, 10), "    350.50");
    EXPECT_EQ(attr_at(14, 59), attr_of(7));
    EXPECT_EQ(cells(15, 59, 10), "     35.05");
    EXPECT_EQ(attr_at(15, 65), attr_of(8));
    EXPECT_EQ(cells(17, 59, 10), "    385.55");
    EXPECT_EQ(attr_at(17, 68), attr_of(8));

    // Unchanged since it was entered: nothing is recomputed.
    set_field_value(f[17], "20");
    rpt.current_field = 17;
    std::snprintf(ed.entry_copy[0], kEntryCopySize, "%s", "20");
    leave_dispatch(18, k::Enter);
    EXPECT_STREQ(f[18].value, "     35.05");
    // Changed: the tax and the amount due follow, minus what was paid.
    set_field_value(f[19], "100");
    std::snprintf(ed.entry_copy[0], kEntryCopySize, "%s", "10");
    leave_dispatch(18, k::Enter);
    EXPECT_STREQ(f[18].value, "     70.10");
    EXPECT_STREQ(f[20].value, "    320.60");

    // Without handler drawing the values change and the screen does not.
    ed.handler_drawing = false;
    set_field_value(f[7], "1000");
    rpt.current_field = 7;
    std::snprintf(ed.entry_copy[0], kEntryCopySize, "%s", "    100.00");
    leave_dispatch(8, k::Enter);
    EXPECT_STREQ(f[16].value, "   1250.50");
    EXPECT_EQ(cells(14, 59, 10), "    350.50");
}

}  // namespace
