// Text output, the write position, boxes and dividers on the headless screen.
#include "tests/screen/screen_fixture.h"

using namespace screen_test;
using plat::video_get;

namespace {

// The fixture stores attr_of(i) for colour index i, so a routine that wrote the index itself as
// the attribute would fail here: index 7 must appear as 0x78, not 0x07.
class Output : public ScreenTest {};

// Writes through video_put with the raw attribute 0x07, past the colour table. A cell that still
// has 0x07 afterwards was not touched by put_text.
void fill_row(int row, char ch) {
    for (int c = 0; c < 80; ++c) plat::video_put(row, c, uint8_t(ch), 0x07);
}

TEST_F(Output, CrAndLfGoToStandardOutputAndKeepTheirCells) {
    fill_row(23, 'x');
    set_cursor(2, 3);
    // CR and LF take up columns 2 and 3 without being drawn, so C lands in column 4.
    put_text(23, 0, "AB\r\nC", 9);
    EXPECT_EQ(cells(23, 0, 6), "ABxxCx");
    EXPECT_EQ(video_get(23, 0).attr, attr_of(9));
    EXPECT_EQ(video_get(23, 4).attr, attr_of(9));
    EXPECT_EQ(video_get(23, 2).attr, 0x07);
    EXPECT_EQ(plat::deferred_output(), "\r\n");
    // Neither the cursor nor the write position moved.
    int r, c;
    get_pos(r, c);
    EXPECT_EQ(r * 100 + c, 203);
    EXPECT_EQ(plat::video_cursor().row * 100 + plat::video_cursor().col, 203);
}

TEST_F(Output, TextRunsOnPastColumn79AndStopsAtTheScreenEdge) {
    put_text(0, 78, "WXYZ", 7);
    EXPECT_EQ(cells(0, 78, 2), "WX");
    EXPECT_EQ(cells(1, 0, 2), "YZ");

    // The whole screen is compared with this snapshot plus four cells, so a stray write anywhere
    // shows up.
    const plat::CellBuffer before = plat::video_cells();
    put_text(24, 78, "ABCD", 7);      // C and D would be past the last cell
    // Positions count linearly from cell 0: column -2 of row 0 puts C and D into cells 0 and 1.
    put_text(0, -2, "ABCD", 7);       // A and B would be before the first
    put_text(-5, 0, "ABCD", 7);
    put_text(30, 0, "ABCD", 7);
    put_text(3, 0, nullptr, 7);
    put_text(3, 0, "", 7);
    plat::CellBuffer expect = before;
    expect[24 * 80 + 78] = {'A', attr_of(7)};
    expect[24 * 80 + 79] = {'B', attr_of(7)};
    expect[0] = {'C', attr_of(7)};
    expect[1] = {'D', attr_of(7)};
    EXPECT_TRUE(plat::video_cells() == expect);
}

TEST_F(Output, CountedAndCentredText) {
    put_text_n(2, 0, "HELLO", 7, 3);
    EXPECT_EQ(cells(2, 0, 4), "HEL ");
    put_char_at(2, 10, 'Q', 4);
    EXPECT_EQ(cells(2, 10, 1), "Q");
    EXPECT_EQ(video_get(2, 10).attr, attr_of(4));
    put_centered(4, "ABCD", 7);   // (80 - 4) / 2
    EXPECT_EQ(cells(4, 38, 4), "ABCD");
    put_centered(5, "ABC", 7);    // 77 / 2 rounds toward zero
    EXPECT_EQ(cells(5, 38, 3), "ABC");
}

// Positions are packed as row * 100 + column, so 508 is row 5, column 8.
TEST_F(Output, WritePositionIsApartFromTheCursor) {
    set_cursor(3, 4);
    move_to(5, 6);
    EXPECT_EQ(plat::video_cursor().row * 100 + plat::video_cursor().col, 304);
    put_char('a', 7);
    put_char('b', 7);
    int r, c;
    get_pos(r, c);
    EXPECT_EQ(r * 100 + c, 508);
    EXPECT_EQ(cells(5, 6, 2), "ab");

    put_chars(3, '*', 2);             // the position stays
    get_pos(r, c);
    EXPECT_EQ(r * 100 + c, 508);
    EXPECT_EQ(cells(5, 8, 4), "*** ");
    EXPECT_EQ(video_get(5, 8).attr, attr_of(2));
    put_chars(-1, '#', 2);            // a short field's negative count
    EXPECT_EQ(cells(5, 8, 4), "*** ");

    move_to(6, 0);
    draw_underline(0);
    EXPECT_EQ(cells(6, 0, 1), " ");
    draw_underline(4);
    EXPECT_EQ(cells(6, 0, 5), "____ ");
    EXPECT_EQ(video_get(6, 0).attr, attr_of(6));
    move_to(7, 0);
    put_minus();
    put_plus();
    EXPECT_EQ(cells(7, 0, 2), "-+");
    EXPECT_EQ(video_get(7, 1).attr, attr_of(6));

    // Copies the cursor's 3,4 over the write position, which was in row 7, so the z lands at 3,4.
    read_cursor(r, c);                // the cursor becomes the write position
    EXPECT_EQ(r * 100 + c, 304);
    put_char('z', 7);
    EXPECT_EQ(cells(3, 4, 1), "z");

    set_cursor_shape(15, 0);
    EXPECT_FALSE(plat::video_cursor().visible());
}

TEST_F(Output, DividersDifferByOneCell) {
    // With direction 1 the end piece lies at column 5 + 10, which makes 11 cells.
    draw_divider(4, 5, 1, 10);
    EXPECT_EQ(video_get(4, 5).ch, 195);
    for (int c = 6; c <= 14; ++c) EXPECT_EQ(video_get(4, c).ch, 196) << c;
    EXPECT_EQ(video_get(4, 15).ch, 180);
    EXPECT_EQ(video_get(4, 16).ch, ' ');
    EXPECT_EQ(video_get(4, 15).attr, attr_of(3));

    // With direction 2 the same length covers rows 2 to 11, which is 10 cells: the end piece lies
    // at 2 + 10 - 1.
    draw_divider(2, 40, 2, 10);
    EXPECT_EQ(video_get(2, 40).ch, 194);
    for (int r = 3; r <= 10; ++r) EXPECT_EQ(video_get(r, 40).ch, 179) << r;
    EXPECT_EQ(video_get(11, 40).ch, 193);
    EXPECT_EQ(video_get(12, 40).ch, ' ');
}

TEST_F(Output, BoxAndTheAllZeroBox) {
    const plat::CellBuffer before = plat::video_cells();
    draw_box(0, 0, 0, 0);
    EXPECT_TRUE(plat::video_cells() == before);

    // Both corners are inclusive: columns 3 to 10 make 8 cells. The inside is not repainted and
    // keeps its 0x07.
    draw_box(2, 3, 6, 10);
    EXPECT_EQ(cells(2, 3, 8), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(cells(6, 3, 8), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
    for (int r = 3; r <= 5; ++r) {
        EXPECT_EQ(cells(r, 3, 8), "\xB3      \xB3") << r;
    }
    EXPECT_EQ(video_get(6, 10).attr, attr_of(3));
    EXPECT_EQ(video_get(4, 5).attr, 0x07);
}

}  // namespace
