#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/video.h"

using namespace plat;

TEST(KeyScript, ParsesNamesTextAndWaitingKeys) {
    std::vector<ScriptKey> keys;
    std::string err;
    ASSERT_TRUE(parse_key_script("F3 [Alt-P \"a\\\"b\"] Enter x", keys, err)) << err;
    const std::vector<std::pair<uint16_t, bool>> want = {
        {key::F3, false}, {key::alt('p'), true}, {'a', true}, {'"', true},
        {'b', true},      {key::Enter, false},   {'x', false}};
    ASSERT_EQ(keys.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(keys[i].code, want[i].first) << i;
        EXPECT_EQ(keys[i].waiting, want[i].second) << i;
    }
}

TEST(KeyScript, RejectsBadScriptsWithTheReason) {
    const char* bad[] = {"F3 Bogus", "\"open", "[F3", "F3]", "[[F3]]"};
    for (const char* s : bad) {
        std::vector<ScriptKey> keys;
        std::string err;
        EXPECT_FALSE(parse_key_script(s, keys, err)) << s;
        EXPECT_FALSE(err.empty()) << s;
    }
}

TEST(Headless, WaitingKeysAreAvailableOthersOnlyWhenWaitedFor) {
    std::vector<ScriptKey> keys;
    std::string err;
    ASSERT_TRUE(parse_key_script("[a] b", keys, err));
    headless_start(keys);
    headless_throw_on_exhaustion(true);
    EXPECT_TRUE(kbd_available());
    EXPECT_EQ(kbd_read(), 'a');
    EXPECT_FALSE(kbd_available());  // 'b' comes only when the program waits
    EXPECT_EQ(kbd_read(), 'b');
    EXPECT_THROW(kbd_read(), ScriptExhausted);
}

TEST(Headless, ScreenTextShowsGlyphs) {
    video_reset();
    video_put(0, 0, 0xC9, 0x1F);
    video_put(0, 1, 'K', 0x1F);
    EXPECT_EQ(screen_row(0).substr(0, 4), "\u2554K");
    EXPECT_EQ(screen_attrs().substr(0, 6), "1F1F07");
}

TEST(Headless, ASharedScriptFileGoesOnInTheNextProgram) {
    char path[] = "/tmp/tarv-keys-XXXXXX";
    int fd = ::mkstemp(path);
    const char script[] = "[F3 \"q\"] Alt-P \"\\\"\" Enter";
    ASSERT_EQ(::write(fd, script, sizeof script - 1), ssize_t(sizeof script - 1));
    ::close(fd);
    ::setenv("TARV_KEYS_FILE", path, 1);
    std::string err;
    ASSERT_TRUE(headless_start_from_env(err)) << err;
    headless_throw_on_exhaustion(true);
    EXPECT_EQ(kbd_read(), key::F3);
    // A second program (the launcher's next command) starts from the file.
    ASSERT_TRUE(headless_start_from_env(err)) << err;
    EXPECT_TRUE(kbd_available());
    EXPECT_EQ(kbd_read(), 'q');
    EXPECT_FALSE(kbd_available());
    EXPECT_EQ(kbd_read(), key::alt('p'));
    EXPECT_EQ(kbd_read(), '"');
    EXPECT_EQ(kbd_read(), key::Enter);
    EXPECT_THROW(kbd_read(), ScriptExhausted);
    ::unsetenv("TARV_KEYS_FILE");
    ::unlink(path);
}

TEST(KeyScript, PrintsBackToTheSameKeys) {
    const std::vector<ScriptKey> keys = {{0x1D, false}, {0x1B, true}, {'"', true},  {'\\', false},
                                         {key::F3, false}, {']', true}, {key::alt('p'), false}};
    std::vector<ScriptKey> again;
    std::string err;
    const std::string text = format_key_script(keys);
    ASSERT_TRUE(parse_key_script(text, again, err)) << text << ": " << err;
    ASSERT_EQ(again.size(), keys.size()) << text;
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(again[i].code, keys[i].code) << text;
        EXPECT_EQ(again[i].waiting, keys[i].waiting) << text;
    }
}
