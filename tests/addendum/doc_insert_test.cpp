// Documents and scraps into an addendum section: the entries' first strings
// are written from the cursor, wrapped at 77 columns at a space, the rest of
// the line moves behind them with the paragraph end, and a full pool stops
// the insertion with what was already written.
#include "addendum/doc_insert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "addendum/edit_buffer.h"
#include "addendum/line_editor.h"
#include "addendum/sections.h"
#include "library/library.h"
#include "library/store.h"
#include "platform/keys.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace k = plat::key;
using screen_test::cells;

const std::string kLong2 =
    "Gross adjustments exceed the usual guideline because few similar homes sold in the area.";
const std::string kLong4 = "The comparables bracket the subject in size and age.";

class AddendumInsert : public screen_test::ScreenTest {
protected:
    int first = -1;
    void SetUp() override {
        ScreenTest::SetUp();
        std::filesystem::create_directories(host("DOCS"));
        set_field(plat::lb::path_drive(plat::lb::DOCPATH), "C:");
        set_field(plat::lb::path_dir(plat::lb::DOCPATH), "\\DOCS\\");
        tb = text_buffer_state{};
        le = line_editor_state{};
        lib = {};
        numbers = {};
        alloc_addendum_pool();
        // Section 3 is anchored at D-1-1: one line, a paragraph of its own.
        first = alloc_line();
        add.head[3] = int16_t(first);
        std::strcpy(add.line[size_t(first)].text, "Before after");
        add.line[size_t(first)].flags = LINE_PARA_END;
        for (const std::string& t : {std::string("one"), kLong2, std::string("three"), kLong4})
            ASSERT_GE(write_doc("C:\\DOCS\\D-1-1.KOD", {t, "second string"}, -1), 0);
    }
    void TearDown() override {
        tb = text_buffer_state{};
        ScreenTest::TearDown();
    }
    // The section's lines in order.
    std::vector<const addendum_line*> lines() const {
        std::vector<const addendum_line*> v;
        for (int l = add.head[3], g = 0; l >= 0 && g < kPoolLines; l = add.line[size_t(l)].next, ++g)
            v.push_back(&add.line[size_t(l)]);
        return v;
    }
};

TEST_F(AddendumInsert, EntriesAreWrittenFromTheCursorAndWrappedAt77) {
    ASSERT_STREQ(addendum_sections[3].anchor, "D-1-1");
    keys("\"2,4\" Enter");
    const int line = insert_into_addendum(k::F6, 3, first, 7);
    EXPECT_EQ(plat::headless_keys_left(), 0u);
    const auto v = lines();
    ASSERT_EQ(v.size(), 3u);
    std::string joined;
    for (const addendum_line* l : v) {
        EXPECT_LE(std::strlen(l->text), 77u) << l->text;
        joined += (joined.empty() ? "" : " ") + std::string(l->text);
    }
    // First strings only, the second entry after a blank; the line's rest
    // follows on a line of its own that keeps the paragraph end.
    EXPECT_EQ(joined, "Before " + kLong2 + " " + kLong4 + " after");
    EXPECT_EQ(v[0]->flags & LINE_PARA_END, 0);
    EXPECT_EQ(v[1]->flags & LINE_PARA_END, 0);
    EXPECT_EQ(v[2]->flags & LINE_PARA_END, LINE_PARA_END);
    EXPECT_STREQ(v[2]->text, "after");
    // The cursor stands after the last character written.
    EXPECT_EQ(&add.line[size_t(line)], v[1]);
    EXPECT_EQ(le.column, int(std::strlen(v[1]->text)));
    // The prompt is gone: the screen is as it was.
    EXPECT_EQ(cells(24, 1, 21), std::string(21, ' '));
}

// On a line of the DEFAULTS text the entries are the user's and are saved;
// the rest of the line stays the DEFAULTS text.
TEST_F(AddendumInsert, EntriesInsertedOnADefaultsLineAreTheUsers) {
    add.line[size_t(first)].flags = LINE_DEFAULT | LINE_PARA_END;
    keys("\"2,4\" Enter");
    insert_into_addendum(k::F6, 3, first, 7);
    const auto v = lines();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]->flags & LINE_DEFAULT, 0);
    EXPECT_EQ(v[1]->flags & LINE_DEFAULT, 0);
    EXPECT_EQ(v[2]->flags, LINE_DEFAULT | LINE_PARA_END);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(addenda_file_bytes(bytes));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(kLong4), std::string::npos);
}

TEST_F(AddendumInsert, NothingChangesWithoutALibraryOrANumber) {
    struct Case {
        uint16_t key;
        const char* script;
        bool notice;
    };
    const Case cases[] = {
        {k::shift_fn(6), "", true},           // no scrap library
        {k::F6, "\"2\" Esc", false},          // Esc
        {k::F6, "\"9\" Enter", false},        // no such entry
        {k::F6, "Enter \"2\" Esc", false},    // a number typed in the list, then Esc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        put_text(24, 0, std::string(80, ' ').c_str(), 7);
        if (*c.script) keys(c.script);
        EXPECT_EQ(insert_into_addendum(c.key, 3, first, 7), first);
        EXPECT_EQ(plat::headless_keys_left(), 0u);
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_STREQ(lines()[0]->text, "Before after");
        EXPECT_EQ(cells(24, 10, 22) == "No Documents Available", c.notice);
    }
}

TEST_F(AddendumInsert, AFullPoolStopsWithWhatWasWritten) {
    // One free line left: the rest of the current line takes it, and the
    // text written stops at the end of the current line.
    while (count_remaining_lines() > 1) {
        const int l = alloc_line();
        add.line[size_t(l)].prev = add.line[size_t(l)].next = int16_t(l);   // in use elsewhere
    }
    keys("\"2\" Enter");
    const int line = insert_into_addendum(k::F6, 3, first, 7);
    EXPECT_EQ(line, first);
    const auto v = lines();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(std::string(v[0]->text), ("Before " + kLong2).substr(0, std::strlen(v[0]->text)));
    EXPECT_LE(std::strlen(v[0]->text), 77u);
    EXPECT_STREQ(v[1]->text, "after");
}

}  // namespace
