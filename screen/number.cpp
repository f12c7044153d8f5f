/*
 * Converts between field text and doubles. parse_number leaves the style it saw in the shared
 * flags of num and format_number reads them, so a parse directly followed by a format keeps the
 * sign and the K. A value too wide for its field is retried by recursion, with fewer decimals and
 * then in thousands, before the field is filled with asterisks. The flags are cleared only after
 * the retries, which still need them.
 */
#include "screen/number.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/launch_block.h"

NumberState num;

namespace {

// strchr also finds the terminating NUL, so c is tested first to keep the end of a text from
// counting as a member.
bool in_set(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr char kDigitSign[] = "1234567890+-";
constexpr char kFiller[] = " .Kk";
constexpr size_t kZeroTextSize = 8;

// Big enough for any double in %f with the widest field and 15 decimals.
constexpr size_t kTextSize = 640;

void clear_style() {
    num.num_extra = false;
    num.num_k = false;
    num.num_signed = false;
}

void fill(char* out, int width) {
    std::memset(out, '*', size_t(width));
    out[width] = 0;
}

}  // namespace

void get_zero_text(int cls, int print, char* out) {
    const uint8_t* data = launch_data();
    if (!data) {
        std::memcpy(out, "0", 2);
        return;
    }
    // Each class takes 16 bytes, the screen text in the first eight and the print text in the next
    // eight.
    const char* p = reinterpret_cast<const char*>(data + plat::lb::kZeroText + 16 * size_t(cls & 0x0F) +
                                                  (print ? kZeroTextSize : 0));
    // A text may fill all eight bytes without a NUL, hence the bounded length and the NUL added
    // below.
    const size_t n = strnlen(p, kZeroTextSize);
    std::memcpy(out, p, n);
    out[n] = 0;
}

double parse_number(const char* text, int length) {
    num.num_signed = false;
    num.num_k = false;
    num.num_extra = false;
    num.num_valid = true;
    if (!text) return 0.0;

    // The alphabet check runs over the whole text, while the check for trailing text further down
    // stops at length.
    for (const char* q = text; num.num_valid && *q; ++q)
        if (!in_set(*q, kDigitSign) && !in_set(*q, kFiller)) num.num_valid = false;

    const char* p = text;
    while (*p && !in_set(*p, kDigitSign)) ++p;
    // Steps back onto a point right before the first digit, so ".5" gives 0.5 and not 5.
    if (p > text && p[-1] == '.') --p;

    double sign = 1.0;
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? -1.0 : 1.0;
        num.num_signed = true;
        ++p;
    }
    double mantissa = 0.0, divisor = 1.0;
    while (is_digit(*p)) mantissa = mantissa * 10.0 + (*p++ - '0');
    if (*p == '.') ++p;
    while (is_digit(*p)) {
        // Decimals go on growing the mantissa while divisor counts their places: "12.5" ends as
        // 125 / 10.
        mantissa = mantissa * 10.0 + (*p++ - '0');
        divisor *= 10.0;
    }
    if (*p == 'K' || *p == 'k') {
        ++p;
        num.num_k = true;
        // The K scales through the sign factor: "-2K" gives -1000 * 2.
        sign *= 1000.0;
    }
    long pos = long(p - text);
    while (pos < length && text[pos] == ' ') ++pos;
    // "12 5" with length 4 stops here at the 5: the result is 12, marked extra and not valid.
    if (pos < length && text[pos] != 0) {
        num.num_extra = true;
        num.num_valid = false;
    }
    return sign * mantissa / divisor;
}

void format_number(double value, char* out, int width, uint8_t fmt, uint8_t ftype) {
    if (!out) return;
    if (width < 0) width = 0;
    if (width > kMaxNumberWidth) width = kMaxNumberWidth;
    // No field can show an infinity or a NaN (a division by zero upstream).
    if (!std::isfinite(value)) {
        num.num_overflow = true;
        fill(out, width);
        clear_style();
        return;
    }

    int D = fmt >> 4;
    const int Z = ftype >> 4;
    int d = D;
    const int w = num.num_extra ? 0 : width;

    if (D > 8) {
        // The K form already drops three digits, so rounding to thousands (11) becomes 8, which
        // divides nothing below.
        if (num.num_k) D = D >= 11 ? D - 3 : 0;
        for (int i = 8; i < D; ++i) value /= 10.0;
        d = 0;
    }

    char text[kTextSize];
    if (value == 0.0) {
        char zero[kZeroTextSize + 1];
        get_zero_text(Z, 0, zero);
        // Only the plain "0" is shown with decimals. Another zero text is right-aligned as it
        // stands, and a blank one leaves the field empty.
        if (std::strcmp(zero, "0") == 0) {
            std::snprintf(text, sizeof text, "%*.*f", w, d, 0.0);
        } else {
            const char* z = zero;
            while (*z == ' ' || *z == '\t' || *z == '\n') ++z;
            if (*z)
                std::snprintf(text, sizeof text, "%*s", w, z);
            else
                text[0] = 0;
        }
    } else {
        // The K takes one column itself, so the digits get w - 1.
        if (num.num_k && !num.num_signed)
            std::snprintf(text, sizeof text, "%*.0fK", w - 1, value / 1000.0);
        else if (num.num_signed && !num.num_k)
            std::snprintf(text, sizeof text, "%+*.*f", w, d, value);
        else if (num.num_signed && num.num_k)
            std::snprintf(text, sizeof text, "%+*.0fK", w - 1, value / 1000.0);
        else
            std::snprintf(text, sizeof text, "%*.*f", w, d, value);

        if (D > 8) {
            // Rounded to the power of ten: the parse keeps the sign and K of
            // the text for the second formatting.
            double rounded = parse_number(text, width);
            // With D = 10, 1234 was divided to 12.34 and printed as 12; this brings it back to
            // 1200. The call below passes format 0 so that it is not scaled again.
            for (int i = 8; i < D; ++i) rounded *= 10.0;
            format_number(rounded, out, width, 0, ftype);
            clear_style();
            return;
        }
    }

    const size_t len = std::strlen(text);
    if (len <= size_t(width)) {
        num.num_overflow = false;
        std::memcpy(out, text, len + 1);
    } else {
        // Provisional: a retry that fits sets it back to false.
        num.num_overflow = true;
        if (D >= 1 && D <= 8) {
            // Drops one decimal per call: 123.456 with two decimals in 5 columns is too long as
            // 123.46 and fits as 123.5.
            format_number(value, out, width, uint8_t((D - 1) * 16), ftype);
        } else if ((D == 0 || D > 8) && !num.num_k && (value > 999 || value < -999)) {
            // Thousands come after the decimals are used up: 12345 in 4 columns becomes " 12K".
            num.num_k = true;
            format_number(value, out, width, fmt, ftype);
        } else if (num.num_signed && len == size_t(width) + 1 && text[0] == '+') {
            // Giving up the plus sign makes it fit: "+123" in 3 columns is stored as "123". The
            // len bytes copied include the NUL.
            std::memcpy(out, text + 1, len);
            num.num_overflow = false;
        } else {
            fill(out, width);
        }
    }
    clear_style();
}
