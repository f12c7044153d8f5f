// 16-bit key codes as the BIOS keyboard reduces them: the character code
// when it is nonzero, otherwise scan code x 256.
#pragma once
#include <cstdint>

namespace plat::key {

constexpr uint16_t Enter = 13, Esc = 27, Backspace = 8, Tab = 9;
constexpr uint16_t ctrl(char letter) { return uint16_t((letter | 0x20) - 'a' + 1); }

constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00,
                   F6 = 0x4000, F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400,
                   F11 = 0x8500, F12 = 0x8600;
constexpr uint16_t fn(int n) { return n <= 10 ? uint16_t(0x3A00 + n * 0x100) : uint16_t(0x8400 + (n - 10) * 0x100); }
constexpr uint16_t shift_fn(int n) { return uint16_t(0x5300 + n * 0x100); }   // Shift-F1 0x5400
constexpr uint16_t ctrl_fn(int n) { return uint16_t(0x5D00 + n * 0x100); }    // Ctrl-F1 0x5E00
constexpr uint16_t alt_fn(int n) { return uint16_t(0x6700 + n * 0x100); }     // Alt-F1 0x6800

constexpr uint16_t Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00, Right = 0x4D00,
                   End = 0x4F00, Down = 0x5000, PgDn = 0x5100, Ins = 0x5200, Del = 0x5300;
constexpr uint16_t CtrlLeft = 0x7300, CtrlRight = 0x7400, CtrlEnd = 0x7500, CtrlPgDn = 0x7600,
                   CtrlHome = 0x7700, CtrlPgUp = 0x8400, CtrlUp = 0x8D00, CtrlDown = 0x9100,
                   CtrlIns = 0x9200, CtrlDel = 0x9300;
constexpr uint16_t ShiftTab = 0x0F00;
constexpr uint16_t AltMinus = 0x8200, AltEquals = 0x8300;

// Alt-letter: the letter key's scan code x 256.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint16_t alt(char letter) { return uint16_t(kLetterScan[(letter | 0x20) - 'a'] << 8); }
// Alt-1 .. Alt-9 are 0x7800 .. 0x8000, Alt-0 is 0x8100.
constexpr uint16_t alt_digit(int d) { return d == 0 ? uint16_t(0x8100) : uint16_t(0x7700 + d * 0x100); }

}  // namespace plat::key
