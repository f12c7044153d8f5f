/*
 * Drives the scripted keyboard and the in-memory screen without a terminal. Script text is parsed
 * into ScriptKey lists, given to the headless input directly or through the file named by
 * TARV_KEYS_FILE, and read back with the ordinary kbd calls. Reads from such a file use it up, so
 * a second start or a forked child can carry on at the next key; the tests compare the keys
 * returned with the script left on disk. The input state is process-wide, so a test that reads
 * keys starts its own script first.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/video.h"

using namespace plat;

TEST(KeyScript, ParsesNamesTextAndWaitingKeys) {
    std::vector<ScriptKey> keys;
    std::string err;
    // With the C++ escapes undone the script is F3 [Alt-P "a\"b"] Enter x. Quoted text gives one
    // key per character, here a, a quote mark and b, so five words and texts make seven keys. The
    // brackets set waiting on the four keys inside them.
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
    // In order: an unknown key name, text without its closing quote, a group left open, a group
    // closed without being opened, and a group inside a group.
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
    // Throwing on exhaustion is switched on above so that a read past the last key can be caught
    // here as an exception.
    EXPECT_THROW(kbd_read(), ScriptExhausted);
}

TEST(Headless, ScreenTextShowsGlyphs) {
    video_reset();
    video_put(0, 0, 0xC9, 0x1F);
    video_put(0, 1, 'K', 0x1F);
    // substr counts bytes: U+2554, the glyph of CP437 code 0xC9, takes three in UTF-8 and K takes
    // one.
    EXPECT_EQ(screen_row(0).substr(0, 4), "\u2554K");
    // Two hex digits per cell: two cells written with 0x1F, then one still holding the 0x07 that
    // video_reset left.
    EXPECT_EQ(screen_attrs().substr(0, 6), "1F1F07");
}

TEST(Headless, ASharedScriptFileGoesOnInTheNextProgram) {
    char path[] = "/tmp/tarv-keys-XXXXXX";
    int fd = ::mkstemp(path);
    const char script[] = "[F3 \"q\"] Alt-P \"\\\"\" Enter";
    // sizeof counts the closing NUL of the literal, which must not get into the script file.
    ASSERT_EQ(::write(fd, script, sizeof script - 1), ssize_t(sizeof script - 1));
    ::close(fd);
    ::setenv("TARV_KEYS_FILE", path, 1);
    std::string err;
    ASSERT_TRUE(headless_start_from_env(err)) << err;
    headless_throw_on_exhaustion(true);
    EXPECT_EQ(kbd_read(), key::F3);
    // A second program (the launcher's next command) starts from the file.
    ASSERT_TRUE(headless_start_from_env(err)) << err;
    // The first program took F3 out of the middle of the group, so the rest must still say that q
    // is waiting.
    EXPECT_TRUE(kbd_available());
    EXPECT_EQ(kbd_read(), 'q');
    EXPECT_FALSE(kbd_available());
    EXPECT_EQ(kbd_read(), key::alt('p'));
    EXPECT_EQ(kbd_read(), '"');
    EXPECT_EQ(kbd_read(), key::Enter);
    // The setting made before the second start still holds after it.
    EXPECT_THROW(kbd_read(), ScriptExhausted);
    ::unsetenv("TARV_KEYS_FILE");
    ::unlink(path);
}

namespace {

// A key script file of the given text, set as TARV_KEYS_FILE while it lives.
struct ScriptFile {
    // mkstemp writes the real name over the X's, so this has to be a writable array.
    char path[32] = "/tmp/tarv-keys-XXXXXX";
    explicit ScriptFile(const std::string& text) {
        const int fd = ::mkstemp(path);
        EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::close(fd);
        ::setenv("TARV_KEYS_FILE", path, 1);
    }
    ~ScriptFile() {
        ::unsetenv("TARV_KEYS_FILE");
        ::unlink(path);
    }
    // Parses the file as it stands on disk, so callers compare keys and not the way they are
    // spelled.
    std::vector<ScriptKey> left() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::vector<ScriptKey> keys;
        std::string err;
        EXPECT_TRUE(parse_key_script(ss.str(), keys, err)) << ss.str() << ": " << err;
        return keys;
    }
};

// Prints code numbers with w for waiting: a waiting 'a' and a plain 'b' give "97w 98 ". A from
// equal to the size gives an empty string, which matches a script that is used up.
std::string codes(const std::vector<ScriptKey>& keys, size_t from = 0) {
    std::string out;
    for (size_t i = from; i < keys.size(); ++i)
        out += std::to_string(keys[i].code) + (keys[i].waiting ? "w " : " ");
    return out;
}

}  // namespace

TEST(Headless, ASharedScriptFileHoldsExactlyTheKeysLeft) {
    // Text with escapes and blanks, waiting groups, names next to text.
    for (const std::string script : {"[F3 \"q\"] Alt-P \"\\\"\" Enter", "\"a b\\\\c\"Tab[\"x\"]",
                                     "[\"\\\"\"]x \"\" [] Ctrl-PgDn 0x3B00 \"]\""}) {
        // One parse of the whole script serves as the reference for both the keys read and the
        // keys left.
        std::vector<ScriptKey> all;
        std::string err;
        ASSERT_TRUE(parse_key_script(script, all, err)) << script << ": " << err;
        ScriptFile file(script);
        ASSERT_TRUE(headless_start_from_env(err)) << err;
        headless_throw_on_exhaustion(true);
        for (size_t i = 0; i < all.size(); ++i) {
            // Asked before the read, because the read takes the key away.
            EXPECT_EQ(kbd_available(), all[i].waiting) << script << " key " << i;
            EXPECT_EQ(kbd_read(), all[i].code) << script << " key " << i;
            // The file must be up to date as soon as kbd_read returns. After F3 of the first
            // script it holds the waiting q, Alt-P, the quote mark and Enter.
            EXPECT_EQ(codes(file.left()), codes(all, i + 1)) << script << " after key " << i;
        }
        EXPECT_THROW(kbd_read(), ScriptExhausted);
    }
}

TEST(Headless, AProgramGoesOnAfterTheKeysItsChildTook) {
    ScriptFile file("a \"bc\" [d] e");
    std::string err;
    ASSERT_TRUE(headless_start_from_env(err)) << err;
    headless_throw_on_exhaustion(true);
    EXPECT_EQ(kbd_read(), 'a');
    // fork copies memory, so what the child reads can reach the parent only through the script
    // file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string e;
        headless_start_from_env(e);
        // && keeps the two reads in order. The outcome travels as the exit status, since a failed
        // EXPECT in the child would not count in the parent.
        const bool ok = kbd_read() == 'b' && kbd_read() == 'c';
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // The parent reads on only after the child has ended; otherwise both would take keys from the
    // same file at once.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(kbd_available());
    EXPECT_EQ(kbd_read(), 'd');
    EXPECT_EQ(kbd_read(), 'e');
    EXPECT_THROW(kbd_read(), ScriptExhausted);
}

TEST(KeyScript, PrintsBackToTheSameKeys) {
    // The quote mark, backslash and ] have a meaning in script syntax, and 0x1D and 0x1B are
    // control codes. The waiting flag changes four times along the list, so groups must open and
    // close between keys.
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
