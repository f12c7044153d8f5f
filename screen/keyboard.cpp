/*
 * Merges pushed keys and the keyboard into one stream: get_key empties the pending stack before it
 * asks the platform, and the loops that wait for or discard keys read through it.
 */
#include "screen/keyboard.h"

#include <array>
#include <cmath>
#include <cstring>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"

KeyboardState kbd;

uint16_t get_key() {
    if (kbd.top >= 0) return kbd.pending[size_t(kbd.top--)];
    const uint16_t word = plat::kbd_read();
    // A nonzero low byte is the character code and is returned alone; otherwise the word keeps its
    // scan code in the high byte.
    return (word & 0xFF) ? uint16_t(word & 0xFF) : word;
}

int push_key(uint16_t key) {
    if (kbd.top >= kPendingKeys - 1) return 1;
    kbd.pending[size_t(++kbd.top)] = key;
    return 0;
}

uint16_t peek_key() { return kbd.top >= 0 ? kbd.pending[size_t(kbd.top)] : 0; }

void clear_keys() { kbd.top = -1; }

int push_keys(const uint16_t* keys) {
    if (!keys) return kbd.top;
    size_t count = 0;
    while (keys[count]) ++count;
    // Pushed back to front because the stack returns the last key first: for A, B the B goes in
    // first and A is read first.
    for (size_t i = count; i-- > 0;)
        if (push_key(keys[i])) break;
    return kbd.top;
}

int push_string(const char* text) {
    if (!text) return kbd.top;
    for (size_t i = std::strlen(text); i-- > 0;)
        if (push_key(uint8_t(text[i]))) break;
    return kbd.top;
}

void beep() { plat::console_bell(); }

// The word 0x3D00 gives 0x3D | 0x80 = 0xBD. A character code from 129 to 255 has no high byte and
// becomes 0x80.
int short_key(uint16_t key) { return key > 128 ? ((key >> 8) | 0x80) : key; }

int wait_key_in(const char* set, int upper) {
    for (;;) {
        uint16_t k = get_key();
        if (upper) k = uint16_t(plat::ascii_upper(int(k)));
        const int s = short_key(k);
        if (set && s != 0)
            for (const char* p = set; *p; ++p)
                if (uint8_t(*p) == s) return s;
        beep();
    }
}

void pause(double seconds) {
    if (seconds > 0 && std::isfinite(seconds)) {
        // Far beyond any pause a program asks for; keeps the conversion defined.
        const double ms = std::fmin(seconds * 1000.0, 86400000.0);
        plat::clock_wait_key(int64_t(std::llround(ms)));
    }
    while (plat::kbd_available()) get_key();
}
