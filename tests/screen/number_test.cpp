// Number texts: how a text is read and how a value is written back into its
// field, with the zero text of the launch block.
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/screen/screen_fixture.h"

using namespace screen_test;

namespace {

class Numbers : public ScreenTest {};

struct Flags {
    bool valid, extra, sign, k;
};

TEST_F(Numbers, ParseReadsTheWayTheNumberWasWritten) {
    struct Case {
        const char* text;
        int length;
        double value;
        Flags flags;
    };
    const Case cases[] = {
        {"12.5K", 5, 12500, {true, false, false, true}},
        {"1,234", 5, 1, {false, true, false, false}},    // a comma is no part of a number
        {"$12", 3, 12, {false, false, false, false}},
        {"-.5", 3, -0.5, {true, false, true, false}},
        {".5", 2, 0.5, {true, false, false, false}},
        {"12-", 3, 12, {false, true, false, false}},
        {"  +42  ", 7, 42, {true, false, true, false}},
        {"12 x", 2, 12, {false, false, false, false}},   // junk past the length: not extra
        {"12 9", 4, 12, {false, true, false, false}},
        {"3k", 2, 3000, {true, false, false, true}},
        {"", 0, 0, {true, false, false, false}},
        {"   ", 3, 0, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        const double v = parse_number(c.text, c.length);
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        EXPECT_EQ(num.num_valid, c.flags.valid) << c.text;
        EXPECT_EQ(num.num_extra, c.flags.extra) << c.text;
        EXPECT_EQ(num.num_signed, c.flags.sign) << c.text;
        EXPECT_EQ(num.num_k, c.flags.k) << c.text;
    }
}

TEST_F(Numbers, FormatFitsTheFieldThroughItsFallbacks) {
    struct Case {
        double value;
        int width;
        int decimals;          // the high nibble of the format byte
        const char* zero;      // zero text of class 0
        bool sign, k, extra;   // style set before formatting
        const char* want;
        bool overflow;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1234.567, 10, 2, "0", false, false, false, "   1234.57", false},
        {1234.567, 10, 2, "0", true, false, false, "  +1234.57", false},
        {1234.56, 5, 2, "0", false, false, false, " 1235", false},      // 2, then 1, then 0 decimals
        {123456, 4, 0, "0", false, false, false, "123K", false},        // thousands
        {123456, 8, 10, "0", false, false, false, "  123500", false},   // rounded to hundreds
        {-123456, 8, 11, "0", false, false, false, " -123000", false},
        {123456, 6, 11, "0", false, true, false, "  123K", false},      // K keeps thousands
        {0, 6, 2, "0", false, false, false, "  0.00", false},
        {0, 6, 2, "N/A", false, false, false, "   N/A", false},
        {0, 6, 2, " \t", false, false, false, "", false},
        {0, 6, 10, "0", false, false, false, "     0", false},
        {999, 3, 0, "0", true, false, false, "999", false},             // the sign is dropped
        {-999, 3, 0, "0", true, false, false, "***", true},
        {12345, 2, 0, "0", false, false, false, "**", true},            // 12K does not fit either
        {12600, 6, 0, "0", false, true, false, "   13K", false},
        {12000, 6, 0, "0", true, true, false, "  +12K", false},
        {5, 6, 0, "0", false, false, true, "5", false},                 // extra text: no padding
        {1e300, 10, 2, "0", false, false, false, "**********", true},
        {inf, 4, 0, "0", false, false, false, "****", true},
        {std::nan(""), 4, 0, "0", false, false, false, "****", true},
    };
    for (const Case& c : cases) {
        set_field(plat::lb::kZeroText, c.zero);
        num.num_signed = c.sign;
        num.num_k = c.k;
        num.num_extra = c.extra;
        char out[kMaxNumberWidth + 1];
        std::memset(out, 'Q', sizeof out);
        format_number(c.value, out, c.width, uint8_t(c.decimals << 4), 0x05);
        EXPECT_STREQ(out, c.want) << c.value << " width " << c.width << " D " << c.decimals;
        EXPECT_EQ(num.num_overflow, c.overflow) << c.value << " width " << c.width;
        // Each formatting uses up the style it was given.
        EXPECT_FALSE(num.num_signed || num.num_k || num.num_extra) << c.value;
    }
}

TEST_F(Numbers, TheZeroTextComesFromTheFieldsClass) {
    set_field(plat::lb::kZeroText, "0");
    set_field(plat::lb::kZeroText + 8, "PRINT");
    set_field(plat::lb::kZeroText + 16 * 3, "none");
    char out[16];
    format_number(0.0, out, 6, 0x20, 0x35);   // class 3
    EXPECT_STREQ(out, "  none");
    format_number(-0.0, out, 6, 0x20, 0x05);
    EXPECT_STREQ(out, "  0.00");
    char z[9];
    get_zero_text(0, 1, z);
    EXPECT_STREQ(z, "PRINT");
    // Eight characters fill the entry without a NUL.
    std::memcpy(data() + plat::lb::kZeroText, "ABCDEFGH", 8);
    get_zero_text(0, 0, z);
    EXPECT_STREQ(z, "ABCDEFGH");
}

TEST_F(Numbers, TextsRoundTripInTheirOwnStyle) {
    const char* texts[] = {"+12K", "-3.25", "1500", "7K", "+0.50"};
    for (const char* t : texts) {
        const double v = parse_number(t, int(std::strlen(t)));
        char out[16];
        format_number(v, out, int(std::strlen(t)), std::strchr(t, '.') ? 0x20 : 0x00, 0);
        EXPECT_STREQ(out, t);
    }
}

}  // namespace
