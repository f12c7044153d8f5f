/*
 * Drives the text screen and the console above it and reads the cells back with video_get. The
 * screen and cursor are global and outlive a test, so a screen test begins with video_reset and
 * places the cursor before it writes. Deferred output is a separate buffer with its own clear.
 */
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/video.h"

using namespace plat;

namespace {
std::string row_text(int r) {
    std::string s;
    for (int c = 0; c < kCols; ++c) s += char(video_get(r, c).ch);
    return s;
}
// Gives each row its own letter, 'A' for row 0 up to 'Y' for row 24, so a character read back
// after a scroll tells which row it came from.
void fill_rows() {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) video_put(r, c, uint8_t('A' + r), 0x07);
}
}  // namespace

TEST(Video, WritesOutsideTheScreenAreDropped) {
    video_reset();
    video_put(-1, 0, 'x', 7);
    video_put(25, 0, 'x', 7);
    video_put(0, 80, 'x', 7);
    video_put(0, -1, 'x', 7);
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(row_text(r), std::string(80, ' '));
    EXPECT_EQ(video_get(99, 99).ch, ' ');
}

TEST(Video, ScrollMovesOnlyTheRectangle) {
    // Rows 2..5 start as CDEF. One line up loses C and leaves a blank at the bottom; 0, or a count
    // beyond the four rows in either direction, blanks the whole rectangle.
    struct Case { int lines; const char* col5; const char* col0; };
    // Rows 2..5, columns 3..6 scroll; column 0 stays put.
    const Case cases[] = {
        {1, "DEF ", "CDEF"},
        {-1, " CDE", "CDEF"},
        {0, "    ", "CDEF"},
        {9, "    ", "CDEF"},
        {-9, "    ", "CDEF"},
    };
    for (const Case& t : cases) {
        video_reset();
        fill_rows();
        video_scroll(2, 3, 5, 6, t.lines, 0x1F);
        std::string col5, col0;
        for (int r = 2; r <= 5; ++r) {
            col5 += char(video_get(r, 5).ch);
            col0 += char(video_get(r, 0).ch);
        }
        EXPECT_EQ(col5, t.col5) << "lines " << t.lines;
        EXPECT_EQ(col0, t.col0) << "lines " << t.lines;
        EXPECT_EQ(video_get(1, 5).ch, 'B');
        EXPECT_EQ(video_get(6, 5).ch, 'G');
    }
    video_reset();
    fill_rows();
    video_scroll(2, 0, 2, 79, 0, 0x1F);
    EXPECT_EQ(video_get(2, 0).attr, 0x1F);
    video_scroll(-5, -5, 200, 200, 0, 0x70);  // clipped to the screen, no crash
    EXPECT_EQ(video_get(24, 79).attr, 0x70);
}

TEST(Console, TeletypeHandlesControlCodesAndScrolls) {
    video_reset();
    video_set_cursor(0, 0);
    // The backspace only moves back to column 1, where C replaces B; the tab then goes from column
    // 2 to column 8 for D.
    tty_write("AB\bC\tD\r\nE");
    EXPECT_EQ(row_text(0).substr(0, 10), "AC      D ");
    EXPECT_EQ(video_get(1, 0).ch, 'E');
    // Only the change is compared, so bells rung by earlier tests do not matter.
    int bells = console_bell_count();
    tty_write("\a");
    EXPECT_EQ(console_bell_count(), bells + 1);

    // A line feed on the last row scrolls the screen up.
    video_set_cursor(24, 0);
    tty_write("last\r\nnew");
    EXPECT_EQ(row_text(23).substr(0, 4), "last");
    EXPECT_EQ(row_text(24).substr(0, 4), "new ");
    // Writing past column 79 wraps.
    video_set_cursor(10, 78);
    tty_write("xyz");
    EXPECT_EQ(video_get(10, 79).ch, 'y');
    EXPECT_EQ(video_get(11, 0).ch, 'z');
}

TEST(Console, DeferredOutputIsKeptUntilFlushed) {
    deferred_clear();
    deferred_write("\r\n");
    deferred_write("bye");
    EXPECT_EQ(deferred_output(), "\r\nbye");
    deferred_clear();
    EXPECT_TRUE(deferred_output().empty());
}
