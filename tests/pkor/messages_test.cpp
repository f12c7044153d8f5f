// pkor's boxes, stop question and critical-error screen in-process, seen at
// the moment they wait for a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkor/critical.h"
#include "pkor/messages.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "tests/pkor/answers.h"
#include "tests/screen/screen_fixture.h"

namespace {

using screen_test::attr_of;

using pkor_test::Answers;
using pkor_test::answer_with;
using pkor_test::Shot;
using pkor_test::shoot;

// Rows count from 0, as in the screen positions passed to put_text(). The cast keeps the signed
// row number from being mixed with the container's unsigned index.
std::string row_of(const Shot& screen, int r) { return screen.rows[size_t(r)]; }

// Boxes are drawn over a cleared screen with one full row of text, so each test knows what lies
// under them.
class Messages : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        clear_screen(0);
        // Row 12 falls inside the three-line warning box, which takes rows 10 to 14. A box that
        // did not put back what it covered would leave these letters damaged.
        put_text(12, 0, std::string(80, 'z').c_str(), 0);
    }
};

TEST(BoxLines, BreakAtTheLastBlankWithin68) {
    const std::string word9 = "abcdefgh ";  // 9 characters
    std::string t150;
    while (t150.size() < 150) t150 += word9;
    t150.resize(150);
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    // The blank or newline at which a line breaks is dropped. The text of 60 + 1 + 10 = 71
    // characters is over 68, so it breaks at its only blank. The bell character is removed from
    // the text.
    const std::vector<Case> cases = {
        {"short", {"short"}},
        {std::string(68, 'a'), {std::string(68, 'a')}},
        // No blank: cut at 68.
        {std::string(70, 'a'), {std::string(68, 'a'), "aa"}},
        // A blank right after 68 characters breaks there and goes.
        {std::string(68, 'a') + " b", {std::string(68, 'a'), "b"}},
        {std::string(60, 'a') + " " + std::string(10, 'b'), {std::string(60, 'a'), std::string(10, 'b')}},
        {"one\ntwo", {"one", "two"}},
        {"\abell", {"bell"}},
    };
    for (const Case& c : cases) EXPECT_EQ(box_lines(c.text), c.want) << c.text;
    // Seven words of 9 take 63 characters, and the blank after an eighth would be the 72nd, too
    // late for a break. Two lines use up 126 of the 150 characters and 24 are left for a third.
    EXPECT_EQ(box_lines(t150).size(), 3u);
}

TEST_F(Messages, WarningBoxWaitsForEnterAndRestoresTheScreen) {
    const Shot before = shoot();
    // One screen is kept for each key read, in the order of the keys. The object must outlive the
    // call, since its screens are examined afterwards.
    Answers a{{'x', plat::key::F3, plat::key::Enter}};
    answer_with(a);
    // The bell count runs on through the program, so only the difference across the call means
    // anything.
    const int bells = plat::console_bell_count();
    std::string text;
    while (text.size() < 141) text += "abcdefgh ";
    text.resize(141);  // with "WARNING: " 150 characters: three lines
    warning("%s", text.c_str());
    ASSERT_EQ(a.screens.size(), 3u);
    const Shot& s = a.screens[0];
    // The box covers columns 5 to 74, 70 wide. The title has 17 characters and is centred: (70 -
    // 17) / 2 gives 26.
    EXPECT_EQ(row_of(s, 10).substr(5, 70).find(" Warning Message "), 26u);
    // The line-drawing codes are above 0x7F, so they are cast to char. Where char is signed, a
    // plain 0xDA would never equal the stored byte.
    EXPECT_EQ(row_of(s, 10)[5], char(0xDA));
    EXPECT_EQ(row_of(s, 11).substr(5, 15), "\xB3WARNING: abcde");
    EXPECT_EQ(row_of(s, 13)[74], char(0xB3));
    EXPECT_EQ(row_of(s, 14).substr(5, 70).find(" Press RETURN to continue "), 22u);
    EXPECT_EQ(row_of(s, 15), row_of(before, 15));
    EXPECT_EQ(s.attrs[12][30], attr_of(9));
    // Its own beep and one for each of x and F3; the box stays for them.
    EXPECT_EQ(plat::console_bell_count() - bells, 3);
    EXPECT_EQ(a.screens[2], s);
    EXPECT_EQ(shoot(), before);
}

TEST_F(Messages, CtrlVClosesWarningsButNotInformation) {
    Answers a{{plat::key::ctrl('v')}};
    answer_with(a);
    warning("gone with Ctrl-V");
    EXPECT_EQ(a.screens.size(), 1u);
    // Two screens mean that Ctrl-V was read and the box went on waiting for Enter.
    Answers b{{plat::key::ctrl('v'), plat::key::Enter}};
    answer_with(b);
    info("needs Enter");
    ASSERT_EQ(b.screens.size(), 2u);
    EXPECT_NE(row_of(b.screens[1], 10).find(" Informational Message "), std::string::npos);
    // The text begins at column 6, right of the border, and info() adds the full stop itself.
    EXPECT_EQ(row_of(b.screens[1], 11).substr(6, 28), "INFORMATIONAL: needs Enter. ");
    EXPECT_EQ(b.screens[1].attrs[11][30], attr_of(7));
}

