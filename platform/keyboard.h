// The BIOS keyboard: "key available" and "read key". Input comes from the
// active input backend: the terminal (escape sequences decoded into key
// codes) or the headless key script.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct InputOps {
    bool (*available)() = nullptr;
    // Blocks until a key arrives. The display is flushed before waiting.
    uint16_t (*read)() = nullptr;
    // Asked by kbd_read before it waits, to leave the display unflushed
    // while keys are typed ahead: whether a key is waiting, where the backend
    // can tell without asking the system again. nullptr: available.
    bool (*ahead)() = nullptr;
};
void input_install(const InputOps& ops);
const InputOps& input_ops();
// What a backend's read returns once its input has ended (the terminal closed):
// Esc, so that prompts can be left; after many in a row the program ends
// rather than spin.
uint16_t input_ended();

// BIOS key available / read key. Without an input backend there are no keys:
// kbd_read gives input_ended().
bool kbd_available();
uint16_t kbd_read();

// Readable names of key codes, shared by the key script, logs and tests:
// "Enter", "Esc", "F3", "Shift-F1", "Ctrl-F10", "Alt-F2", "Alt-P", "Alt-7",
// "Alt-=", "Ctrl-C", "Ctrl-Left", "Shift-Tab", "Home", "PgDn", "Ins", "Del",
// "Backspace", "Tab", "Space", a printable character as itself, or "0x3B00".
// Names compare without case.
std::optional<uint16_t> key_from_name(std::string_view name);
std::string key_name(uint16_t code);

// Decodes a terminal's byte stream into key codes. Knows the sequences of
// xterm, screen/tmux, rxvt and the Linux console; sequences read from terminfo
// are added with add(). A lone ESC (or ESC + byte for Alt-) is resolved by the
// caller's timeout through flush(). Unknown escape sequences are swallowed.
class KeyDecoder {
public:
    KeyDecoder();  // with the built-in table
    // Only sequences that start with ESC are taken (plain bytes keep their
    // meaning), and a sequence already known keeps its code: the built-in
    // table knows better where terminals and their terminfo entries disagree.
    void add(std::string_view sequence, uint16_t code);
    // Appends the keys completed by `bytes` to `out`.
    void feed(std::string_view bytes, std::vector<uint16_t>& out);
    // True while the bytes seen so far could still grow into a sequence.
    bool pending() const { return !buf_.empty(); }
    // The timeout ran out: resolve what is pending (ESC alone, Alt-x, ...).
    void flush(std::vector<uint16_t>& out);

private:
    struct Entry { std::string seq; uint16_t code; };
    std::vector<Entry> table_;  // sorted by seq
    std::string buf_;
    bool decode_one(bool final_, std::vector<uint16_t>& out);
};

}  // namespace plat
