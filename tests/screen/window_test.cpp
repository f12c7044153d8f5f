// Rectangles, the window stack, frames, the row-24 message and the viewer of
// screen files.
#include <algorithm>
#include <fstream>

#include "platform/keys.h"
#include "tests/screen/screen_fixture.h"

using namespace screen_test;
using plat::video_get;

namespace {

// Fills an 80 by 25 screen with a known pattern, calls the window and viewer functions, then
// compares characters, attributes, cursor and window depth with a snapshot or worked values.
// Whatever shows only while a call waits for a key is captured by a replacement keyboard reader,
// which stores it in seen_rows() for checking after the call returns. The viewer tests add
// generated page files and scripted keys to this.
class Windows : public ScreenTest {};

// No cell is left blank: 'a' gives 'a' to 'g', shifting by one per column and row. The attribute
// is the row number, so a cell restored from the wrong row shows up.
void scribble(char ch) {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) plat::video_put(r, c, uint8_t(ch + (r + c) % 7), uint8_t(r));
}

TEST_F(Windows, ClearingSetsTheBorderAndHomesTheCursor) {
    scribble('a');
    set_cursor(9, 9);
    // The order is colour, top, left, bottom, right, with both ends included: rows 1-2 and columns
    // 1-3 are blanked, and column 4 keeps its pattern. The cursor stays on row 9, unlike after
    // clear_screen.
    clear_window(9, 1, 1, 2, 3);
    EXPECT_EQ(plat::video_border(), attr_of(9) >> 4);
    EXPECT_EQ(cells(1, 1, 3), "   ");
    EXPECT_EQ(video_get(2, 3).attr, attr_of(9));
    EXPECT_NE(cells(1, 4, 1), " ");
    EXPECT_EQ(plat::video_cursor().row, 9);

    clear_screen(11);
    EXPECT_EQ(video_get(24, 79).attr, attr_of(11));
    EXPECT_EQ(cells(24, 79, 1), " ");
    // Neither coordinate is expected to be negative, so a sum of 0 means both are 0.
    EXPECT_EQ(plat::video_cursor().row + plat::video_cursor().col, 0);

    // Columns come before rows here (left, top, right, bottom), the opposite of clear_window and
    // push_window.
    scroll_window(0, 0, 79, 1, 0, 0x1F);   // an attribute, not a colour index
    EXPECT_EQ(video_get(1, 0).attr, 0x1F);
}

TEST_F(Windows, FramesWithAndWithoutShadow) {
    scribble('a');
    open_frame(10, 5, 30, 12, "Title", 7);
    // 218 and 217 are the CP437 top-left and bottom-right corners of a single-line box.
    EXPECT_EQ(video_get(5, 10).ch, 218);
    EXPECT_EQ(video_get(12, 30).ch, 217);
    EXPECT_EQ(video_get(8, 20).ch, ' ');
    EXPECT_EQ(video_get(8, 20).attr, attr_of(7));
    // Centred inside: 10 + (30 - 5 - 10 + 1) / 2.
    EXPECT_EQ(cells(6, 18, 5), "Title");
    EXPECT_EQ(video_get(6, 18).attr, attr_of(0));
    // The shadow: colour 3 with its nibbles exchanged and bit 7 cleared.
    const uint8_t shadow = 0x43;
    // The shadow is the frame moved one cell down and right: row 13 from column 11, and column 31
    // from row 6. The pattern's attributes stop at 24, so an untouched cell can't pass for 0x43.
    for (int c = 11; c <= 30; ++c) EXPECT_EQ(video_get(13, c).attr, shadow) << c;
    for (int r = 6; r <= 13; ++r) EXPECT_EQ(video_get(r, 31).attr, shadow) << r;
    EXPECT_NE(video_get(13, 10).attr, shadow);
    EXPECT_NE(video_get(5, 31).attr, shadow);
    EXPECT_NE(video_get(14, 31).attr, shadow);

    struct Case { int left, top, right, bottom; };
    // One frame touches the bottom row, the other the right column. Neither may draw any shadow,
    // not even on the side that still has room, such as column 31 for the first.
    for (const Case k : {Case{10, 20, 30, 24}, Case{50, 5, 79, 12}}) {
        scribble('a');
        const plat::CellBuffer before = plat::video_cells();
        open_frame(k.left, k.top, k.right, k.bottom, "", 7);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                const bool inside = r >= k.top && r <= k.bottom && c >= k.left && c <= k.right;
                if (!inside) {
                    EXPECT_EQ(video_get(r, c), before[size_t(r * 80 + c)]) << r << "," << c;
                }
            }
    }
}