TEST_F(Messages, OverlongMessageEndsTheProgram) {
    const std::string big(300, 'x');
    // The commas in the key list would split the macro's arguments, so the code sits in a lambda
    // outside EXPECT_EXIT. It runs in a child process, whose exit leaves the test program running.
    const auto overflow = [&] {
        Answers a{{plat::key::Enter, plat::key::Enter}};
        answer_with(a);
        info("%s", big.c_str());
    };
    EXPECT_EXIT(overflow(), ::testing::ExitedWithCode(1), "");
}

TEST_F(Messages, AskStop) {
    struct Case {
        std::vector<uint16_t> keys;
        bool yes;
        int beeps;
    };
    // Enter takes the default, yes, and F3 also means yes. Letters count in either case; another
    // key, Esc included, beeps and the question waits on.
    const std::vector<Case> cases = {
        {{plat::key::Enter}, true, 0}, {{'y'}, true, 0},      {{plat::key::F3}, true, 0},
        {{'N'}, false, 0},             {{'x', 'n'}, false, 1}, {{plat::key::Esc, 'Y'}, true, 1},
    };
    for (const Case& c : cases) {
        Answers a{c.keys};
        answer_with(a);
        const int bells = plat::console_bell_count();
        EXPECT_EQ(ask_stop(), c.yes);
        EXPECT_EQ(plat::console_bell_count() - bells, c.beeps);
        EXPECT_EQ(row_of(a.screens[0], 24).substr(0, 30), "Do you want to stop. Y/N <Y> _");
        // The question's row must be blank after the answer, which also gives the next case a
        // clean row.
        EXPECT_EQ(screen_test::cells(24, 0, 80), std::string(80, ' '));
    }
}

TEST_F(Messages, CriticalErrorScreenAnswersRetryAndFail) {
    const Shot before = shoot();
    plat::CriticalError e;
    e.code = 2;
    e.drive = 'A';
    e.attribute = 0x8000;
    Answers a{{'x', 'r'}};
    answer_with(a);
    EXPECT_EQ(critical_error(e), plat::CriticalAnswer::retry);
    ASSERT_EQ(a.screens.size(), 2u);
    const Shot& s = a.screens[0];
    EXPECT_EQ(row_of(s, 3).substr(18, 41), "\xDA" + std::string(39, char(0xC4)) + "\xBF");
    EXPECT_EQ(row_of(s, 4).substr(18, 41), "\xB3 The following error has occurred:     \xB3");
    EXPECT_EQ(row_of(s, 5).substr(23, 16), "DEVICE NOT READY");
    EXPECT_EQ(row_of(s, 7).substr(20, 33), "Device name.............Drive A: ");
    EXPECT_EQ(row_of(s, 9).substr(20, 30), "Device attribute word...0x8000");
    // The extended error is the critical error plus 19, so code 2 shows as 21.
    EXPECT_EQ(row_of(s, 10).substr(44, 2), "21");
    EXPECT_EQ(row_of(s, 13).substr(44, 2), "2 ");  // a disk: block device
    EXPECT_EQ(shoot(), before);

    Answers b{{'F'}};
    answer_with(b);
    e.code = 0x1309;  // only the low byte names the error
    // With drive 0 and a device name, the name field shows LPT1 where the first error had Drive
    // A:.
    e.drive = 0;
    e.device = "LPT1";
    EXPECT_EQ(critical_error(e), plat::CriticalAnswer::fail);
    EXPECT_EQ(row_of(b.screens[0], 5).substr(23, 20), "PRINTER OUT OF PAPER");
    EXPECT_EQ(row_of(b.screens[0], 7).substr(44, 5), "LPT1 ");
    EXPECT_EQ(b.screens[0].attrs[4][25], attr_of(9));
    EXPECT_EQ(b.screens[0].attrs[5][25], attr_of(8));
}

TEST(CriticalNames, EveryCodeAndTheRest) {
    const char* want[] = {"WRITE-PROTECTED", "UNKNOWN UNIT", "DEVICE NOT READY", "UNKNOWN COMMAND",
                          "(CRC) ERROR IN DATA", "BAD REQUEST STRUCTURE LENGTH", "SEEK ERROR",
                          "UNKNOWN MEDIA TYPE", "SECTOR NOT FOUND", "PRINTER OUT OF PAPER",
                          "WRITE FAULT", "READ FAULT", "GENERAL FAILURE", "INVALID DISK CHANGE"};
    // The table's order is the code's value, 0 to 13; 14 is the first code without a name of its
    // own.
    for (int c = 0; c < 14; ++c) EXPECT_STREQ(critical_error_name(c), want[c]);
    EXPECT_STREQ(critical_error_name(14), "DOS ERROR");
    // The low byte of 0x100 is 0, so the high byte does not push the code out of the table.
    EXPECT_STREQ(critical_error_name(0x100), "WRITE-PROTECTED");
}

}  // namespace
