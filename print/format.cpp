/*
 * Turns a field's value into the text that is printed. formatit() picks the treatment by format
 * code; where the text has to change it copies the value into the shared pmap.print_buf and lets
 * the helpers work on it there, otherwise it hands back the value itself. A result in the buffer
 * lasts only until the next call that builds one, so a caller that needs it longer must copy it.
 * The number helpers rely on parse_number(), which reports through the shared num state, so num
 * has to be read before the next parse.
 */
#include "print/format.h"

#include <cstdio>
#include <cstring>

#include "form/form.h"
#include "platform/ascii.h"
#include "platform/launch_block.h"
#include "print/page_map.h"
#include "print/printer_tables.h"
#include "screen/number.h"

namespace {

constexpr int kMaxText = int(kPrintBufSize) - 1;
constexpr int kHelperWidth = 103;   // what add_dollar and add_percent are given
constexpr int kMaxCentreWidth = 100;

const char* skip_blanks(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

void strip_trailing(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
}

void strip_leading(char* s) {
    // Source and target overlap, hence memmove; the extra byte carries the terminator along.
    const char* p = skip_blanks(s);
    if (p != s) std::memmove(s, p, std::strlen(p) + 1);
}

// Copies the value into the buffer; false (nothing copied) when it does not
// fit, so that a long value is printed as it is rather than cut.
bool load(PrintText& buf, const char* value) {
    const size_t n = std::strlen(value);
    // 127 characters still fit, since the terminator takes the last of the 128 bytes.
    if (n > size_t(kMaxText)) return false;
    std::memcpy(buf, value, n + 1);
    return true;
}

// The decimals a zero shows with: rounding formats (9-15) show none.
int shown_decimals(int decimals) { return decimals >= 0 && decimals <= 8 ? decimals : 0; }

// Only the class text "0" depends on the decimals: with 2 decimals it becomes "0.00", with 12 it
// stays "0". Other class texts are copied as they are, cut to the size of out.
void zero_text(int cls, int decimals, int print, char* out, size_t size) {
    if (!out || size == 0) return;
    char z[9];
    get_zero_text(cls, print, z);
    if (std::strcmp(z, "0") == 0)
        std::snprintf(out, size, "%.*f", shown_decimals(decimals), 0.0);
    else
        std::snprintf(out, size, "%s", z);
}

// Codes 12 and 19: unless the value is the print zero text, group its digits.
const char* grouped(const char* value, const form_field& f, int width, bool right) {
    char pz[32];
    // The high nibble of ftype is the zero-text class, that of fmt the number of decimals.
    print_zero_text(f.ftype >> 4, f.fmt >> 4, pz, sizeof pz);
    // A print zero text goes back as it came, neither grouped nor justified, so whatever placing
    // code 13 gave it before is kept.
    if (plat::ascii_iequal(skip_blanks(value), skip_blanks(pz))) return value;
    PrintText& buf = pmap.print_buf;
    if (!load(buf, value)) return value;
    group_thousands(buf, width, f.fmt, f.ftype);
    if (right)
        right_justify(buf, width);
    else
        strip_leading(buf);
    return buf;
}

}  // namespace

void stored_zero_text(int cls, int decimals, char* out, size_t size) {
    zero_text(cls, decimals, 0, out, size);
}

void print_zero_text(int cls, int decimals, char* out, size_t size) {
    zero_text(cls, decimals, 1, out, size);
}

bool is_zero_text(const char* value, int cls, int decimals) {
    char z[32];
    stored_zero_text(cls, decimals, z, sizeof z);
    // A null value counts as empty, and an empty value matches a class whose stored text is blank.
    return plat::ascii_iequal(skip_blanks(value ? value : ""), skip_blanks(z));
}

// The field of the entry supplies width, zero-text class and decimals. Code 0 and empty values are
// answered before the entry is looked up; after that, an entry without a field gives "".
const char* formatit(const char* value, int code, int page, int entry) {
    if (!value) value = "";
    if (code == kFormatNone) return value;
    // Code 13 must still see an empty value, because empty can be the stored zero text of a class
    // and then has a print text of its own.
    if (*value == 0 && code != 13) return value;

    const FFIELD* e = page_entry(page, entry);
    const form_field* f = e ? ffield_field(*e) : nullptr;
    if (!f) return "";
    int width = ffield_width(*e);
    // The helpers write up to width characters plus a terminator, so the width may not exceed 127.
    if (width > kMaxText) width = kMaxText;
    PrintText& buf = pmap.print_buf;

    switch (code) {
    case 10:
        if (!load(buf, value)) return value;
        centre(buf, width);
        return buf;
    case 11:
        // Only a lone capital X is a check mark; it becomes the current printer's own check
        // character.
        if (std::strcmp(value, "X") != 0) return value;
        buf[0] = char(printers.current.check_char & 0xFF);
        buf[1] = 0;
        return buf;
    case 12:
        return grouped(value, *f, width, true);
    case 13: {
        const int cls = f->ftype >> 4, decimals = f->fmt >> 4;
        if (!is_zero_text(value, cls, decimals)) return value;
        char pz[32];
        print_zero_text(cls, decimals, pz, sizeof pz);
        // The result of load() can be ignored: pz holds at most 31 characters and so fits.
        load(buf, skip_blanks(pz));
        right_justify(buf, width);
        return buf;
    }
    case 14:
        if (!load(buf, value)) return value;
        add_percent(buf, kHelperWidth);
        return buf;
    case 15:
        if (!load(buf, value)) return value;
        add_dollar(buf, kHelperWidth);
        return buf;
    case 16:
        // Nothing is copied here: the result points into the caller's value.
        return skip_blanks(value);
    case 17:
        if (!load(buf, value)) return value;
        // right_justify() moves the text with its trailing blanks, so they are removed first to
        // bring the last visible character into the last column.
        strip_trailing(buf);
        right_justify(buf, width);
        return buf;
    case 18: {
        // The single letter a, in either case, stands for the word; without launch data it is
        // "Area".
        if (plat::ascii_iequal(value, "a")) {
            const uint8_t* data = launch_data();
            load(buf, data && data[plat::lb::kUpperCaseText] ? "AREA" : "Area");
        } else if (!load(buf, value)) {
            return value;
        }
        centre(buf, width);
        return buf;
    }
    case 19:
        return grouped(value, *f, width, false);
    default:
        return "";
    }
}

namespace {

void clear_number_style() {
    num.num_extra = false;
    num.num_signed = false;
    num.num_k = false;
}

// Steps 3-5 of grouping: commas into the integer part of a number text.
void group_digits(PrintText& text, int width) {
    if (int(std::strlen(text)) > width || width < 1 || width > kMaxText) return;

    char work[kPrintBufSize];
    std::memcpy(work, text, sizeof work);
    strip_trailing(work);
    strip_leading(work);
    const char* p = work;
    char sign = 0;
    if (*p == '-' || *p == '+') sign = *p++;
    size_t digits = 0;
    while (plat::ascii_is_digit(p[digits])) ++digits;
    const char* tail = p + digits;   // the decimal point on, or a K

    // At most 127 characters plus one comma for every three digits, which twice the buffer size
    // holds.
    char out[2 * kPrintBufSize];
    size_t n = 0;
    if (sign) out[n++] = sign;
    for (size_t i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0) out[n++] = ',';
        out[n++] = p[i];
    }
    const size_t tail_len = std::strlen(tail);
    std::memcpy(out + n, tail, tail_len + 1);
    n += tail_len;
    if (int(n) > width) return;
    std::memcpy(text, out, n + 1);
}

}  // namespace

