/*
 * Checks that the ASCII helpers change and compare only the letters A to Z, and leave code page
 * 437 bytes as they are.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ascii.h"

using namespace plat;

namespace {

TEST(Ascii, CaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(ascii_upper(std::string_view("jones.kor ~1z[")), "JONES.KOR ~1Z[");
    EXPECT_EQ(ascii_lower(std::string_view("JONES.KOR @Z")), "jones.kor @z");
    // Code page 437 letters (and the bytes next to the ASCII ranges) stay.
    for (int c : {0x40, 0x5B, 0x60, 0x7B, 0x81, 0x9A, 0xE9, 0xFF}) {
        EXPECT_EQ(ascii_upper(c), c) << c;
        EXPECT_EQ(ascii_lower(c), c) << c;
        // As a char, 0x81 and above are negative where char is signed, so this form is tried apart
        // from the int one.
        EXPECT_EQ(ascii_upper(char(c)), char(c)) << c;
        EXPECT_FALSE(ascii_is_letter(c)) << c;
    }
    char buf[] = "c:\\data\\\x82t\xE9";
    EXPECT_STREQ(ascii_upper_in_place(buf), "C:\\DATA\\\x82T\xE9");
    EXPECT_EQ(ascii_upper_in_place(nullptr), nullptr);
}

TEST(Ascii, ComparisonsIgnoreCase) {
    EXPECT_TRUE(ascii_iequal("Alt-F3", "alt-f3"));
    EXPECT_FALSE(ascii_iequal("Alt-F3", "alt-f"));
    // These two differ by 0x20, just as 'a' and 'A' do, yet they count as different.
    EXPECT_FALSE(ascii_iequal("\xE9", "\xC9"));
    EXPECT_TRUE(ascii_istarts_with("Console", "CON"));
    EXPECT_FALSE(ascii_istarts_with("CO", "CON"));
    EXPECT_EQ(ascii_icompare("abc", "ABC"), 0);
    // A text that runs out first sorts first.
    EXPECT_LT(ascii_icompare("ab", "ABC"), 0);
    EXPECT_GT(ascii_icompare("b", "A"), 0);
    EXPECT_GT(ascii_icompare("\xE9", "z"), 0);   // bytes above 127 sort after ASCII
}

}  // namespace
