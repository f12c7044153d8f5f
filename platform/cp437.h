// The PC character set: every code 0..255 as its Unicode glyph.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// The glyph of a CP437 code (0x00 shows as a blank, 0x01..0x1F as the PC
// symbols, 0x7F as the house, 0xB3 as a vertical bar, ...).
char32_t cp437_to_unicode(uint8_t code);
// UTF-8 of the glyph.
std::string cp437_utf8(uint8_t code);
// The code of a Unicode glyph, or -1 (used to read text files typed in UTF-8).
int unicode_to_cp437(char32_t cp);

}  // namespace plat
