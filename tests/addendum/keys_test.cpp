// edit_text: typing, the command keys in the three modes, tab-stop typing,
// the ruler, the date and the insert mode.
#include <string>

#include "tests/addendum/edit_fixture.h"

using namespace edit_test;

namespace {

// The tests share one order: the layout is converted first, then the text is set, then keys are
// queued, and run() starts the editor at the given index.
class EditKeys : public EditTest {
protected:
    // The one-line layout of the addendum line editor.
    void line_mode(const std::string& text) {
        // The mode is set before the text so that both calls below already work on an addendum
        // line.
        tb.in_addendum = true;
        SCREEN_CONVERT(tb.line_layout);
        INIT_TEXT(text.c_str());
    }
};

TEST_F(EditKeys, TypingWrapsIntoThePageCField) {
    SCREEN_CONVERT(page_c());
    INIT_TEXT("");
    keys("\"The quick brown fox jumped over\" Esc");
    EXPECT_EQ(run(0), k::Esc);
    EXPECT_EQ(text(), "The quick brown fox jumped over");
    // All 31 characters are typed. The first row takes 20 of them, so the cursor is 11 cells into
    // row 7: column 19 + 11 = 30, checked as 730.
    EXPECT_EQ(tb.edit_cursor, 31);
    EXPECT_EQ(cells(6, 19, 25), "The quick brown fox _____");
    EXPECT_EQ(cells(7, 19, 14), "jumped over___");
    EXPECT_EQ(tb.cur_row * 100 + tb.cur_col, 730);
    EXPECT_EQ(cells(24, 1, 9), " INSERT  ");
    EXPECT_EQ(colours(24, 1, 9), "111111111");
}

TEST_F(EditKeys, TypedAheadKeysEndCorrectlyDrawn) {
    SCREEN_CONVERT(page_c());
    INIT_TEXT("The quick brown fox jumps over the lazy dog");
    // X is typed while Left is already waiting, so its redraw stops short;
    // Left must first draw the rest whole (^C returns without drawing).
    keys("[\"X\" Left] Ctrl-C");
    EXPECT_EQ(run(0), k::ctrl('c'));
    EXPECT_EQ(cells(6, 19, 25), "XThe quick brown fox ____");
    EXPECT_EQ(cells(7, 19, 24), "jumps over the lazy dog_");
    // The X moved the cursor to 1 and Left took it back to 0.
    EXPECT_EQ(tb.edit_cursor, 0);
}

TEST_F(EditKeys, OvertypeReplacesAndAppendsAtTheEnd) {
    SCREEN_CONVERT(page_c());
    INIT_TEXT("abc");
    data()[plat::lb::kInsertMode] = 0;
    // X replaces the a at index 0. After End there is nothing left to replace, so d is added and
    // the text grows to four characters.
    keys("\"X\" End \"d\" Esc");
    EXPECT_EQ(run(0), k::Esc);
    EXPECT_EQ(text(), "Xbcd");
    EXPECT_EQ(cells(24, 1, 9), "OVERTYPE ");
}

TEST_F(EditKeys, InsToggleIsKeptInTheLaunchBlock) {
    SCREEN_CONVERT(page_c());
    INIT_TEXT("abc");
    keys("Ins \"X\" Esc");
    run(0);
    EXPECT_EQ(data()[plat::lb::kInsertMode], 0);
    EXPECT_EQ(cells(24, 1, 9), "OVERTYPE ");
    EXPECT_EQ(text(), "Xbc");
    // The second script goes on with the same text and with the mode the first one stored, so the
    // same key now turns insert back on.
    keys("Ins Esc");
    run(0);
    EXPECT_EQ(data()[plat::lb::kInsertMode], 1);
    EXPECT_EQ(cells(24, 1, 8), " INSERT ");
}

// Each digit goes in at the stop and uses up one blank on the left: 20 blanks become 17 and "123",
// the length stays 20 and the cursor does not move.
TEST_F(EditKeys, TypingAtARightStopGrowsLeftwards) {
    line_mode(std::string(20, ' '));
    tb.align_run = 1;
    keys("\"123\" Esc");
    EXPECT_EQ(run(20), k::Esc);
    EXPECT_EQ(text(), std::string(17, ' ') + "123");
    EXPECT_EQ(tb.edit_cursor, 20);
    EXPECT_EQ(cells(24, 70, 5), "Right");
    EXPECT_EQ(cells(12, 5, 10), "Column: 20");

    // Backspace takes the 3 and the 12 moves up to the stop.
    tb.align_run = 4;
    keys("Backspace Esc");
    run(20);
    EXPECT_EQ(text(), std::string(18, ' ') + "12");
    EXPECT_EQ(tb.edit_cursor, 20);
}

TEST_F(EditKeys, DecimalPointEndsTheDecimalStop) {
    line_mode(std::string(20, ' '));
    tb.align_run = 1;
    tb.align_decimal = 1;
    // The 4 and 5 still grow leftwards, leaving 18 blanks. The point ends that mode, so it and the
    // last 5 go to the right and the cursor ends at 18 + 4 = 22.
    keys("\"45.5\" Esc");
    EXPECT_EQ(run(20), k::Esc);
    EXPECT_EQ(text(), std::string(18, ' ') + "45.5");
    EXPECT_EQ(tb.edit_cursor, 22);
    // The label gave way to the frame once the mode had ended.
    EXPECT_EQ(cells(24, 70, 7), std::string(7, char(0xC4)));
    EXPECT_EQ(colours(24, 70, 7), "3333333");
    EXPECT_EQ(tb.align_run, 0);
    EXPECT_EQ(tb.align_decimal, 0);
}

TEST_F(EditKeys, FirstRightOnlyEndsTheTabMode) {
    struct Case {
        const char* keys;
        int cursor;
    };
    // After the 1 the cursor is at 19. One Right ends the mode and leaves it there; only the
    // second moves it to 20.
    for (const Case c : {Case{"\"1\" Right Esc", 19}, Case{"\"1\" Right Right Esc", 20}}) {
        line_mode(std::string(19, ' ') + "ABC");
        tb.align_run = 1;
        keys(c.keys);
        EXPECT_EQ(run(19), k::Esc) << c.keys;
        EXPECT_EQ(text(), std::string(18, ' ') + "1ABC") << c.keys;
        EXPECT_EQ(tb.edit_cursor, c.cursor) << c.keys;
    }
}

TEST_F(EditKeys, LineEndsWhenTheLineIsFull) {
    line_mode(std::string(77, 'a'));
    // No Esc is queued: the 78th character fills the line and edit_text ends by itself, returning
    // 0 instead of a key.
    keys("\"b\"");
    EXPECT_EQ(run(77), 0);
    EXPECT_TRUE(tb.line_full);
    EXPECT_EQ(edit_len(), 78);
}

TEST_F(EditKeys, EnterEmptiesAFieldThatIsOnlyALeadingSpace) {
    struct Case {
        bool line;
        const char* before;
        int start;
        const char* after;
    };
    // What counts is a leading blank with the cursor right behind it. " abc" from 1 is emptied
    // although letters follow, from 2 it is kept, and an addendum line is never emptied this way.
    const Case cases[] = {
        {false, " ", 1, ""},        {false, " abc", 1, ""},     {false, " abc", 2, " abc"},
        {false, "abc", 1, "abc"},   {true, " ", 1, " "},
    };
    for (const Case& c : cases) {
        tb.in_addendum = c.line;
        SCREEN_CONVERT(c.line ? tb.line_layout : page_c());
        INIT_TEXT(c.before);
        keys("Enter");
        EXPECT_EQ(run(c.start), k::Enter) << c.before;
        EXPECT_EQ(text(), c.after) << '"' << c.before << "\" from " << c.start;
    }
    // The last table row left the addendum mode on, so the page field is set up again to check
    // what the emptied field shows.
    tb.in_addendum = false;
    SCREEN_CONVERT(page_c());
    INIT_TEXT(" abc");
    keys("Enter");
    run(1);
    EXPECT_EQ(cells(6, 19, 4), "____");
    EXPECT_EQ(tb.edit_cursor, 0);
}

TEST_F(EditKeys, FullTextRefusesKeysWithABeepAndStaysWhole) {
    SCREEN_CONVERT(kBig);
    struct Case {
        std::string before;
        int start;
        const char* keys;
        std::string after;
        int cursor;
        int beeps;
    };
    const std::string x990(990, 'x'), x995(995, 'x'), x997(997, 'x'), x998(998, 'x');
    // The text holds at most 998 characters and the date takes 8. From 990 it just fits; from 995
    // it would need 1003, so none of it goes in and one beep sounds. The Ins rows switch the mode
    // for the rows after them, so the order of the table matters.
    const Case cases[] = {
        {"abc", 1, "Alt-T", "a 3/ 7/26bc", 9, 0},
        {x990, 990, "Alt-T", x990 + " 3/ 7/26", 998, 0},
        {x990, 0, "Alt-T", " 3/ 7/26" + x990, 8, 0},
        {x995, 995, "Alt-T", x995, 995, 1},
        {x995, 10, "Alt-T", x995, 10, 1},
        {x998, 998, "Alt-T", x998, 998, 1},
        {x997, 997, "\"a\"", x997 + "a", 998, 0},
        {x998, 998, "\"a\"", x998, 998, 1},
        {x998, 5, "\"ab\"", x998, 5, 2},
        {"", 0, "Ins", "", 0, 0},  // overtype from here on
        {x998, 5, "\"a\"", x998.substr(0, 5) + 'a' + x998.substr(6), 6, 0},
        {x998, 998, "\"a\"", x998, 998, 1},
        {"", 0, "Ins", "", 0, 0},
    };
    for (const Case& c : cases) {
        INIT_TEXT(c.before.c_str());
        // The bell count runs on over all cases, so only the difference belongs to this one.
        const int beeps = plat::console_bell_count();
        keys(c.keys);
        keys("Esc");
        run(c.start);
        const std::string what = std::to_string(c.before.size()) + " at " + std::to_string(c.start) + " " + c.keys;
        EXPECT_EQ(text(), c.after) << what;
        EXPECT_EQ(tb.edit_cursor, c.cursor) << what;
        EXPECT_EQ(plat::console_bell_count() - beeps, c.beeps) << what;
    }
}

TEST_F(EditKeys, DeletingKeys) {
    struct Case {
        const char* before;
        int start;
        uint16_t key;
        const char* after;
        int cursor;
    };
    // Ctrl-T on a word takes the word and the blanks after it, two here; on a blank it takes just
    // that blank. The Ctrl-Y row must stay last, because the check after the loop reads the screen
    // it leaves.
    const Case cases[] = {
        {"abc", 2, k::Backspace, "ac", 1},
        {"abc", 0, k::Backspace, "abc", 0},
        {"abc", 1, k::Del, "ac", 1},
        {"abc", 3, k::Del, "abc", 3},
        {"hello world  again", 6, k::ctrl('t'), "hello again", 6},
        {"hello world  again", 5, k::ctrl('t'), "helloworld  again", 5},
        {"abc", 2, k::ctrl('y'), "", 0},
    };
    SCREEN_CONVERT(page_c());
    for (const Case& c : cases) {
        INIT_TEXT(c.before);
        add({c.key, k::Esc});
        EXPECT_EQ(run(c.start), k::Esc) << c.before << " key " << c.key;
        EXPECT_EQ(text(), c.after) << c.before << " key " << c.key;
        EXPECT_EQ(tb.edit_cursor, c.cursor) << c.before << " key " << c.key;
    }
    // ^Y shows the emptied field.
    EXPECT_EQ(cells(6, 19, 3), "___");
}

enum class M { field, line, single };
// In the table a key that returns never beeps, and of those that do not return only alt('a') is
// silent. The single mode uses the page field's layout and differs just in the second argument of
// edit_text.
struct Disposition {
    M mode;
    uint16_t key;
    bool returns;  // pushed back and the loop ended
    int beeps;
};

TEST_F(EditKeys, CommandKeysReturnOrBeepByMode) {
    const Disposition cases[] = {
        {M::field, k::Tab, true, 0},           {M::field, k::ShiftTab, true, 0},
        {M::field, k::F1, true, 0},            {M::field, k::F3, true, 0},
        {M::field, k::F10, true, 0},           {M::field, k::shift_fn(1), true, 0},
        {M::field, k::alt('e'), true, 0},      {M::field, k::alt('x'), true, 0},
        {M::field, k::PgUp, true, 0},          {M::field, k::ctrl('c'), true, 0},
        {M::field, k::ctrl('r'), true, 0},     {M::field, k::alt('o'), true, 0},
        {M::field, k::ctrl_fn(1), true, 0},    {M::field, k::ctrl_fn(6), true, 0},
        {M::field, k::alt_digit(1), true, 0},  {M::field, k::alt_digit(6), true, 0},
        {M::field, k::AltEquals, true, 0},     {M::field, k::alt('c'), true, 0},
        {M::field, k::alt('m'), true, 0},      {M::field, k::ctrl('b'), false, 1},
        {M::field, k::ctrl('k'), false, 2},    {M::field, k::alt('i'), false, 2},
        {M::field, k::CtrlHome, false, 2},     {M::field, k::alt('a'), false, 0},
        {M::field, k::ctrl_fn(7), false, 1},   {M::field, 0x7F, false, 1},
        {M::single, k::F6, false, 1},          {M::single, k::AltEquals, false, 1},
        {M::single, k::alt('c'), false, 1},    {M::single, k::ctrl('n'), false, 1},
        {M::line, k::ctrl('k'), true, 0},      {M::line, k::ctrl('b'), true, 0},
        {M::line, k::alt('c'), true, 0},       {M::line, k::AltEquals, false, 1},
        {M::line, k::ctrl('y'), true, 0},      {M::line, k::Up, true, 0},
        {M::line, k::Down, true, 0},           {M::line, k::Del, true, 0},
    };
    for (const Disposition& c : cases) {
        tb.in_addendum = c.mode == M::line;
        SCREEN_CONVERT(c.mode == M::line ? tb.line_layout : page_c());
        INIT_TEXT("abcd");
        const int beeps = plat::console_bell_count();
        add({c.key, k::Esc});
        edit_text(1, c.mode == M::single);
        // Esc is pushed back too. Reading one key therefore tells the two outcomes apart: the key
        // itself if it ended the loop, Esc if the loop went on to the next key.
        const uint16_t pushed = get_key();
        const std::string what = plat::key_name(c.key) + " mode " + std::to_string(int(c.mode));
        EXPECT_EQ(pushed, c.returns ? c.key : k::Esc) << what;
        // Left in the queue, this Esc would be the first key of the next case.
        if (c.returns) get_key();  // the Esc not read by edit_text
        EXPECT_EQ(plat::console_bell_count() - beeps, c.beeps) << what;
        // Del can take a character and still be handed back, so its text is not expected to stay
        // the same.
        if (c.key != k::Del) {
            EXPECT_EQ(text(), "abcd") << what;
        }
    }
}

TEST_F(EditKeys, MovementLeavesTheFieldAtItsEdges) {
    SCREEN_CONVERT(page_c());
    struct Case {
        int start;
        uint16_t key;
        bool returns;
        int cursor;
    };
    // Row 6 shows "The quick brown fox", row 7 "jumped over the lazy dog".
    const Case cases[] = {
        {0, k::Left, true, 0},    {3, k::Left, false, 2},  {44, k::Right, true, 44},
        {3, k::Right, false, 4},  {0, k::Up, true, 0},     {24, k::Up, false, 4},
        {4, k::Down, false, 24},  {43, k::Down, true, 43}, {4, k::Home, false, 0},
        {4, k::End, false, 44},   {4, k::ctrl('f'), false, 10},  {12, k::ctrl('a'), false, 10},
    };
    for (const Case& c : cases) {
        INIT_TEXT("The quick brown fox jumped over the lazy dog");
        add({c.key, k::Esc});
        edit_text(c.start, false);
        const uint16_t pushed = get_key();
        const std::string what = plat::key_name(c.key) + " from " + std::to_string(c.start);
        EXPECT_EQ(pushed, c.returns ? c.key : k::Esc) << what;
        if (c.returns) get_key();
        EXPECT_EQ(tb.edit_cursor, c.cursor) << what;
    }
}

TEST_F(EditKeys, RulerLineTakesOnlyStopLetters) {
    const std::string dots(10, char(kNoStop));
    line_mode(dots);
    tb.ruler_line = 0;
    // Only r and d are accepted. The d puts a stop at 3 and moves on to 4, then Backspace turns it
    // back into a dot and returns to 3. The x, the word delete and the date leave the ruler as it
    // is, and its length never changes.
    keys("\"r\" \"x\" Ctrl-T Alt-T \"d\" Backspace Esc");
    EXPECT_EQ(run(2), k::Esc);
    std::string want = dots;
    want[2] = 'R';
    EXPECT_EQ(text(), want);
    EXPECT_EQ(tb.edit_cursor, 3);

    // Del on the R puts the dot back in place and also ends the loop.
    keys("Del");
    EXPECT_EQ(run(2), k::Del);
    EXPECT_EQ(text(), dots);
}

TEST_F(EditKeys, TypingPastTheLayoutKeepsTheOrder) {
    data()[plat::lb::kOverflowToAddendum] = 1;
    SCREEN_CONVERT(kOnePair);
    INIT_TEXT("0123456789 abcdefghijklmnopq");
    const std::string beyond = cells(3, 20, 6);
    const int beeps = plat::console_bell_count();
    // At 'j', the last character shown: Z pushes it out of view, Y follows Z
    // unseen (no anchor field here: no addendum section takes it).
    keys("\"ZY\" Esc");
    // The digits and the blank fill 0 to 10, so a is 11 and j is 20. Z and Y take the cursor to
    // 22, past the two rows of ten.
    run(20);
    EXPECT_EQ(text(), "0123456789 abcdefghiZYjklmnopq");
    // Esc, a command key, first clamps the cursor to the field's capacity.
    EXPECT_EQ(tb.edit_cursor, 20);
    EXPECT_EQ(plat::console_bell_count() - beeps, 0);
    EXPECT_EQ(cells(3, 10, 10), "abcdefghiZ");
    EXPECT_EQ(colours(3, 19, 1), "9");
    EXPECT_EQ(cells(3, 20, 6), beyond);
}

TEST_F(EditKeys, TypingPastAOneLineFieldLeavesTheCellsAfterItAlone) {
    // A 13-column field with a label right after it, as the page draws it.
    const wrap_region field = {13, 5, 24, 13, 13, 5, 24, 13, 13};
    put_text(5, 38, "TERMITES", 4);
    // The field covers columns 24 to 36, so the watched cells start right behind it. They are read
    // before any typing, to compare with later.
    const std::string after = cells(5, 37, 20), after_colours = colours(5, 37, 20);
    SCREEN_CONVERT(field);
    INIT_TEXT("");
    for (bool insert : {true, false}) {
        data()[plat::lb::kInsertMode] = insert ? 1 : 0;
        // Ctrl-Y clears what the first pass left. Twenty letters go in, Backspace takes the M at
        // index 12 and Del the A, which leaves 18; the field shows the first 13 of them.
        keys("Ctrl-Y \"ABCDEFGHIJKLMNOPQRST\" Backspace Left Home Del Esc");
        EXPECT_EQ(run(0), k::Esc);
        EXPECT_EQ(text(), "BCDEFGHIJKLNOPQRST") << insert;  // Backspace took the M: keys start at the field end
        EXPECT_EQ(cells(5, 24, 13), "BCDEFGHIJKLNO") << insert;
        EXPECT_EQ(cells(5, 37, 20), after) << insert;
        EXPECT_EQ(colours(5, 37, 20), after_colours) << insert;
    }
}

}  // namespace