void group_thousands(PrintText& text, int width, uint8_t fmt, uint8_t ftype) {
    text[kMaxText] = 0;
    const double value = parse_number(text, int(std::strlen(text)));
    if (!num.num_valid) {
        clear_number_style();
        return;
    }
    // num_k is cleared before format_number() writes the value, and the new text is parsed again.
    // It is taken only if it is valid, has no K and fits the width; otherwise the text is grouped
    // as it was written.
    if (num.num_k && width >= 1 && width <= kMaxText) {
        // Written in thousands: the number in full, when it fits.
        num.num_k = false;
        PrintText full;
        format_number(value, full, width, fmt, ftype);
        parse_number(full, int(std::strlen(full)));
        if (num.num_valid && !num.num_k && int(std::strlen(skip_blanks(full))) <= width) {
            clear_number_style();
            group_digits(full, width);
            std::memcpy(text, full, sizeof full);
            return;
        }
    }
    clear_number_style();
    group_digits(text, width);
}

void add_dollar(PrintText& text, int width) {
    text[kMaxText] = 0;
    // The parse only tests whether the text is a number; its value is not used.
    parse_number(text, int(std::strlen(text)));
    if (!num.num_valid) return;
    if (width > kMaxText) width = kMaxText;
    const int len = int(std::strlen(text));
    // Without this test a blank text would get a dollar sign with no number.
    if (*skip_blanks(text) == 0) return;
    // "12.50" is first moved to " 12.50" and becomes "$12.50"; "   5" already has a blank to use
    // and becomes "  $5", no longer than before.
    if (text[0] != ' ') {
        if (len >= width) return;
        std::memmove(text + 1, text, size_t(len) + 1);
        text[0] = ' ';
    } else if (len > width) {
        return;
    }
    char* first = const_cast<char*>(skip_blanks(text));
    first[-1] = '$';
}

