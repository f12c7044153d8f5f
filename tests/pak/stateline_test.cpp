// The stateline: built from the print state and read back, its checks, every
// field out of its range, the printer file's locks and the menu keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pak/notices.h"
#include "pak/stateline.h"
#include "print/state.h"
#include "screen/keyboard.h"
#include "tests/screen/screen_fixture.h"

namespace {

// Checks the round trip between the global print state and its one-line text form:
// build_stateline() writes it, ck_stateline() judges its outer form and get_stateline_data() reads
// it back. These share globals such as st, spage and printers, so the fixture resets them before
// each test and several loops reset st again for each case. Fields sit at fixed positions after
// the second tilde, which lets a case patch one good default. A refused line must leave the
// earlier state standing, and the reader's message quotes the line from the field that failed. The
// last test turns the menu part into typed keys.
const std::string kDefaultA =
    "F~A1~0101NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";
const std::string kDefaultC =
    "F~C1~0101NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";

// The default with `text` at position p + at (p: the second tilde, 4).
std::string with(size_t at, const std::string& text, const std::string& base = kDefaultA) {
    std::string s = base;
    // The overwrite is as long as the text itself, so the length and later positions hold: with(9,
    // "06") changes indexes 13 and 14, turning printer 01 into 06.
    s.replace(4 + at, text.size(), text);
    return s;
}

class Stateline : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        st = PrintState{};
        printers = PrinterTables{};
        // This is the upper limit of the printer field: 05 is accepted and 06 refused.
        printers.count = 5;
        spage = {};
        pak_notices = PakNotices{};
    }

    // Gives the error text, or an empty string when the line passes, so an empty want in a table
    // means accepted. It also requires the return code and the error object to agree.
    std::string check(const std::string& sl) {
        PakError err;
        const int rc = ck_stateline(sl.c_str(), err);
        EXPECT_EQ(rc != 0, err.failed());
        return err.failed() ? err.text() : "";
    }
    std::string read(const std::string& sl, StatelineFlags* flags = nullptr) {
        PakError err;
        StatelineFlags f;
        const int rc = get_stateline_data(sl.c_str(), f, err);
        EXPECT_EQ(rc != 0, err.failed());
        if (flags) *flags = f;
        return err.failed() ? err.text() : "";
    }
    // On success the result comes from st.stateline, on failure from the error. A test of a failed
    // build must therefore look at st.stateline itself to see that it was kept.
    std::string build(char letter) {
        PakError err;
        const int rc = build_stateline(letter, err);
        EXPECT_EQ(rc != 0, err.failed());
        return err.failed() ? err.text() : st.stateline;
    }
};

