// ASCII character classes and case, independent of the C locale: names,
// keys and settings compare the way DOS compared them, and bytes of 128 and
// above (code page 437 letters) are never changed.
#pragma once
#include <string>
#include <string_view>

namespace plat {

constexpr bool ascii_is_upper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool ascii_is_lower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool ascii_is_letter(int c) { return ascii_is_upper(c) || ascii_is_lower(c); }
constexpr bool ascii_is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool ascii_is_alnum(int c) { return ascii_is_letter(c) || ascii_is_digit(c); }

constexpr int ascii_upper(int c) { return ascii_is_lower(c) ? c - 'a' + 'A' : c; }
constexpr int ascii_lower(int c) { return ascii_is_upper(c) ? c - 'A' + 'a' : c; }
constexpr char ascii_upper(char c) { return ascii_is_lower(c) ? char(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return ascii_is_upper(c) ? char(c - 'A' + 'a') : c; }

inline std::string ascii_upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = ascii_upper(c);
    return r;
}
inline std::string ascii_lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = ascii_lower(c);
    return r;
}
// In place, for NUL-terminated buffers; null is left alone.
inline char* ascii_upper_in_place(char* s) {
    for (char* p = s; p && *p; ++p) *p = ascii_upper(*p);
    return s;
}
inline char* ascii_lower_in_place(char* s) {
    for (char* p = s; p && *p; ++p) *p = ascii_lower(*p);
    return s;
}

constexpr bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}
constexpr bool ascii_istarts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && ascii_iequal(s.substr(0, prefix.size()), prefix);
}
// <0, 0, >0 as strcmp of the upper-cased texts (bytes compared unsigned).
constexpr int ascii_icompare(std::string_view a, std::string_view b) {
    for (size_t i = 0;; ++i) {
        const int x = i < a.size() ? ascii_upper(int(static_cast<unsigned char>(a[i]))) : 0;
        const int y = i < b.size() ? ascii_upper(int(static_cast<unsigned char>(b[i]))) : 0;
        if (x != y || x == 0) return x - y;
    }
}

}  // namespace plat