void add_percent(PrintText& text, int width) {
    text[kMaxText] = 0;
    parse_number(text, int(std::strlen(text)));
    if (!num.num_valid) return;
    if (width > kMaxText) width = kMaxText;
    size_t len = std::strlen(text);
    // This also keeps an empty text from reading text[len - 1] in front of the buffer.
    if (*skip_blanks(text) == 0) return;
    if (text[len - 1] != ' ') {
        // A leading blank is given up first, so the length stays the same: " 12" becomes "12 " and
        // then "12%". Only without one does the text grow.
        if (text[0] == ' ' && int(len) <= width) {
            std::memmove(text, text + 1, len);
            text[len - 1] = ' ';
        } else if (int(len) < width) {
            text[len++] = ' ';
            text[len] = 0;
        } else {
            return;
        }
    }
    // Goes back to the end of the number, so "12   " becomes "12%  " and the sign touches the last
    // digit.
    size_t i = len;
    while (i > 0 && text[i - 1] == ' ') --i;
    text[i] = '%';
}

void right_justify(PrintText& text, int width) {
    text[kMaxText] = 0;
    if (width > kMaxText) width = kMaxText;
    const size_t len = std::strlen(text);
    // A text that already fills the width or exceeds it is left alone, not cut.
    if (len == 0 || int(len) >= width) return;
    const size_t shift = size_t(width) - len;
    std::memmove(text + shift, text, len + 1);
    std::memset(text, ' ', shift);
}

void centre(PrintText& text, int width) {
    text[kMaxText] = 0;
    if (width > kMaxCentreWidth) return;
    char work[kPrintBufSize];
    std::memcpy(work, text, sizeof work);
    strip_trailing(work);
    strip_leading(work);
    const int len = int(std::strlen(work));
    if (len == 0 || len > kMaxCentreWidth || len > width) return;
    // An odd blank falls on the right: "abc" in width 10 gets 3 blanks in front. No blanks are
    // added after the text.
    const int pad = (width - len) / 2;
    std::memset(text, ' ', size_t(pad));
    std::memcpy(text + pad, work, size_t(len) + 1);
}
