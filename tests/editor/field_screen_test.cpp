// What typing shows on the real pages: text typed past a field's end never
// reaches the cells after the field, while the field is edited or after it
// is left, and a field left shows the value it keeps.
#include <array>
#include <string>
#include <vector>

#include "addendum/edit_buffer.h"
#include "editor/editor.h"
#include "form/report.h"
#include "platform/keys.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/program.h"

using namespace screen_test;

namespace {

using Screen = std::array<plat::Cell, plat::kRows * plat::kCols>;

// The screen at every key read, taken before the scripted key is handed on.
std::vector<Screen>& snapshots() {
    static std::vector<Screen> v;
    return v;
}
plat::InputOps g_script;

Screen screen_now() {
    Screen s;
    for (int r = 0; r < plat::kRows; ++r)
        for (int c = 0; c < plat::kCols; ++c) s[size_t(r * plat::kCols + c)] = plat::video_get(r, c);
    return s;
}

uint16_t read_and_record() {
    snapshots().push_back(screen_now());
    return g_script.read();
}

std::string chars(const Screen& s, int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) out += char(s[size_t(row * plat::kCols + c)].ch);
    return out;
}
std::string attrs(const Screen& s, int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) out += char(s[size_t(row * plat::kCols + c)].attr);
    return out;
}

class FieldScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        tb = text_buffer_state{};
        alloc_field_values();
        format_defaults();
        rpt = {};
        ed = editor_state{};
        snapshots().clear();
        g_script = plat::input_ops();
        plat::InputOps ops = g_script;
        ops.read = read_and_record;
        plat::input_install(ops);
    }
    void TearDown() override {
        plat::input_install(g_script);
        free_field_values();
        tb = text_buffer_state{};
        ScreenTest::TearDown();
    }
};

std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char('a' + i % 26);
    return s;
}

TEST_F(FieldScreen, TypingPastAFieldLeavesTheCellsAfterItAsThePageDrewThem) {
    struct Case {
        const char* name;
        char letter;
        int field;
        int typed;          // letters typed from the field's start
        const char* move;   // a key that moves the cursor before PgDn leaves
        int row, col, len;  // the field's last segment
        int shown_after;    // letters of the value in that segment once left
    };
    const Case cases[] = {
        // The TERMITES label starts one column after the field.
        {"C-1-4, one line", 'C', 3, 20, "Up", 19, 24, 13, 13},
        // Upper rows run over to the margin, so the last row holds 36 of the
        // 189 the field keeps and shows five more in colour 9 while typing.
        {"C-1-1, wrapped", 'C', 0, 200, "Enter", 10, 19, 41, 36},
        // One pair: the first row runs on to column 77, the second row holds
        // what is left of the 80.
        {"E-1-2, one pair", 'E', 1, 100, "Up", 12, 21, 40, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snapshots().clear();
        zap_page(form_pages[find_page(c.letter)].fields);
        const int p = find_page(c.letter);
        ed.current_page = p;
        rpt.current_letter = c.letter;
        rpt.entry_field = c.field;
        const std::string typed = letters(c.typed);
        keys(("\"" + typed + "\" " + c.move + " PgDn").c_str());
        form_page& page = form_pages[p];
        clear_screen(11);
        draw_page(page.texts, page.fields, page.wraps);
        EXPECT_EQ(edit_page(page.fields, page.wraps, 0), plat::key::PgDn);
        ASSERT_EQ(snapshots().size(), typed.size() + 2);

        const Screen& drawn = snapshots().front();
        const Screen& typing = snapshots()[typed.size()];
        const Screen left = screen_now();
        const int end = c.col + c.len, rest = plat::kCols - end;
        for (const Screen* s : {&typing, &left}) {
            const char* when = s == &typing ? "while typing" : "after leaving";
            EXPECT_EQ(chars(*s, c.row, end, rest), chars(drawn, c.row, end, rest)) << when;
            EXPECT_EQ(attrs(*s, c.row, end, rest), attrs(drawn, c.row, end, rest)) << when;
        }
        const form_field& f = page.fields[c.field];
        ASSERT_EQ(std::string(f.value), typed.substr(0, size_t(f.len)));
        const std::string kept = typed.substr(size_t(f.len - c.shown_after), size_t(c.shown_after));
        EXPECT_EQ(chars(left, c.row, c.col, c.len), kept + std::string(size_t(c.len - c.shown_after), ' '));
    }
}

// The same through the whole program: the screens kor showed while the
// letters were typed and once the field was left.
class FieldScreenProgram : public test_support::ProgramTest {};

TEST_F(FieldScreenProgram, CellsAfterAFieldStayAsThePageDrewThem) {
    // C-1-1 anchors an addendum section, which would take what is typed past
    // its end: here the typing stays in the field.
    ASSERT_TRUE(inst.init());
    inst.setting("overflow_to_addendum", "0");
    struct Case {
        const char* name;
        const char* to_field;  // keys from a new report to the field
        const char* id;        // row 0 while the field is edited
        int typed;
        const char* leave;
        int row, end;  // the row of the field's last segment and the column after it
    };
    const Case cases[] = {
        {"C-1-4 before TERMITES", "F1 C Enter Enter Enter", "C-1-4", 20, "Tab", 19, 37},
        {"C-1-1, wrapped", "F1 C", "C-1-1", 200, "Enter", 10, 60},
        {"Annual Taxes, a number", "F1 I Enter Enter Enter Enter Enter Enter", "I-1-7", 15, "Enter", 9,
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string digits_or_letters;
        for (int i = 0; i < c.typed; ++i)
            digits_or_letters += c.id[0] == 'I' ? char('0' + (i + 1) % 10) : char('a' + i % 26);
        const auto s = inst.session("kor NEW.KOR", std::string(c.to_field) + " \"" + digits_or_letters +
                                                       "\" " + c.leave + " F3 Y q");
        ASSERT_EQ(s.code, 0) << s.out << s.err;
        // The waits: one before each letter, then the one after the last.
        size_t first = 0;
        while (first < s.screens.size() && s.screens[first].row(0).rfind(c.id, 0) != 0) ++first;
        ASSERT_LT(first + size_t(c.typed) + 1, s.screens.size());
        const std::string drawn = s.screens[first].row(c.row).substr(size_t(c.end));
        const test_support::Screen& typing = s.screens[first + size_t(c.typed)];
        const test_support::Screen& left = s.screens[first + size_t(c.typed) + 1];
        EXPECT_EQ(typing.row(0).substr(0, 5), c.id);
        EXPECT_NE(left.row(0).substr(0, 5), c.id);
        EXPECT_EQ(typing.row(c.row).substr(size_t(c.end)), drawn) << "while typing";
        EXPECT_EQ(left.row(c.row).substr(size_t(c.end)), drawn) << "after leaving";
    }
}

}  // namespace
