// PAK runs against a file printer: what reaches the printer file, byte for
// byte, for the control commands, the modifier masks, the copies loop, the
// jumps, the stop key and resuming after a hand-over; and the run errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pak/stateline.h"
#include "tests/pak/pak_run_fixture.h"

namespace {

using namespace pak_test;

// Each case loads its own PAK and compares the whole printer file, so an extra or missing byte
// fails as surely as a wrong one.
TEST_F(PakRunTest, ControlFlowReachesThePrinterByteForByte) {
    struct Case {
        const char* what;
        int copies;
        std::string pak;
        std::string want;
    };
    // The second number of an N line is the block's run count. In the G case the jump leaves
    // before z, skips block b and enters the third block, whose count of 3 is dropped for a single
    // run. In the case with DONE, the first run prints t, finds no file, writes it with E and
    // loops; the second t then leaves through OUT, and the second run prints one more t. Labels
    // match in either case. J N compares over the length of the first text, but an empty first
    // text still differs from x.
    const std::vector<Case> cases = {
        {"bytes of a C line", 1, block("C 27 '@' \"AB\" 0 1BH\n"), "\x1b@AB\x1b"},
        {"a block runs rep times", 1, block("C 'a'\n", "1 3 0 0 0"), "aaa"},
        {"blocks in order", 1, block("C 'a'\n") + block("C 'b'\n"), "ab"},
        {"copies loop, 3 copies", 3, block(": LCOPY\nC 'x'\nL COPY\n"), "xxx"},
        {"copies loop, 1 copy", 1, block(": LCOPY\nC 'x'\nL COPY\n"), "x"},
        {"copies loop inside a repeated block", 2,
         block("C '['\n: LCOPY\nC 'x'\nL COPY\nC ']'\n", "1 2 0 0 0"), "[xx][xx]"},
        {"G to a later block runs it once, then the rest", 1,
         block("C 'a'\nG NEXT\nC 'z'\n") + block("C 'b'\n") +
             block(": next\nC 'c'\n", "1 3 0 0 0") + block("C 'd'\n"),
         "acd"},
        {"a jump inside its own block keeps the block's runs", 1,
         block(": TOP\nC 't'\nI \"Y\" \"C:\\DONE\" \"OUT\"\nE C:\\DONE x\nG TOP\n: OUT\n",
               "1 2 0 0 0"),
         "ttt"},
        {"I Y with a missing file does not jump", 1,
         block("I \"Y\" \"C:\\NONE\" \"SKIP\"\nC 'a'\n: SKIP\nC 'b'\n"), "ab"},
        {"I N with a missing file jumps", 1,
         block("I \"N\" \"C:\\NONE\" \"SKIP\"\nC 'a'\n: SKIP\nC 'b'\n"), "b"},
        {"I with another flag always jumps", 1,
         block("I \"?\" \"C:\\T.PAK\" \"SKIP\"\nC 'a'\n: SKIP\nC 'b'\n"), "b"},
        {"I Y with a file there jumps", 1,
         block("I \"Y\" \"C:\\T.PAK\" \"SKIP\"\nC 'a'\n: SKIP\nC 'b'\n"), "b"},
        {"J N compares abc and ABCDEF equal over three", 1,
         block("J \"N\" \"abc\" \"==\" \"ABCDEF\" \"eq\"\nC 'a'\n: EQ\nC 'b'\n"), "b"},
        {"J Y keeps the case", 1,
         block("J \"Y\" \"abc\" \"==\" \"ABCDEF\" \"EQ\"\nC 'a'\n: EQ\nC 'b'\n"), "ab"},
        {"J != with an empty first text", 1,
         block("J \"Y\" \"\" \"!=\" \"x\" \"NE\"\nC 'a'\n: NE\nC 'b'\n"), "b"},
        {"kind mask 2 runs on kind 2, mask 3 does not", 1, block("C2 'k'\nC3 'n'\nC 'a'\n"),
         "ka"},
        {"feed mask .1 runs on feed 1, .0 does not", 1, block("C.1 'f'\nC.0 'n'\n"), "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Output is appended to the printer file, so the last case's bytes must go first. DONE
        // must be absent as well, or the loop case would leave on its first test.
        std::remove((root + "/OUT/PRINTER.TXT").c_str());
        std::remove((root + "/DONE").c_str());
        st = PrintState{};
        // The copy count travels as a digit character, 3 as '3', so this works for one-digit
        // counts.
        st.job_key = char('0' + c.copies);
        EXPECT_EQ(run(c.pak), c.want);
        EXPECT_EQ(notices(), "");
        pak_notices.kept.clear();
    }
}

// A mode above zero is the block's number counted from 1, while error texts count from 0.
TEST_F(PakRunTest, BlockModeRunsOneBlockOrTheBlockItJumpsTo) {
    const std::string pak = block("C 'a'\n") + block("C 'b'\nG THERE\nC 'z'\n") +
                            block("C 'c'\n: THERE\nC 'd'\n", "1 2 0 0 0") + block("C 'e'\n");
    EXPECT_EQ(run(pak, 1), "a");
    // The a is left from the run before. Block 2 prints b, jumps past c to THERE and prints d once
    // in spite of its count of 2; e is not reached because the run ends with the block jumped to.
    EXPECT_EQ(run(pak, 2), "a" "bd");
    EXPECT_EQ(run(pak, kRunLoaded), "abd" "abde");
}

TEST_F(PakRunTest, RunErrorsNameBlockCommandAndPak) {
    struct Case {
        std::string pak;
        std::string want;
    };
    const std::vector<Case> cases = {
        {block("C 'a'\nG NOWHERE\n"), "Label missing. {B0 C1 [C:\\T.PAK]}"},
        {block("I \"Y\" \"C:\\X\"\n"), "Bad I line. {B0 C0 [C:\\T.PAK]}"},
        {block("C 'a'\n") + block("J \"N\" \"a\" \"<\" \"b\" \"L\"\n"),
         "Bad J line. {B1 C0 [C:\\T.PAK]}"},
        {block("J \"N\" \"a\" \"==\" \"b\"\n"), "Bad J line. {B0 C0 [C:\\T.PAK]}"},
    };
    for (const Case& c : cases) {
        try {
            run(c.pak);
            ADD_FAILURE() << "no run error for " << c.want;
        } catch (const RunError& e) {
            EXPECT_EQ(std::string(e.what()), c.want);
        }
    }
    // A code without a message gives the function's own name.
    EXPECT_EQ(pak_errmsg_text(9), "pak_errmsg()");
}

TEST_F(PakRunTest, StopKeyAsksOnPAndThrowsOtherKeysAway) {
    const std::string pak = block("C 'a'\nC 'b'\nC 'c'\n");
    // Only p brings up the question; x and y are dropped. After the answer no, the run goes on and
    // loses no output.
    g_keys = {'x', 'p', 'y'};
    g_stop_answer = false;
    EXPECT_EQ(run(pak), "abc");
    EXPECT_EQ(g_stop_asked, 1);
    EXPECT_TRUE(g_keys.empty());

    std::remove((root + "/OUT/PRINTER.TXT").c_str());
    // The capital letter asks too. This run reuses the PAK still loaded from above, and the stop
    // comes before any of its bytes is printed.
    g_keys = {'P'};
    g_stop_answer = true;
    EXPECT_EQ(print_loaded(), kStopResult);
    EXPECT_EQ(printed(), "#");  // the printer's stop command
    // A flag left set would end the next run as well; the full abc after the # shows that it does
    // not.
    EXPECT_FALSE(pakrun.stop);  // doprint clears it
    EXPECT_EQ(print_loaded(), 0);
    EXPECT_EQ(printed(), "#abc");
}

// The state goes into a J stateline as a hand-over writes it, the restart
// forgets everything else, and the run goes on after the command.
void hand_over_at(int block, int command, int reps_left, int loop_count) {
    st.cur_block = st.run_block = block;
    st.cur_command = command;
    st.reps_left = reps_left;
    st.loop_count = loop_count;
    PakError err;
    // A failed ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_EQ(build_stateline('J', err), 0) << err.text();
    // Both values must be copied out before the reset below wipes them.
    const std::string sl = st.stateline;
    const char copies = st.job_key;
    st = PrintState{};
    st.stateline = sl;
    st.resuming = true;
    st.job_key = copies;  // the menus take it from the replayed keys
}

TEST_F(PakRunTest, ResumeGoesOnAfterTheCommandThatHandedOver) {
    put("T.PAK", "V 110787\nT Test\n" + block("C 'a'\nC 'b'\nC 'c'\n", "1 2 0 0 0") +
                     block(": LCOPY\nC 'x'\nL COPY\nC 'y'\n"));
    PakError err;
    ASSERT_EQ(loadpak("C:\\T.PAK", err), 0);
    st.job_key = '3';
    // At block 0 command 1 in its first run; one run to come.
    hand_over_at(0, 1, 1, 0);
    // Command 1 is the b, so the first run has only c left. The one run to come prints abc, and
    // the next block then makes its three copies as usual.
    EXPECT_EQ(print_loaded(), 0);
    EXPECT_EQ(printed(), "c" "abc" "xxxy");
    EXPECT_FALSE(st.resuming);

    // Inside the copies loop with one copy left.
    std::remove((root + "/OUT/PRINTER.TXT").c_str());
    hand_over_at(1, 1, 0, 1);
    // The label line counts as command 0, so command 1 is the x already printed. With a loop count
    // of 1, L COPY does not go back, and only y is left.
    EXPECT_EQ(print_loaded(), 0);
    EXPECT_EQ(printed(), "y");

    // A C stateline starts the run from the top.
    std::remove((root + "/OUT/PRINTER.TXT").c_str());
    hand_over_at(1, 1, 0, 1);
    // The first letter alone decides here: the positions behind it are those of the case above,
    // yet nothing is skipped.
    st.stateline[0] = 'C';
    st.job_key = '3';
    EXPECT_EQ(print_loaded(), 0);
    EXPECT_EQ(printed(), "abc" "abc" "xxxy");
}

TEST(DoPrint, RunModesZeroAndMinusOneAreRefused) {
    pak_notices = PakNotices{};
    // Throwing from the handler leaves doprint at the refused argument, before it can go on with
    // the run.
    pak_notices.error = [](const char* text) { throw RunError(text); };
    for (int mode : {kRunLoadOnly, kRunLoadAll}) {
        try {
            doprint(14, 3, "C:\\T.PAK", mode);
            ADD_FAILURE() << mode;
        } catch (const RunError& e) {
            EXPECT_EQ(std::string(e.what()), "doprint() arg4");
        }
    }
    // The notices are global, so the throwing handler must not stay behind for later tests.
    pak_notices = PakNotices{};
}

}  // namespace