TEST_F(Windows, FourNestedWindowsComeBackInReverse) {
    scribble('a');
    set_cursor(1, 1);
    const plat::CellBuffer start = plat::video_cells();
    std::vector<plat::CellBuffer> screens;
    // Top, left, bottom, right. The rectangles overlap, so each pop gives the right screen only in
    // reverse order of the pushes; one is a single row.
    const int rects[4][4] = {{0, 0, 24, 79}, {5, 5, 10, 40}, {24, 0, 24, 79}, {3, 70, 20, 79}};
    for (int i = 0; i < 4; ++i) {
        screens.push_back(plat::video_cells());
        push_window(rects[i][0], rects[i][1], rects[i][2], rects[i][3]);
        // Moved after the push, so this position is what the next push has to save.
        set_cursor(10 + i, 20 + i);
        scroll_window(rects[i][1], rects[i][0], rects[i][3], rects[i][2], 0, uint8_t(0x10 + i));
        put_text(rects[i][0], rects[i][1], "X", 1 + i);
    }
    EXPECT_EQ(window_depth(), 4);
    for (int i = 3; i >= 0; --i) {
        pop_window(rects[i][0], rects[i][1], rects[i][2], rects[i][3]);
        EXPECT_TRUE(plat::video_cells() == screens[size_t(i)]) << i;
        // A pop brings back the cursor from before its own push: window 3 returns to row 12, set
        // in round 2, and window 0 to row 1, set before the loop.
        const int want_row = i == 0 ? 1 : 10 + i - 1;
        EXPECT_EQ(plat::video_cursor().row, want_row) << i;
    }
    EXPECT_TRUE(plat::video_cells() == start);
    EXPECT_EQ(window_depth(), 0);
    // A pop without its push changes nothing.
    pop_window(0, 0, 24, 79);
    EXPECT_EQ(window_depth(), 0);
    EXPECT_TRUE(plat::video_cells() == start);
}

TEST_F(Windows, TheFifthPushEndsTheProgram) {
    // The statement runs in a child process, so neither its exit nor its keyboard and open windows
    // affect the other tests. The pattern is matched against the child's standard error.
    EXPECT_EXIT(
        {
            install_recording_keyboard();
            for (int i = 0; i < 5; ++i) push_window(0, 0, 1, 1);
        },
        ::testing::ExitedWithCode(1), "row23 Window Buffer Exceeded.*\n.*row24 Hit RETURN when ready");
}

TEST_F(Windows, MessageWaitsForAKeyAndRestoresRow24) {
    scribble('a');
    const plat::CellBuffer before = plat::video_cells();
    plat::InputOps ops;
    ops.available = [] { return false; };
    ops.read = [] {
        // The row has to be read here, while the message is up, because it is restored by the time
        // show_message_wait returns.
        seen_rows().push_back(plat::screen_row(24));
        return uint16_t('q');
    };
    plat::input_install(ops);
    show_message_wait("Printing done");
    ASSERT_EQ(seen_rows().size(), 1u);
    // The text has 13 characters; the three blanks after it show that the old contents were
    // overwritten, not just covered by the text.
    EXPECT_EQ(seen_rows()[0].substr(0, 16), "Printing done   ");
    std::string tail;   // columns 76-79 keep what they had
    for (int c = 76; c < 80; ++c) tail += char(before[size_t(24 * 80 + c)].ch);
    EXPECT_EQ(seen_rows()[0].substr(76), tail);
    EXPECT_TRUE(plat::video_cells() == before);
}

