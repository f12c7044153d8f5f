// Key input: every key of both programs comes through get_key, which first
// takes the keys pushed onto the pending stack (last pushed, first read) and
// then the keyboard. Key codes are the character code, or scan code x 256
// for keys without one (platform/keys.h).
#pragma once
#include <array>
#include <cstdint>

constexpr int kPendingKeys = 51;

// The pending-key stack.
struct KeyboardState {
    std::array<uint16_t, kPendingKeys> pending{};
    int top = -1;  // index of the next key to read, -1 empty
};
extern KeyboardState kbd;

uint16_t get_key();
// 0 pushed; 1 refused because the stack already holds kPendingKeys keys.
int push_key(uint16_t key);
// The key get_key would take from the stack next, or 0 when it is empty.
uint16_t peek_key();
void clear_keys();
// Pushes a 0-ended list so that get_key returns it in list order; when the
// stack fills up, the list's first keys are the ones left out. Returns the
// stack's top index afterwards (-1 empty).
int push_keys(const uint16_t* keys);
// "Types" the text: get_key returns its characters in order. Returns the
// top index afterwards.
int push_string(const char* text);

// The console bell.
void beep();
// The short form of a key: codes above 128 become (code / 256) | 0x80, the
// scan code with bit 7 set (F3 0xBD); others stay.
int short_key(uint16_t key);
// Waits for a key whose short form is in `set` (a-z taken as A-Z when
// `upper` is nonzero) and returns that short form; every other key beeps.
int wait_key_in(const char* set, int upper);
// Waits the seconds or until a key is available, then discards the keys
// that are available.
void pause(double seconds);
