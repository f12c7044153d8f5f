// Field values formatted for print: every format code, the zero texts, and
// the helpers that group, justify and mark numbers.
#include <string>

#include "tests/print/print_fixture.h"

using namespace print_test;

namespace {

// Entries of printed page 1 used below: their field, type and width.
constexpr int kSalesPrice = 17;   // B-1-11, NUMBER, 13 columns
constexpr int kMonths = 27;       // B-1-21, NUMBER, 4 columns
constexpr int kListed = 10;       // B-1-4, TEXT, 22 columns
constexpr int kDampness = 33;     // C-1-4, TEXT, 13 columns

class Format : public PrintTest {
protected:
    // The field record of an entry, restored after the test.
    form_field* field(int entry) {
        form_field* f = ffield_field(page_table(1)[entry]);
        saved_.push_back({f, *f});
        return f;
    }
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) *it->first = it->second;
        PrintTest::TearDown();
    }

private:
    std::vector<std::pair<form_field*, form_field>> saved_;
};

TEST_F(Format, EveryCode) {
    struct Case {
        const char* value;
        int code;
        int entry;
        const char* want;
    };
    const Case cases[] = {
        {"X", 0, kDampness, "X"},                           // no code: as stored
        {"  ABC ", 10, kDampness, "     ABC"},              // (13 - 3) / 2 blanks
        {"ABCDEFGHIJKLMN", 10, kDampness, "ABCDEFGHIJKLMN"},// wider than the field
        {"X", 11, kDampness, "\xFB"},                       // the printer's check character
        {"x", 11, kDampness, "x"},
        {"XX", 11, kDampness, "XX"},
        {"1234567", 12, kSalesPrice, "    1,234,567"},
        {"-1234", 12, kSalesPrice, "       -1,234"},
        {"150K", 12, kSalesPrice, "      150,000"},        // written out in full
        {"0", 12, kSalesPrice, "0"},                        // the print zero text stays
        {"abc", 12, kSalesPrice, "          abc"},          // no number: only justified
        {"1,234", 12, kSalesPrice, "        1,234"},        // grouped already
        {"0", 13, kSalesPrice, "            0"},            // stored zero -> print zero
        {"  0", 13, kMonths, "   0"},
        {"5", 13, kSalesPrice, "5"},
        {"", 13, kSalesPrice, ""},                          // empty is not the zero text "0"
        {"12", 14, kSalesPrice, "12%"},
        {"12 ", 14, kSalesPrice, "12%"},
        {" 12", 14, kSalesPrice, "12%"},
        {"12  ", 14, kSalesPrice, "12% "},
        {"ab", 14, kSalesPrice, "ab"},
        {"  12", 15, kSalesPrice, " $12"},
        {"12", 15, kSalesPrice, "$12"},
        {"-5", 15, kSalesPrice, "$-5"},
        {"$12", 15, kSalesPrice, "$12"},                    // not a number any more
        {"   ab ", 16, kDampness, "ab "},
        {"ab   ", 17, kDampness, "           ab"},
        {"a", 18, kDampness, "    Area"},
        {"A", 18, kDampness, "    Area"},
        {"Bob", 18, kDampness, "     Bob"},
        {"125000", 19, kListed, "125,000"},
        {"  125000", 19, kListed, "125,000"},
        {"0", 19, kListed, "0"},
        {"Call agent", 19, kListed, "Call agent"},
        {"12", 7, kDampness, ""},                           // not a format code
        {"12", 20, kDampness, ""},
        {"12", 1, kDampness, ""},
        {"", 10, kDampness, ""},                            // empty stays empty
        {"", 15, kDampness, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(formatit(c.value, c.code, 1, c.entry)), c.want)
            << '"' << c.value << "\" code " << c.code;
}

TEST_F(Format, EntriesOutsideATablePrintNothing) {
    // The end marker, past it, before the first entry, and a page without a table.
    for (auto [page, entry] : {std::pair{1, 50}, std::pair{1, 99}, std::pair{1, -1}, std::pair{2, 0}})
        EXPECT_STREQ(formatit("12", 10, page, entry), "") << page << " " << entry;
    // A continuation entry has no field of its own.
    EXPECT_STREQ(formatit("12", 10, 1, 29), "");
}

TEST_F(Format, AreaInCapitalsWhenTheLaunchBlockAsks) {
    data()[plat::lb::kUpperCaseText] = 1;
    EXPECT_STREQ(formatit("a", 18, 1, kDampness), "    AREA");
}

TEST_F(Format, ZeroTextsOfTheClassAndDecimals) {
    // The stored and the print text of a class, "0" taking the decimals.
    set_zero_text(0, "0", "0");
    set_zero_text(2, "NONE", "N/A");
    set_zero_text(3, "", "-");
    struct Case {
        const char* value;
        int cls, decimals;
        bool zero;
    };
    const Case cases[] = {
        {"0", 0, 0, true},    {"0.00", 0, 2, true},  {"  0.00", 0, 2, true},
        {"0", 0, 2, false},   {"0.0", 0, 2, false},  {"0", 0, 10, true},   // rounded: no decimals
        {"none", 2, 0, true}, {" NONE", 2, 2, true}, {"N/A", 2, 0, false},
        {"", 3, 0, true},     {"  ", 3, 0, true},    {"", 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_zero_text(c.value, c.cls, c.decimals), c.zero)
            << '"' << c.value << "\" class " << c.cls << " decimals " << c.decimals;
}

TEST_F(Format, NumberFieldsPrintTheirClassesPrintZero) {
    // Two decimals and the zero text "0": a stored 0.00 prints 0.00.
    form_field* f = field(kSalesPrice);
    f->fmt = 0x26;
    EXPECT_STREQ(formatit("0.00", 13, 1, kSalesPrice), "         0.00");
    EXPECT_STREQ(formatit("         0.00", 12, 1, kSalesPrice), "         0.00");
    EXPECT_STREQ(formatit("1234567.89", 12, 1, kSalesPrice), " 1,234,567.89");

    // Class 2 stores NONE and prints N/A.
    set_zero_text(2, "NONE", "N/A");
    f->ftype = uint8_t(0x20 | NUMBER);
    EXPECT_STREQ(formatit("none", 13, 1, kSalesPrice), "          N/A");
    EXPECT_STREQ(formatit("N/A", 12, 1, kSalesPrice), "N/A");
    EXPECT_STREQ(formatit("0.00", 13, 1, kSalesPrice), "0.00");

    // A blank print text prints nothing.
    set_zero_text(2, "NONE", "");
    EXPECT_STREQ(formatit("NONE", 13, 1, kSalesPrice), "");
}

TEST_F(Format, GroupThousands) {
    struct Case {
        const char* text;
        int width;
        uint8_t fmt;
        const char* want;
    };
    const Case cases[] = {
        {"1234567.89", 15, 0x26, "1,234,567.89"},
        {"-1234", 13, 0x06, "-1,234"},
        {"+1234", 13, 0x06, "+1,234"},
        {"  1234  ", 13, 0x06, "1,234"},
        {"123", 13, 0x06, "123"},
        {"1000", 5, 0x06, "1,000"},
        {"1234", 4, 0x06, "1234"},            // the commas would not fit
        {"-1234", 5, 0x06, "-1234"},
        {"150K", 13, 0x06, "150,000"},
        {"12.5K", 13, 0x06, "12,500"},
        {"-150K", 13, 0x06, "-150,000"},
        {"150K", 6, 0x06, "150000"},          // in full, without room for the comma
        {"150K", 5, 0x06, "150K"},            // not even in full
        {"1500K", 13, 0x06, "1,500,000"},
        {".5", 13, 0x26, ".5"},
        {"1,234", 13, 0x06, "1,234"},         // not a number
        {"$12", 13, 0x06, "$12"},
        {"12345678901234", 13, 0x06, "12345678901234"},   // longer than the width
        {"1234", 0, 0x06, "1234"},
        {"1234", 128, 0x06, "1234"},
    };
    for (const Case& c : cases) {
        PrintText t;
        std::snprintf(t, sizeof t, "%s", c.text);
        group_thousands(t, c.width, c.fmt, NUMBER);
        EXPECT_STREQ(t, c.want) << '"' << c.text << "\" width " << c.width;
    }
    EXPECT_FALSE(num.num_k);   // nothing of the parse is left for the next formatting
}

TEST_F(Format, DollarPercentJustifyCentre) {
    struct Case {
        void (*fn)(PrintText&, int);
        const char* text;
        int width;
        const char* want;
    };
    const std::string full(103, '1');
    const std::string at_end = std::string(125, ' ') + "ab";
    const Case cases[] = {
        {add_dollar, "  12", 103, " $12"},
        {add_dollar, "12", 103, "$12"},
        {add_dollar, " 12.50", 103, "$12.50"},
        {add_dollar, "abc", 103, "abc"},
        {add_dollar, "   ", 103, "   "},
        {add_dollar, full.c_str(), 103, full.c_str()},      // no room to move right
        {add_percent, "12", 103, "12%"},
        {add_percent, " 12", 103, "12%"},
        {add_percent, "12 ", 103, "12%"},
        {add_percent, "12   ", 103, "12%  "},
        {add_percent, "12x", 103, "12x"},
        {add_percent, full.c_str(), 103, full.c_str()},
        {right_justify, "ab", 5, "   ab"},
        {right_justify, "abcde", 5, "abcde"},
        {right_justify, "abcdef", 5, "abcdef"},
        {right_justify, "", 5, ""},
        {right_justify, "ab", 200, at_end.c_str()},  // the buffer's end
        {centre, "ab", 6, "  ab"},
        {centre, "  ab  ", 7, "  ab"},
        {centre, "abc", 2, "abc"},
        {centre, "ab", 101, "ab"},
        {centre, "   ", 6, "   "},
    };
    for (const Case& c : cases) {
        PrintText t;
        std::snprintf(t, sizeof t, "%s", c.text);
        c.fn(t, c.width);
        EXPECT_STREQ(t, c.want) << '"' << c.text << "\" width " << c.width;
    }
}

TEST_F(Format, LongValuesAreNeverCutOrOverrun) {
    // A value longer than the print buffer prints as it is.
    const std::string long_text(300, 'w');
    EXPECT_EQ(formatit(long_text.c_str(), 10, 1, kDampness), long_text.c_str());
    EXPECT_EQ(formatit(long_text.c_str(), 17, 1, kDampness), long_text.c_str());
    const std::string blanks_first = "  " + long_text;
    EXPECT_EQ(std::string(formatit(blanks_first.c_str(), 16, 1, kDampness)), long_text);
}

}  // namespace
