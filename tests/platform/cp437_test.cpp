/*
 * Checks the code page 437 table in both directions: from a byte to its Unicode glyph and UTF-8
 * text, and from a character back to the byte. The way back accepts more than the table's own
 * glyphs, such as control codes and look-alikes, and gives -1 for a character with no code.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

#include "platform/cp437.h"

using namespace plat;

TEST(Cp437, EveryCodeHasItsOwnGlyph) {
    std::set<char32_t> seen;
    for (int c = 1; c < 256; ++c) {
        if (c == 0x20) continue;
        // insert reports false when an earlier code already gave this glyph, so a duplicate fails
        // at the second code.
        EXPECT_TRUE(seen.insert(cp437_to_unicode(uint8_t(c))).second) << std::hex << c;
    }
    // Code 0 shows as a space like 0x20, which is why the loops that need a one-to-one table start
    // at 1.
    EXPECT_EQ(cp437_to_unicode(0x00), U' ');
    EXPECT_EQ(cp437_to_unicode(0x20), U' ');
}

TEST(Cp437, SelectedGlyphsAndTheirUtf8) {
    const struct { uint8_t code; char32_t cp; const char* utf8; } cases[] = {
        {0x00, U' ', " "},          {'A', U'A', "A"},           {0x01, U'\u263A', "\u263A"},
        {0x10, U'\u25BA', "\u25BA"}, {0x1F, U'\u25BC', "\u25BC"}, {0x7F, U'\u2302', "\u2302"},
        {0x80, U'\u00C7', "\u00C7"}, {0x82, U'\u00E9', "\u00E9"}, {0xB3, U'\u2502', "\u2502"},
        {0xC4, U'\u2500', "\u2500"}, {0xC9, U'\u2554', "\u2554"}, {0xDB, U'\u2588', "\u2588"},
        {0xE1, U'\u00DF', "\u00DF"}, {0xF9, U'\u2219', "\u2219"}, {0xFA, U'\u00B7', "\u00B7"},
        {0xFE, U'\u25A0', "\u25A0"}, {0xFF, U'\u00A0', "\u00A0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437_to_unicode(c.code), c.cp) << std::hex << int(c.code);
        EXPECT_EQ(cp437_utf8(c.code), c.utf8) << std::hex << int(c.code);
    }
}

TEST(Cp437, GlyphsMapBackToTheirCodes) {
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(c))), c) << std::hex << c;
    // ASCII, control codes included, is itself: text files keep CR, LF, TAB.
    EXPECT_EQ(unicode_to_cp437(U'\n'), '\n');
    EXPECT_EQ(unicode_to_cp437(U'\t'), '\t');
    // Two characters lead to 0x7F: this control code and the house glyph U+2302 from the table.
    EXPECT_EQ(unicode_to_cp437(0x7F), 0x7F);
    // Look-alikes typed in UTF-8.
    EXPECT_EQ(unicode_to_cp437(U'\u03B2'), 0xE1);
    EXPECT_EQ(unicode_to_cp437(U'\u2019'), '\'');
    EXPECT_EQ(unicode_to_cp437(U'\u201C'), '"');
    EXPECT_EQ(unicode_to_cp437(U'\u2013'), '-');
    // U+0085 is a control character and not the glyph of byte 0x85, and 0x110000 lies just past
    // the last Unicode code point.
    for (char32_t none : {U'\u20AC', U'\u4E2D', char32_t(0x85), char32_t(0x1F600), char32_t(0x110000)})
        EXPECT_EQ(unicode_to_cp437(none), -1) << std::hex << uint32_t(none);
}

TEST(Cp437, EveryGlyphTakesOneColumn) {
    // Copied into a string because a later setlocale call may overwrite the text it points to.
    const std::string old = std::setlocale(LC_CTYPE, nullptr);
    // wcwidth measures by the current LC_CTYPE, so the widths need a UTF-8 locale.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(::wcwidth(wchar_t(cp437_to_unicode(uint8_t(c)))), 1) << std::hex << c;
    std::setlocale(LC_CTYPE, old.c_str());
}
