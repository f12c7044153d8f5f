// The flow table, loading text, the display rules and the cursor steps.
#include "tests/addendum/edit_fixture.h"

using namespace edit_test;

namespace {

class EditLayout : public EditTest {};

TEST_F(EditLayout, PageCRegionMakesThreePairs) {
    SCREEN_CONVERT(page_c());
    // 25 columns on the first row and 41 on each of four more make 189. Pair 0 has just its lower
    // segment. The sums below pack several values into one number, so 61925 is row 6, column 19,
    // length 25, and 19041 is column 19, length 41.
    EXPECT_EQ(tb.edit_capacity, 189);
    EXPECT_EQ(tb.right_margin, 65);
    const flow_pair& p0 = tb.flow_table[0];
    EXPECT_EQ(p0.upper_len, 0);
    EXPECT_EQ(p0.lower_row * 10000 + p0.lower_col * 100 + p0.lower_len, 61925);
    for (int p = 1; p <= 2; ++p) {
        const flow_pair& f = tb.flow_table[p];
        EXPECT_EQ(f.upper_row, 5 + 2 * p) << p;
        EXPECT_EQ(f.lower_row, 6 + 2 * p) << p;
        EXPECT_EQ(f.upper_col * 1000 + f.upper_len, 19041) << p;
        EXPECT_EQ(f.lower_col * 1000 + f.lower_len, 19041) << p;
    }
    EXPECT_EQ(tb.flow_table[3].upper_len + tb.flow_table[3].lower_len, 0);

    // The empty field: every segment's length as '_', nothing past it.
    INIT_TEXT(nullptr);
    EXPECT_EQ(cells(6, 19, 26), std::string(25, '_') + ' ');
    EXPECT_EQ(colours(6, 19, 26), std::string(25, '6') + '.');
    for (int row = 7; row <= 10; ++row) EXPECT_EQ(cells(row, 18, 43), ' ' + std::string(41, '_') + ' ') << row;
    EXPECT_EQ(tb.cur_row * 100 + tb.cur_col, 619);
    EXPECT_EQ(tb.edit_cursor, 0);
}

TEST_F(EditLayout, TwelvePairsEndTheProgram) {
    // Pair 0 takes 10 characters, each further pair 20.
    wrap_region w = {210, 0, 0, 10, 10, 0, 0, 0, 10};
    // 210 = 10 + 10 * 20 fills pairs 0 to 10 and leaves entry 11 without length. One character
    // more, 211, would need that entry for text and is refused.
    SCREEN_CONVERT(w);  // 10 continuation pairs: the most there can be
    EXPECT_EQ(tb.flow_table[10].lower_len, 10);
    EXPECT_EQ(tb.flow_table[11].upper_len + tb.flow_table[11].lower_len, 0);
    for (int cap : {211, 230, 400}) {
        w.cap = int16_t(cap);
        EXPECT_EXIT(
            {
                install_recording_keyboard();
                SCREEN_CONVERT(w);
            },
            ::testing::ExitedWithCode(2), "row23 SCREEN_CONVERT: Text field too large")
            << cap;
    }
}

TEST_F(EditLayout, OwnTextOf1000CharactersEndsTheProgramAfterSaving) {
    SCREEN_CONVERT(kBig);
    const std::string t999(999, 'a');
    INIT_TEXT(t999.c_str());
    EXPECT_EQ(edit_len(), 999);
    const std::string t1000(1000, 'a');
    // EXPECT_EXIT runs its body in a child process and matches what that writes to stderr, which
    // is why the saver prints there. [saved] ahead of the message proves that the saver runs
    // before the error is reported.
    EXPECT_EXIT(
        {
            install_recording_keyboard();
            util.editor_active = true;
            set_addenda_saver([] { std::fprintf(stderr, "[saved]\n"); });
            INIT_TEXT(t1000.c_str());
        },
        ::testing::ExitedWithCode(2), "\\[saved\\]\n\\[row23 INIT_TEXT: String too long");
}

TEST_F(EditLayout, OutsideTextIsCutToTheLayoutAndTheBuffer) {
    const std::string long_text(1500, 'x');
    SCREEN_CONVERT(page_c());
    // Text from outside is cut where INIT_TEXT would end the program: to the smaller of the
    // layout's capacity, 189 here, and the 999 characters the buffer takes.
    INIT_OUTSIDE_TEXT(long_text.c_str());
    EXPECT_EQ(edit_len(), 189);
    SCREEN_CONVERT(kBig);
    INIT_OUTSIDE_TEXT(long_text.c_str());
    EXPECT_EQ(edit_len(), 999);
}

// rows and colours run in parallel and need the same length, since the test walks both by the size
// of rows.
struct Shown {
    const char* name;
    wrap_region layout;
    const char* text;
    std::vector<const char*> rows;     // cells from column 10, 16 per row from row 2
    std::vector<const char*> colours;  // their colour indices
};

// Columns 10..25 of rows 2 on: the segments, the run-over zone and the
// hyphen column of the small layouts.
const Shown kShown[] = {
    {"upper runs on to the margin, hyphen, lower shortened and its space eaten",
     kSmall,
     "abcdefgh ijklmnopqrs tu",
     {"abcdefgh ijklmn-", "opqrs           ", "tu________      ", "__________      "},
     {"7777777777777776", "77777BBBBB......", "7766666666......", "6666666666......"}},
    {"upper ends at a space in the run-over: no hyphen",
     kSmall,
     "abcdefgh ijk lmn",
     {"abcdefgh ijk    ", "lmn____         "},
     {"7777777777777...", "7776666BBB......"}},
    {"short word moves whole to the next segment",
     kSmall,
     "abcdefghi jklm nopqrstu",
     {"abcdefghi       ", "jklm _____      ", "nopqrstu__      "},
     {"7777777777......", "7777766666......", "7777777766......"}},
    {"word of which ten characters reached the end is cut",
     kSmall,
     "abcdefghi jklmnopqrstuvwxyz",
     {"abcdefghi       ", "jklmnopqrs      ", "tuvwxyz___      "},
     {"7777777777......", "7777777777......", "7777777666......"}},
    {"word of which nine characters reached the end moves",
     kSmall,
     "abcdefghi  jklmnopqrstu",
     {"abcdefghi       ", " _________      ", "jklmnopqrstu    ", "________        "},
     {"7777777777......", "7666666666......", "777777777777....", "66666666BB......"}},
    {"the last segment fills the columns the upper took in colour 9 and stops",
     kOnePair,
     "0123456789 abcdefghijklmnopq",
     {"0123456789      ", "abcdefghij      "},
     {"77777777777.....", "7777777779......"}},
    {"a last upper segment stops at its end, without a hyphen",
     (wrap_region{30, 2, 10, 20, 10, 0, 10, 0, 10}),
     "0123456789 abcdefghijklmnopqrst uvwxyz",
     {"0123456789      ", "abcdefghi       ", "jklmnopqrs      "},
     {"77777777777.....", "777777777B......", "7777777777......"}},
};

TEST_F(EditLayout, TextIsShownByTheWrapRules) {
    // In the first case the upper segment has 10 columns and the word begun at index 9 runs on for
    // 5 more, up to index 14, with a hyphen behind it. The lower segment gives up as many: it
    // shows "opqrs" and blanks its other 5 columns. The space at 20 falls just past it and is not
    // shown, so "tu" opens the next row. Text has colour 7, filler and hyphen 6, blanked columns
    // B.
    for (const Shown& c : kShown) {
        SCOPED_TRACE(c.name);
        plat::video_reset();
        SCREEN_CONVERT(c.layout);
        INIT_TEXT(c.text);
        for (size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(cells(2 + int(r), 10, 16), c.rows[r]) << "row " << 2 + r;
            EXPECT_EQ(colours(2 + int(r), 10, 16), c.colours[r]) << "row " << 2 + r;
        }
        EXPECT_TRUE(tb.text_drawn);
    }
}

TEST_F(EditLayout, PageCMovesAWordThatDoesNotFitTheFirstRow) {
    SCREEN_CONVERT(page_c());
    INIT_TEXT("The quick brown fox jumped over the lazy dog");
    EXPECT_EQ(cells(6, 19, 25), "The quick brown fox _____");
    EXPECT_EQ(cells(7, 19, 41), "jumped over the lazy dog_________________");
    // A word that ends on the row's last column stays; the space after it is
    // not shown.
    INIT_TEXT("The quick brown fox jumps over");
    EXPECT_EQ(cells(6, 19, 25), "The quick brown fox jumps");
    EXPECT_EQ(cells(7, 19, 6), "over__");
}

TEST_F(EditLayout, ShorterTextClearsRunOverAndHyphen) {
    SCREEN_CONVERT(kSmall);
    INIT_TEXT("abcdefgh ijklmnopqrs tu");
    // The first text ran five columns past the segment and put a hyphen after them. All six
    // columns must be blanked, the lower segment must get its 10 columns back, and both notes in
    // the flow table must be cleared.
    INIT_TEXT("ab");
    EXPECT_EQ(cells(2, 10, 16), "ab________      ");
    EXPECT_EQ(colours(2, 10, 16), "7766666666BBBBBB");
    EXPECT_EQ(cells(3, 10, 16), "__________      ");
    EXPECT_EQ(tb.flow_table[0].upper_over_drawn + tb.flow_table[0].hyphen_shown, 0);
}

TEST_F(EditLayout, RunOverWithoutFurtherPairsKeepsOffTheFrameColumn) {
    // One pair, upper (2, 40, 30): a long word runs on until column 78.
    const wrap_region one_pair = {60, 2, 40, 60, 30, 0, 40, 0, 30};
    put_char_at(2, 79, glyph::kVertical, 3);
    SCREEN_CONVERT(one_pair);
    // Columns 40 to 77 take 38 of the letters and the hyphen takes 78, so the frame at 79 is not
    // touched. The short text then blanks the nine columns 70 to 78 and no more.
    INIT_TEXT(std::string(45, 'a').c_str());
    EXPECT_EQ(cells(2, 70, 10), std::string(8, 'a') + '-' + char(glyph::kVertical));
    INIT_TEXT("ab");
    EXPECT_EQ(cells(2, 68, 12), "__" + std::string(9, ' ') + char(glyph::kVertical));
}

TEST_F(EditLayout, ScrapMarkIsShownInColour5) {
    SCREEN_CONVERT(kSmall);
    lib_marks.scrap[0].index = 1;
    lib_marks.pending = 1;
    INIT_TEXT("abcd");
    // With the mark's index at 1 the colour falls on 'c', at buffer index 2, and not on the 'b' at
    // 1.
    EXPECT_EQ(colours(2, 10, 4), "7757");
}

TEST_F(EditLayout, StepsFollowTheShownText) {
    SCREEN_CONVERT(kSmall);
    INIT_TEXT("abcdefgh ijklmnopqrs tu");
    // Positions are packed as row * 100 + column. This text puts indices 0 to 14 on row 2, 15 to
    // 19 on row 3, the unseen space at 20, and 21 and 22 on row 4. A row step keeps the column, as
    // from 2 to 17 in column 12, but stops at the end of a shorter row.
    auto at = [] { return tb.cur_row * 100 + tb.cur_col; };
    // 'o' opens the lower segment; before it stands the run-over's last column.
    ASSERT_TRUE(set_edit_cursor(15));
    EXPECT_EQ(at(), 310);
    EXPECT_TRUE(step_back());
    EXPECT_EQ(at(), 224);
    EXPECT_TRUE(step_forward());
    // The eaten space sits just after the segment; the next step goes on to
    // the next segment.
    set_edit_cursor(20);
    EXPECT_EQ(at(), 315);
    EXPECT_TRUE(step_forward());
    EXPECT_EQ(at(), 410);

    set_edit_cursor(2);  // 'c'
    EXPECT_TRUE(row_down());
    EXPECT_EQ(tb.edit_cursor, 17);  // 'q' below it
    set_edit_cursor(14);  // 'n', far right: the row below is shorter
    EXPECT_TRUE(row_down());
    EXPECT_EQ(tb.edit_cursor, 20);
    set_edit_cursor(22);  // 'u'
    EXPECT_TRUE(row_up());
    EXPECT_EQ(tb.edit_cursor, 16);  // 'p'
    set_edit_cursor(0);
    EXPECT_FALSE(step_back());
    EXPECT_FALSE(row_up());

    EXPECT_TRUE(word_right());
    EXPECT_EQ(tb.edit_cursor, 9);
    EXPECT_TRUE(word_right());
    EXPECT_EQ(tb.edit_cursor, 21);
    EXPECT_TRUE(word_left());
    EXPECT_EQ(tb.edit_cursor, 9);
    EXPECT_TRUE(word_left());
    EXPECT_EQ(tb.edit_cursor, 0);
    set_edit_cursor(23);
    EXPECT_TRUE(at_text_end());
    EXPECT_FALSE(step_forward());
}

TEST_F(EditLayout, TextPastTheLastSegmentIsKeptButNotShown) {
    SCREEN_CONVERT(kOnePair);
    INIT_TEXT("0123456789 abcdefghijklmnopq");
    EXPECT_TRUE(set_edit_cursor(20));  // 'j', the last one shown
    EXPECT_FALSE(step_forward());
    // Index 20 is the last one with a cell on the screen. at_text_end() is true from here on
    // although 28 characters are stored, so it does not prove that the cursor stands behind the
    // last character.
    EXPECT_FALSE(set_edit_cursor(21));
    EXPECT_TRUE(past_layout());
    EXPECT_TRUE(at_text_end());
    EXPECT_EQ(tb.cur_pair, 1);
    EXPECT_EQ(edit_len(), 28);
}

TEST_F(EditLayout, InterruptedRedrawLeavesTheRestForTheWholeOne) {
    SCREEN_CONVERT(page_c());
    INIT_TEXT("The quick brown fox jumps over the lazy dog");
    const std::string row7 = cells(7, 19, 41);
    keys("[Esc]");  // a key already waiting
    insert_char('X', 0);
    set_edit_cursor(1);
    // With false the redraw may stop for a waiting key: row 6 is done, but row 7 keeps its old
    // cells although "jumps" now belongs there, and text_drawn records that. With true it draws on
    // past the key. The Esc is taken out of the queue at the end.
    redraw_text(false);
    EXPECT_FALSE(tb.text_drawn);
    EXPECT_EQ(cells(6, 19, 25), "XThe quick brown fox ____");
    EXPECT_EQ(cells(7, 19, 41), row7);
    redraw_text(true);
    EXPECT_TRUE(tb.text_drawn);
    EXPECT_EQ(cells(7, 19, 41), "jumps over the lazy dog__________________");
    EXPECT_EQ(tb.cur_row * 100 + tb.cur_col, 620);
    get_key();
}

TEST_F(EditLayout, PrimitivesKeepTheBufferTo998) {
    SCREEN_CONVERT(kBig);
    const std::string full(998, 'a');
    INIT_TEXT(full.c_str());
    const int beeps = plat::console_bell_count();
    // Each refusal returns 0 and beeps once, three in all by the last count. Overtyping is refused
    // at 998 as well, because there it would append.
    EXPECT_EQ(insert_char('b', 998), 0);
    EXPECT_EQ(plat::console_bell_count(), beeps + 1);
    EXPECT_EQ(insert_char('b', 0), 0);  // nor anywhere else in a full text
    EXPECT_EQ(put_char_at_index('c', 998), 0);
    EXPECT_EQ(plat::console_bell_count(), beeps + 3);
    EXPECT_EQ(text(), full);
    EXPECT_EQ(put_char_at_index('c', 0), 1);  // overtyping needs no room
    EXPECT_EQ(edit_buf[0], 'c');
    // The 999 characters the program may load refuse every insertion too.
    INIT_TEXT(std::string(999, 'a').c_str());
    EXPECT_EQ(insert_char('b', 0), 0);
    EXPECT_EQ(edit_len(), 999);

    struct Case {
        const char* before;
        void (*op)();
        const char* after;
    };
    // delete_word_at() leaves the spaces behind the word, and delete_spaces_at() takes a run of
    // spaces, or nothing when the index is on another character; Ctrl-T in the key tests shows
    // both effects together. Deleting at the text's end or before index 0 changes nothing.
    const Case cases[] = {
        {"abc", [] { put_char_at_index('X', 1); }, "aXc"},
        {"abc", [] { put_char_at_index('X', 3); }, "abcX"},
        {"abc", [] { delete_at(1); }, "ac"},
        {"abc", [] { delete_at(3); }, "abc"},
        {"abc", [] { delete_before(0); }, "abc"},
        {"abc", [] { delete_before(3); }, "ab"},
        {"one two", [] { delete_word_at(1); }, "o two"},
        {"one", [] { delete_word_at(0); }, ""},
        {"a   b", [] { delete_spaces_at(1); }, "ab"},
        {"a   b", [] { delete_spaces_at(0); }, "a   b"},
    };
    for (const Case& c : cases) {
        INIT_TEXT(c.before);
        c.op();
        EXPECT_EQ(text(), c.after) << c.before;
    }
}

}  // namespace
