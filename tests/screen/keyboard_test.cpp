// The pending-key stack in front of the keyboard, waiting for one of a set
// of keys, and the pause.
#include "platform/keys.h"
#include "tests/screen/screen_fixture.h"

using namespace screen_test;
namespace key = plat::key;

namespace {

class Keys : public ScreenTest {};

TEST_F(Keys, PushedTextIsTypedInOrderBeforeTheKeyboard) {
    keys("Z");
    EXPECT_EQ(push_string("AB"), 1);
    EXPECT_EQ(peek_key(), 'A');
    EXPECT_EQ(get_key(), 'A');
    EXPECT_EQ(get_key(), 'B');
    EXPECT_EQ(peek_key(), 0);
    EXPECT_EQ(get_key(), 'Z');   // the stack is empty: the keyboard
}

TEST_F(Keys, SixtyKeysKeepTheLast51) {
    std::vector<uint16_t> list;
    for (int i = 1; i <= 60; ++i) list.push_back(uint16_t(0x1000 + i));
    list.push_back(0);
    EXPECT_EQ(push_keys(list.data()), kPendingKeys - 1);
    EXPECT_EQ(push_key('x'), 1);             // full: refused, nothing lost
    for (int i = 10; i <= 60; ++i) ASSERT_EQ(get_key(), 0x1000 + i) << i;
    EXPECT_EQ(peek_key(), 0);

    // A text longer than the room left keeps its end, typed in order.
    std::string text(kPendingKeys - 2, 'a');
    EXPECT_EQ(push_string(text.c_str()), kPendingKeys - 3);
    EXPECT_EQ(push_string("XYZ"), kPendingKeys - 1);   // room for Y, Z only
    EXPECT_EQ(get_key(), 'Y');
    EXPECT_EQ(get_key(), 'Z');
    clear_keys();
    EXPECT_EQ(peek_key(), 0);
    const uint16_t none[] = {0};
    EXPECT_EQ(push_keys(none), -1);
}

TEST_F(Keys, KeyboardWordsAreReducedToTheirCharacter) {
    keys("0x1E61 F3 Alt-P");
    EXPECT_EQ(get_key(), 'a');
    EXPECT_EQ(get_key(), key::F3);
    EXPECT_EQ(get_key(), 0x1900);
}

TEST_F(Keys, WaitKeyInTakesOnlyItsSet) {
    struct Case {
        const char* script;
        const char* set;
        int upper;
        int want;
        int beeps;
    };
    const Case cases[] = {
        {"a", "AR\r", 1, 'A', 0},
        {"Enter", "AR\r", 1, 13, 0},
        {"x r", "AR\r", 1, 'R', 1},
        {"a A", "AR\r", 0, 'A', 1},           // no upper-casing: a is refused
        {"F3", "\xBD", 0, 0xBD, 0},           // F3 compares in its short form
        {"F3 F1 n", "YNyn", 0, 'n', 2},
        {"0x8200 Esc", "\x1B", 0, 27, 1},     // Alt-minus is 0x82 | 0x80, not in the set
    };
    for (const Case& c : cases) {
        clear_keys();
        keys(c.script);
        const int bells = plat::console_bell_count();
        EXPECT_EQ(wait_key_in(c.set, c.upper), c.want) << c.script;
        EXPECT_EQ(plat::console_bell_count() - bells, c.beeps) << c.script;
        EXPECT_EQ(plat::headless_keys_left(), 0u) << c.script;
    }
    EXPECT_EQ(short_key(key::F3), 0xBD);
    EXPECT_EQ(short_key(128), 128);
    EXPECT_EQ(short_key(key::alt('p')), 0x99);
}

TEST_F(Keys, PauseEndsAtAWaitingKeyAndDiscardsIt) {
    plat::clock_use_fake(1000000, plat::DosDate{1995, 5, 5, 5});
    keys("[X Y] Z");
    pause(3.0);
    EXPECT_EQ(plat::clock_ms(), 1000000);      // no time passed
    EXPECT_EQ(plat::headless_keys_left(), 1u);  // X and Y discarded, Z not yet typed
    pause(3.0);                                  // nothing waiting: the whole time
    EXPECT_EQ(plat::clock_ms(), 1003000);
    EXPECT_EQ(get_key(), 'Z');
    plat::clock_use_real();
}

}  // namespace