TEST_F(Stateline, ToHex) {
    // Two digits and the terminating zero.
    char h[3];
    const struct {
        int n;
        bool ok;
        const char* text;
    } cases[] = {{0, true, "00"}, {10, true, "0A"}, {171, true, "AB"}, {255, true, "FF"},
                 {256, false, ""}, {-1, false, ""}, {300, false, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(to_hex(c.n, h), c.ok) << c.n;
        // A refused number must also empty the buffer: 256 follows 255 here, so a leftover "FF"
        // would show.
        EXPECT_STREQ(h, c.text) << c.n;
    }
}

TEST_F(Stateline, Checks) {
    // The cases pin the order and limits of the checks. 74 characters pass and 75 do not; a K line
    // is excused from the tilde count, while an F line with two tildes or an empty line fails it.
    // The default has eight tildes. A ninth at the end gets past the count and fails as a bad ver,
    // because the text after the eighth must be exactly 4.
    const struct {
        std::string sl;
        std::string want;
    } cases[] = {
        {kDefaultA, ""},
        {kDefaultC, ""},
        {"K~A1", ""},
        {"k~B^2", ""},
        {kDefaultA + "X", "ck_stateline() bad ver <" + kDefaultA + "X>"},
        {std::string(75, 'K'), "ck_stateline() oversized"},
        {std::string(74, 'K'), ""},
        {"F~A1 ~x", "ck_stateline() bad char/s < ~x>"},
        {"K~A\x7f", "ck_stateline() bad char/s <\x7f>"},
        {"K~\xc1", "ck_stateline() bad char/s <\xc1>"},
        {"F~A1~0101", "ck_stateline # of ~ <F~A1~0101>"},
        {"", "ck_stateline # of ~ <>"},
        {kDefaultA.substr(0, 72) + "3", "ck_stateline() bad ver <" + kDefaultA.substr(0, 72) + "3>"},
        {kDefaultA + "~", "ck_stateline() bad ver <" + kDefaultA + "~>"},
    };
    for (const auto& c : cases) EXPECT_EQ(check(c.sl), c.want) << c.sl;
    // The substr(0, 72) cases above rely on this length to swap just the last character.
    EXPECT_EQ(kDefaultA.size(), 73u);
}

TEST_F(Stateline, TheTraceShowsEachCheck) {
    st.pak_trace = true;
    check(kDefaultA);
    ASSERT_EQ(pak_notices.kept.size(), 1u);
    EXPECT_EQ(pak_notices.kept[0], "--SL " + kDefaultA);
}

TEST_F(Stateline, TheDefaultIsReadIntoThePrintState) {
    // Values unlike the default's, so that the checks below prove they were overwritten.
    st.current_printer = 3;
    st.d_block = 4;
    ASSERT_EQ(read(kDefaultA), "");
    EXPECT_EQ(st.stateline, kDefaultA);
    EXPECT_EQ(st.carried, 1);
    EXPECT_EQ(st.prtline, 1);
    EXPECT_EQ(st.order_f, 'N');
    EXPECT_FALSE(st.infinite_copies);
    EXPECT_EQ(st.copies_key, '1');
    EXPECT_EQ(st.stage_f, 'F');
    EXPECT_EQ(st.current_printer, 1);
    EXPECT_TRUE(st.align_due);
    // This flag is written as N for true and F for false, unlike the alignment flag before it,
    // which uses T and F.
    EXPECT_TRUE(st.config_check);
    // FF in both D fields means that no D command is noted; the two must be FF together or both
    // hold numbers.
    EXPECT_EQ(st.d_block, 0xFF);
    EXPECT_EQ(st.d_command, 0xFF);
    // The group 130 is one copy digit, 1, followed by the hex block 30, which is 48.
    EXPECT_EQ(st.spage_block, 0x30);
    EXPECT_EQ(st.reps_left, 1);
    EXPECT_EQ(st.spage_index, 0);
    EXPECT_EQ(spage[0].page, 1);
    EXPECT_EQ(st.spage_selection, std::string(26, '@'));
}

TEST_F(Stateline, BuiltAndReadBack) {
    // A single-page job of item D, copy 3 of 5 on printer 2, stopped in block
    // 0x41 command 7 after a D command in block 2, inside a copies loop.
    st.menu = 2;
    // With menu 2 active, the item and its key are joined by ^, giving D^5.
    st.selected_item = 'D';
    st.job_key = '5';
    st.carried = 0xA5;
    // Written as hex 42, right after A5 for the carried lines.
    st.prtline = 66;
    st.order_f = 'i';
    st.infinite_copies = true;
    st.copies_key = '4';
    st.stage_f = 'D';
    st.current_printer = 2;
    st.align_due = false;
    st.config_check = false;
    st.cur_block = 0x41;
    st.cur_command = 7;
    st.d_block = 2;
    st.d_command = 0;
    st.spage_copy = '0';
    st.spage_block = 0x41;
    st.loop_done = true;
    st.loop_count = 3;
    // Written as hex 0C.
    st.reps_left = 12;
    st.run_block = 0x41;
    st.debug_mode = true;
    st.spage_index = 1;
    SinglePageMenu& m = spage[1];
    m.page = 2;
    // C on screen 1 and C on screen 2 share a character; E only on screen 3.
    m.shown[2] = 'C', m.shownpg[2] = 1, m.selected[2] = true;
    // Each letter has one character, starting from @ (0x40), with a bit for each screen: 1, 2 and
    // 4. C on screens 1 and 2 gives 0x40 + 1 + 2, the character C in the third place; E on screen
    // 3 gives 0x40 + 4, a D in the fifth. The unselected D stays @.
    m.shown[28] = 'C', m.shownpg[28] = 2, m.selected[28] = true;
    m.shown[56] = 'E', m.shownpg[56] = 3, m.selected[56] = true;
    m.shown[3] = 'D', m.shownpg[3] = 1;  // shown, not selected
    const std::string want = "J~D^5~A542iN4D02FF41070200~1~041~T030C41~TF~12@@C@D@@@@@@@@@@@@@@@@@@@@@~4";
    ASSERT_EQ(build('J'), want);
    EXPECT_EQ(st.main_copy, '1');  // the single-page menu was active

    // The copy keeps the expected values while the globals are cleared, so what is compared below
    // can come only from the text.
    const PrintState built = st;
    st = PrintState{};
    spage = {};
    StatelineFlags flags;
    ASSERT_EQ(read(want, &flags), "");
    EXPECT_EQ(st.carried, built.carried);
    EXPECT_EQ(st.prtline, built.prtline);
    // The built text carries the lower-case i, but a lock is not taken over from it, so a fresh
    // state gets the plain I.
    EXPECT_EQ(st.order_f, 'I');  // not locked by the printer file here
    EXPECT_EQ(st.infinite_copies, built.infinite_copies);
    EXPECT_EQ(st.copies_key, built.copies_key);
    EXPECT_EQ(st.stage_f, built.stage_f);
    EXPECT_EQ(st.current_printer, built.current_printer);
    EXPECT_EQ(st.align_due, built.align_due);
    EXPECT_EQ(st.config_check, built.config_check);
    EXPECT_EQ(st.cur_block, built.cur_block);
    EXPECT_EQ(st.cur_command, built.cur_command);
    EXPECT_EQ(st.d_block, built.d_block);
    EXPECT_EQ(st.d_command, built.d_command);
    EXPECT_EQ(st.main_copy, '1');
    EXPECT_EQ(st.spage_copy, built.spage_copy);
    EXPECT_EQ(st.spage_block, built.spage_block);
    EXPECT_EQ(st.loop_done, built.loop_done);
    EXPECT_EQ(st.loop_count, built.loop_count);
    EXPECT_EQ(st.reps_left, built.reps_left);
    EXPECT_EQ(st.run_block, built.run_block);
    EXPECT_EQ(st.spage_index, 1);
    EXPECT_EQ(spage[1].page, 2);
    EXPECT_EQ(st.spage_selection, "@@C@D" + std::string(21, '@'));
    EXPECT_TRUE(flags.debug);
    EXPECT_FALSE(flags.trace);
    EXPECT_FALSE(st.debug_mode);  // the shell decides whether it counts
}

TEST_F(Stateline, TheMainMenuResetsTheSinglePageGroup) {
    st.spage_copy = '7';
    st.spage_block = 3;
    // Copy 7 and block 3 do not reach the text: outside the single-page menu that group is written
    // as 130.
    ASSERT_EQ(build('F'), kDefaultA);
    st.selected_item = 'C';
    EXPECT_EQ(build('F'), kDefaultC);
}

TEST_F(Stateline, WhatCannotBeBuilt) {
    const struct {
        const char* what;
        // Run inside the loop after st is reset; set any earlier, the value would be lost.
        void (*set)();
        // Numbers that do not fit two hex digits stop in to_hex(). Printer 7 and command 34 do
        // fit, and are caught because the build passes its own result through the reader.
        std::string want;
    } cases[] = {
        {"printer 300", [] { st.current_printer = 300; }, "to_hex()"},
        {"negative block", [] { st.cur_block = -1; }, "to_hex()"},
        {"configuration menu", [] { st.menu = 3; }, "build_stateline() st.menu bad"},
        {"printer 7", [] { st.current_printer = 7; },
         "get_stateline_data() bad <07TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4>"},
        {"command 34", [] { st.cur_command = 34; },
         "get_stateline_data() bad <22FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4>"},
    };
    for (const auto& c : cases) {
        st = PrintState{};
        c.set();
        st.stateline = "old";
        EXPECT_EQ(build('J'), c.want) << c.what;
        EXPECT_EQ(st.stateline, "old") << c.what;
    }
}

TEST_F(Stateline, EveryBadFieldIsRefused) {
    const struct {
        const char* what;
        std::string sl;
        // An index into the whole line, thus the with() position plus 4. When only one half of the
        // D pair is FF, it points at the half that is FF.
        size_t from;  // where the message's text starts
    } cases[] = {
        {"function letter", "X" + kDefaultA.substr(1), 0},
        {"no tilde after the letter", "FA~1" + kDefaultA.substr(4), 1},
        {"item letter", "F~J1" + kDefaultA.substr(4), 2},
        {"copies key 0", "F~A0" + kDefaultA.substr(4), 2},
        {"single page mark", "F~A-1" + kDefaultA.substr(4), 2},
        {"one key", "F~A" + kDefaultA.substr(4), 2},
        {"hex digits", with(1, "0g"), 5},
        {"lower-case hex", with(3, "0a"), 7},
        {"order", with(5, "X"), 9},
        {"infinite copies", with(6, "T"), 10},
        {"default copies", with(7, "0"), 11},
        {"stage", with(8, "Q"), 12},
        {"printer 0", with(9, "00"), 13},
        {"printer 6", with(9, "06"), 13},
        {"alignment", with(11, "N"), 15},
        {"configuration", with(12, "T"), 16},
        {"block 105", with(13, "69"), 17},
        {"command 34", with(15, "22"), 19},
        {"D block 105", with(17, "6900"), 21},
        {"D block without its command", with(17, "00FF"), 23},
        {"D command without its block", with(17, "FF00"), 21},
        {"main copy 0", with(22, "0"), 26},
        {"single copy", with(24, "A"), 28},
        {"single block", with(25, "FF"), 29},
        {"loop done", with(28, "X"), 32},
        {"loop count", with(29, "0A"), 33},
        {"run block", with(33, "70"), 37},
        {"debug", with(36, "Y"), 40},
        {"trace", with(37, "1"), 41},
        {"single-page menu 2", with(39, "2"), 43},
        {"screen 0", with(40, "0"), 44},
        {"page letter", with(45, "`"), 49},
        {"page letter ~", with(41, "a"), 45},
        {"tilde moved", with(21, "1~"), 25},
        {"too short", kDefaultA.substr(0, 40) + kDefaultA.substr(41), 4},
    };
    for (const auto& c : cases) {
        st = PrintState{};
        st.stateline = "old";
        st.current_printer = 2;
        // Keeps substr() within the line, so that the expected message quotes at least one
        // character.
        ASSERT_LT(c.from, c.sl.size()) << c.what;
        EXPECT_EQ(read(c.sl), "get_stateline_data() bad <" + c.sl.substr(c.from) + ">") << c.what;
        EXPECT_EQ(st.stateline, "old") << c.what;
        // The default names printer 1, so a 2 here shows that even a fault in a late field, such
        // as a page letter, lets no earlier field through.
        EXPECT_EQ(st.current_printer, 2) << c.what;
    }
    // The printers the file names are the range: five of them here.
    EXPECT_EQ(read(with(9, "05")), "");
    EXPECT_EQ(st.current_printer, 5);
    // With infinite copies the count goes on from 0.
    EXPECT_EQ(read(with(6, "N") .replace(26, 1, "0")), "");
    // The same 0 is refused in the table above, where the copies are finite.
    EXPECT_EQ(st.main_copy, '0');
}

TEST_F(Stateline, ThePrinterFilesLocksHoldOverTheStateline) {
    // The printer file locked the stage DRAFT, the order INV and the copies 7.
    st.stage_f = 'd';
    // Lower case marks the stage and order as locked; the copies key is a digit and needs copies_f
    // set to L instead.
    st.order_f = 'i';
    st.copies_key = '7';
    st.copies_f = 'L';
    ASSERT_EQ(read(with(5, "AN3F")), "");
    EXPECT_EQ(st.stage_f, 'd');
    EXPECT_EQ(st.order_f, 'i');
    EXPECT_EQ(st.copies_key, '7');
    // The lock on the copies key does not cover this flag, so the N in the line still takes
    // effect.
    EXPECT_TRUE(st.infinite_copies);
    // Unlocked settings take the stateline's value, never its lock.
    st = PrintState{};
    ASSERT_EQ(read(with(5, "aN3d")), "");
    // The lower-case d in the line is accepted but stored as a capital, leaving the setting
    // unlocked.
    EXPECT_EQ(st.stage_f, 'D');
    EXPECT_EQ(st.order_f, 'A');
    EXPECT_EQ(st.copies_key, '3');
}

TEST_F(Stateline, MenuKeysAreTyped) {
    PakError err;
    const struct {
        std::string sl;
        std::vector<uint16_t> keys;
    } cases[] = {
        {kDefaultC, {'C', '1'}},
        {"K~B^3", {'B', '^', '3'}},
        {"K~D^2~rest", {'D', '^', '2'}},
        {"KX", {}},
    };
    for (const auto& c : cases) {
        // Empties the key stack, so keys of one case cannot show up in the next.
        kbd = {};
        ASSERT_EQ(replay_menu_keys(c.sl.c_str(), err), 0) << c.sl;
        std::vector<uint16_t> got;
        while (kbd.top >= 0) got.push_back(get_key());
        // The keys come out in typing order and end at the second tilde, so rest is not typed.
        // Without a tilde after the first letter nothing is typed, yet the call succeeds.
        EXPECT_EQ(got, c.keys) << c.sl;
    }
    kbd = {};
    EXPECT_EQ(replay_menu_keys("F~A1~", err), 1);
    EXPECT_EQ(err.text(), "ck_stateline # of ~ <F~A1~>");
    // A line that fails the check must leave no key waiting; -1 is the empty stack.
    EXPECT_EQ(kbd.top, -1);
}

}  // namespace