class Viewer : public ScreenTest {
protected:
    // A page: every cell holds the page digit; the attribute byte carries a
    // colour index in its low nibble and junk in the high one.
    static std::string page(int n) {
        // The header is 8 bytes, so a page takes 8 + 2000 * 2 = 4008 bytes.
        std::string p = "HEADER" + std::string(1, char('0' + n)) + "x";
        for (int i = 0; i < 2000; ++i) {
            p += char('0' + n);
            // Page 0 gets 0xA2 and must appear as attr_of(2); using the byte unmasked would give
            // another attribute.
            p += char(0xA0 | (n + 2));
        }
        return p;
    }
    void write(const std::string& rel, const std::string& bytes) {
        std::ofstream(host(rel), std::ios::binary) << bytes;
    }
    static void record_corner_at_each_key(const char* script) {
        // Static because the reader installed below uses it after this function has returned.
        static std::vector<uint16_t> replies;
        replies.clear();
        std::vector<plat::ScriptKey> parsed;
        std::string err;
        plat::parse_key_script(script, parsed, err);
        for (auto& k : parsed) replies.push_back(k.code);
        // Reversed so that pop_back hands the keys out in script order. The script needs a key for
        // every read, since back() on an empty vector is undefined.
        std::reverse(replies.begin(), replies.end());
        plat::InputOps ops;
        ops.available = [] { return false; };
        ops.read = [] {
            // Recorded before the key is returned, so each entry shows the page that the previous
            // key led to.
            seen_rows().push_back(std::string(1, char(plat::video_get(0, 0).ch)) +
                                  std::to_string(plat::video_get(0, 0).attr));
            const uint16_t k = replies.back();
            replies.pop_back();
            return k;
        };
        plat::input_install(ops);
    }
};

TEST_F(Viewer, PagesForwardAndBackWithinTheFile) {
    write("HELP.HLP", page(0) + page(1) + page(2));
    scribble('a');
    set_cursor(7, 8);
    const plat::CellBuffer before = plat::video_cells();
    record_corner_at_each_key("PgDn Down Down Up PgUp PgUp Esc");
    view_screen_file("C:\\HELP.HLP", 0);
    // Seven keys give seven entries. The second Down finds page 2 already last and the second PgUp
    // finds page 0 already first, so those pages repeat.
    const std::vector<std::string> want = {"0" + std::to_string(attr_of(2)), "1" + std::to_string(attr_of(3)),
                                           "2" + std::to_string(attr_of(4)), "2" + std::to_string(attr_of(4)),
                                           "1" + std::to_string(attr_of(3)), "0" + std::to_string(attr_of(2)),
                                           "0" + std::to_string(attr_of(2))};
    EXPECT_EQ(seen_rows(), want);
    EXPECT_TRUE(plat::video_cells() == before);
    // Row 7 and column 8 packed into one number.
    EXPECT_EQ(plat::video_cursor().row * 100 + plat::video_cursor().col, 708);
    EXPECT_EQ(plat::video_cursor().start_line, 0);
    EXPECT_EQ(plat::video_cursor().end_line, 7);
    EXPECT_EQ(window_depth(), 0);
}

TEST_F(Viewer, StartPageBeyondTheFileShowsPageZero) {
    write("HELP.HLP", page(0) + page(1) + page(2) + "tail");
    // With 4 stray bytes after three whole pages, 3 points at an incomplete page, 40 lies far past
    // the end and -1 before the start.
    for (int first : {3, 40, -1}) {
        seen_rows().clear();
        record_corner_at_each_key("Esc");
        view_screen_file("C:\\HELP.HLP", first);
        ASSERT_EQ(seen_rows().size(), 1u);
        EXPECT_EQ(seen_rows()[0][0], '0') << first;
    }
    seen_rows().clear();
    record_corner_at_each_key("Esc");
    // The last whole page can still be opened directly, despite the tail.
    view_screen_file("C:\\HELP.HLP", 2);
    EXPECT_EQ(seen_rows()[0][0], '2');
}

TEST_F(Viewer, MissingOrShortFileBeepsAndRestores) {
    // 8 bytes short of one page.
    write("SHORT.HLP", page(0).substr(0, 4000));
    scribble('a');
    const plat::CellBuffer before = plat::video_cells();
    for (const char* name : {"C:\\NONE.HLP", "C:\\SHORT.HLP"}) {
        // The count runs on across calls, so only the difference is checked.
        const int bells = plat::console_bell_count();
        view_screen_file(name, 0);   // no key is read
        EXPECT_EQ(plat::console_bell_count(), bells + 1) << name;
        EXPECT_TRUE(plat::video_cells() == before) << name;
        EXPECT_EQ(window_depth(), 0);
    }
}

}  // namespace
