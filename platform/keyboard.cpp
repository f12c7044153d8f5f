#include "platform/keyboard.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "platform/video.h"

namespace plat {

namespace {

InputOps g_input;
int g_ended_reads = 0;
// Enough for any prompt to see Esc a few times; a loop that ignores Esc ends.
constexpr int kEndedReadsBeforeExit = 200;

constexpr uint16_t kEsc = key::Esc;

// F11 and F12 with Shift, Ctrl and Alt sit after the other extended keys.
constexpr uint16_t fkey(int mod, int n) {
    if (n <= 10) {
        switch (mod) {
        case 1: return key::shift_fn(n);
        case 2: return key::ctrl_fn(n);
        case 3: return key::alt_fn(n);
        default: return key::fn(n);
        }
    }
    const int i = n - 11;  // 0 or 1
    switch (mod) {
    case 1: return uint16_t(0x8700 + i * 0x100);
    case 2: return uint16_t(0x8900 + i * 0x100);
    case 3: return uint16_t(0x8B00 + i * 0x100);
    default: return key::fn(n);
    }
}


struct Named { uint16_t code; std::string name; };

// Every named key; the first name of a code is the one key_name gives.
const std::vector<Named>& key_names() {
    static const std::vector<Named> names = [] {
        std::vector<Named> v = {
            {key::Enter, "Enter"},  {key::Esc, "Esc"},       {key::Backspace, "Backspace"},
            {key::Tab, "Tab"},      {' ', "Space"},          {key::ShiftTab, "Shift-Tab"},
            {key::Home, "Home"},    {key::End, "End"},       {key::PgUp, "PgUp"},
            {key::PgDn, "PgDn"},    {key::Ins, "Ins"},       {key::Del, "Del"},
            {key::Up, "Up"},        {key::Down, "Down"},     {key::Left, "Left"},
            {key::Right, "Right"},  {key::CtrlLeft, "Ctrl-Left"}, {key::CtrlRight, "Ctrl-Right"},
            {key::CtrlHome, "Ctrl-Home"}, {key::CtrlEnd, "Ctrl-End"},
            {key::CtrlPgUp, "Ctrl-PgUp"}, {key::CtrlPgDn, "Ctrl-PgDn"},
            {key::CtrlUp, "Ctrl-Up"}, {key::CtrlDown, "Ctrl-Down"},
            {key::CtrlIns, "Ctrl-Ins"}, {key::CtrlDel, "Ctrl-Del"},
            {key::AltEquals, "Alt-="}, {key::AltMinus, "Alt--"},
            {28, "Ctrl-\\"}, {29, "Ctrl-]"}, {30, "Ctrl-^"}, {31, "Ctrl-_"},
            {127, "Ctrl-Backspace"},
        };
        static const char* const mods[] = {"", "Shift-", "Ctrl-", "Alt-"};
        for (int m = 0; m < 4; ++m)
            for (int n = 1; n <= 12; ++n)
                v.push_back({fkey(m, n), std::string(mods[m]) + "F" + std::to_string(n)});
        for (char c = 'A'; c <= 'Z'; ++c) {
            v.push_back({key::alt(c), std::string("Alt-") + c});
            // ^H, ^I, ^M and ^[ are named Backspace, Tab, Enter and Esc.
            if (c != 'H' && c != 'I' && c != 'M') v.push_back({key::ctrl(c), std::string("Ctrl-") + c});
        }
        for (int d = 0; d <= 9; ++d) v.push_back({key::alt_digit(d), "Alt-" + std::to_string(d)});
        // Names that are read but never written.
        const Named aliases[] = {
            {key::Esc, "Escape"},   {key::Enter, "Return"},   {key::Backspace, "Ctrl-H"},
            {key::Tab, "Ctrl-I"},   {key::Enter, "Ctrl-M"},   {key::Esc, "Ctrl-["},
            {key::PgUp, "PageUp"},  {key::PgDn, "PageDown"},  {key::Ins, "Insert"},
            {key::Del, "Delete"},
        };
        v.insert(v.end(), std::begin(aliases), std::end(aliases));
        return v;
    }();
    return names;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Built-in sequences. Shift with a cursor key gives the plain key, as the PC
// keyboard does for the grey keys.
std::vector<std::pair<std::string, uint16_t>> builtin_sequences() {
    std::vector<std::pair<std::string, uint16_t>> v;
    const std::string csi = "\x1b[", ss3 = "\x1bO";
    auto add = [&](const std::string& s, uint16_t code) { v.emplace_back(s, code); };

    // Function keys. Number of each key in the "CSI n ~" form.
    static const int tilde[13] = {0, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int n = 1; n <= 12; ++n) add(csi + std::to_string(tilde[n]) + "~", key::fn(n));
    for (int n = 1; n <= 4; ++n) add(ss3 + char('O' + n), key::fn(n));  // SS3 P..S
    for (int n = 1; n <= 5; ++n) add(csi + "[" + char('@' + n), key::fn(n));  // linux console
    // xterm modifiers: 2 Shift, 3 Alt, 5 Ctrl.
    static const std::pair<int, int> mods[] = {{2, 1}, {5, 2}, {3, 3}};
    for (auto [param, mod] : mods) {
        const std::string m = std::to_string(param);
        for (int n = 1; n <= 4; ++n) {
            add(csi + "1;" + m + char('O' + n), fkey(mod, n));
            add(ss3 + m + char('O' + n), fkey(mod, n));  // older xterm
        }
        for (int n = 5; n <= 12; ++n) add(csi + std::to_string(tilde[n]) + ";" + m + "~", fkey(mod, n));
    }
    // Linux console and rxvt: Shift-F3..Shift-F10 are F13..F20 (Shift-F1 and
    // Shift-F2 send what F11 and F12 send). rxvt: Ctrl with '^', Shift with '$'.
    static const int shifted[8] = {25, 26, 28, 29, 31, 32, 33, 34};
    for (int i = 0; i < 8; ++i) add(csi + std::to_string(shifted[i]) + "~", key::shift_fn(i + 3));
    for (int n = 1; n <= 12; ++n) add(csi + std::to_string(tilde[n]) + "^", fkey(2, n));
    add(csi + "23$", fkey(1, 11));
    add(csi + "24$", fkey(1, 12));

    // Cursor keys: final letter, plain key, Ctrl key.
    struct Cur { char final_; uint16_t plain, ctrl; };
    static const Cur cursor[] = {
        {'A', key::Up, key::CtrlUp},       {'B', key::Down, key::CtrlDown},
        {'C', key::Right, key::CtrlRight}, {'D', key::Left, key::CtrlLeft},
        {'H', key::Home, key::CtrlHome},   {'F', key::End, key::CtrlEnd},
    };
    for (const Cur& c : cursor) {
        add(csi + c.final_, c.plain);
        add(ss3 + c.final_, c.plain);
        add(csi + "1;2" + c.final_, c.plain);
        add(csi + "1;5" + c.final_, c.ctrl);
        add(ss3 + "5" + c.final_, c.ctrl);
    }
    // rxvt: Ctrl-arrows as SS3 a..d, Shift-arrows as CSI a..d.
    static const char lower[4] = {'a', 'b', 'c', 'd'};
    for (int i = 0; i < 4; ++i) {
        add(ss3 + lower[i], cursor[i].ctrl);
        add(csi + lower[i], cursor[i].plain);
    }
    // Editing keys in the "CSI n ~" form (1/7 Home, 4/8 End).
    struct Edit { int n; uint16_t plain, ctrl; };
    static const Edit edit[] = {
        {1, key::Home, key::CtrlHome}, {7, key::Home, key::CtrlHome}, {4, key::End, key::CtrlEnd},
        {8, key::End, key::CtrlEnd},   {2, key::Ins, key::CtrlIns},   {3, key::Del, key::CtrlDel},
        {5, key::PgUp, key::CtrlPgUp}, {6, key::PgDn, key::CtrlPgDn},
    };
    for (const Edit& e : edit) {
        const std::string n = std::to_string(e.n);
        add(csi + n + "~", e.plain);
        add(csi + n + ";2~", e.plain);
        add(csi + n + "$", e.plain);
        add(csi + n + ";5~", e.ctrl);
        add(csi + n + "^", e.ctrl);
    }
    add(csi + "Z", key::ShiftTab);

    // The keypad in application mode.
    add(ss3 + "M", key::Enter);
    static const char pad_ops[][2] = {{'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
                                      {'n', '.'}, {'o', '/'}, {'X', '='}};
    for (auto& p : pad_ops) add(ss3 + p[0], uint8_t(p[1]));
    for (int d = 0; d <= 9; ++d) add(ss3 + char('p' + d), uint16_t('0' + d));
    return v;
}

// Bytes of an escape sequence's parameters and intermediates, and its final.
bool csi_middle(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool csi_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// A sequence that never ends is dropped at this length.
constexpr size_t kMaxSequence = 32;

}  // namespace

void input_install(const InputOps& ops) {
    g_input = ops;
    g_ended_reads = 0;
}

const InputOps& input_ops() { return g_input; }

uint16_t input_ended() {
    if (++g_ended_reads > kEndedReadsBeforeExit) {
        std::fputs("The keyboard input has ended.\n", stderr);
        dos_exit(1);
    }
    return kEsc;
}

bool kbd_available() { return g_input.available && g_input.available(); }

uint16_t kbd_read() {
    const bool ahead = g_input.ahead ? g_input.ahead() : kbd_available();
    if (!ahead) video_flush();
    if (!g_input.read) return input_ended();
    return g_input.read();
}

std::optional<uint16_t> key_from_name(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.size() == 1) return uint8_t(name[0]);
    for (const Named& n : key_names())
        if (ascii_iequal(n.name, name)) return n.code;
    if (name.size() > 2 && name.size() <= 6 && name[0] == '0' && ascii_lower(name[1]) == 'x') {
        unsigned v = 0;
        for (char c : name.substr(2)) {
            const int d = hex_digit(c);
            if (d < 0) return std::nullopt;
            v = v * 16 + unsigned(d);
        }
        return uint16_t(v);
    }
    return std::nullopt;
}

std::string key_name(uint16_t code) {
    for (const Named& n : key_names())
        if (n.code == code) return n.name;
    if (code > 0x20 && code < 0x7F) return std::string(1, char(code));
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) s += hex[(code >> shift) & 15];
    return s;
}

KeyDecoder::KeyDecoder() {
    for (auto& [seq, code] : builtin_sequences()) add(seq, code);
}

void KeyDecoder::add(std::string_view sequence, uint16_t code) {
    if (sequence.size() < 2 || sequence[0] != '\x1b' || sequence.size() > kMaxSequence) return;
    auto it = std::lower_bound(table_.begin(), table_.end(), sequence,
                               [](const Entry& e, std::string_view s) { return e.seq < s; });
    if (it != table_.end() && it->seq == sequence) return;
    table_.insert(it, Entry{std::string(sequence), code});
}

void KeyDecoder::feed(std::string_view bytes, std::vector<uint16_t>& out) {
    buf_.append(bytes);
    while (decode_one(false, out)) {
    }
}

void KeyDecoder::flush(std::vector<uint16_t>& out) {
    while (decode_one(true, out)) {
    }
    buf_.clear();
}

// Decodes the key at the front of buf_. False when buf_ is empty or has to
// wait for more bytes; `final_` means no more are coming.
bool KeyDecoder::decode_one(bool final_, std::vector<uint16_t>& out) {
    if (buf_.empty()) return false;
    const uint8_t b = uint8_t(buf_[0]);

    if (b == 0x1B) {
        // The longest known sequence at the front, unless the bytes so far
        // could still become a longer one.
        auto it = std::lower_bound(table_.begin(), table_.end(), buf_,
                                   [](const Entry& e, const std::string& s) { return e.seq < s; });
        if (it != table_.end() && it->seq == buf_) ++it;
        const bool could_grow = it != table_.end() && it->seq.compare(0, buf_.size(), buf_) == 0;
        if (could_grow && !final_) return false;
        for (size_t len = std::min(buf_.size(), kMaxSequence); len >= 2; --len) {
            auto e = std::lower_bound(table_.begin(), table_.end(), std::string_view(buf_).substr(0, len),
                                      [](const Entry& x, std::string_view s) { return x.seq < s; });
            if (e != table_.end() && e->seq.size() == len && buf_.compare(0, len, e->seq) == 0) {
                out.push_back(e->code);
                buf_.erase(0, len);
                return true;
            }
        }
        if (buf_.size() == 1) {
            if (!final_) return false;
            out.push_back(kEsc);
            buf_.erase(0, 1);
            return true;
        }
        const uint8_t second = uint8_t(buf_[1]);
        if (second == '[' || (second == 'O' && buf_.size() > 2)) {
            // An escape sequence nobody listed: drop all of it. "ESC [ [ x" is
            // the Linux console's form of a function key.
            size_t i = 2;
            if (second == '[' && i < buf_.size() && buf_[i] == '[') {
                if (i + 1 < buf_.size()) {
                    buf_.erase(0, i + 2);
                    return true;
                }
            } else {
                while (i < buf_.size() && csi_middle(uint8_t(buf_[i]))) ++i;
                if (i < buf_.size()) {
                    // A final byte ends it; anything else is a new key.
                    buf_.erase(0, csi_final(uint8_t(buf_[i])) ? i + 1 : i);
                    return true;
                }
            }
            if (!final_ && buf_.size() < kMaxSequence) return false;
            buf_.clear();
            return true;
        }
        // ESC + byte: the Alt key, or Esc followed by a key of its own.
        if (ascii_is_letter(second)) {
            out.push_back(key::alt(char(second)));
        } else if (ascii_is_digit(second)) {
            out.push_back(key::alt_digit(second - '0'));
        } else if (second == '=') {
            out.push_back(key::AltEquals);
        } else if (second == '-') {
            out.push_back(key::AltMinus);
        } else {
            out.push_back(kEsc);
            buf_.erase(0, 1);
            return true;
        }
        buf_.erase(0, 2);
        return true;
    }

    if (b < 0x80) {
        buf_.erase(0, 1);
        if (b == 0x7F) out.push_back(key::Backspace);
        else if (b != 0) out.push_back(b);  // CR is Enter, LF is Ctrl-J, others themselves
        return true;
    }

    // UTF-8 text; characters without a PC glyph are dropped, and so are
    // glyphs of control codes, which would read as Ctrl- keys.
    size_t len = 0;
    char32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; }
    if (len == 0) {
        buf_.erase(0, 1);
        return true;
    }
    for (size_t i = 1; i < len; ++i) {
        if (i >= buf_.size()) {
            if (!final_) return false;
            buf_.clear();
            return true;
        }
        const uint8_t c = uint8_t(buf_[i]);
        if ((c & 0xC0) != 0x80) {
            buf_.erase(0, i);
            return true;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    buf_.erase(0, len);
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return true;
    const int code = unicode_to_cp437(cp);
    if (code >= 0x20 && code != 0x7F) out.push_back(uint16_t(code));
    return true;
}

}  // namespace plat
