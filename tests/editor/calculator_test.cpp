// The calculator's expressions: precedence, association, the prefix minus,
// the scanner's skipping and numbers, the depth of the parse stack, and every
// error giving 0.
#include <gtest/gtest.h>

#include <string>

#include "editor/calculator.h"
#include "editor/editor.h"

namespace {

std::string nested(int levels, const char* inner) {
    return std::string(size_t(levels), '(') + inner + std::string(size_t(levels), ')');
}

TEST(Expression, ValuesAndErrors) {
    struct Case {
        std::string text;
        double value;
        bool error;
    };
    const Case cases[] = {
        // The help line's example, with either x.
        {"((120+150)/2)x200", 27000, false},
        {"((120+150)/2)X200", 27000, false},
        {"(120+150)/2*200", 27000, false},
        // Precedence and left association.
        {"2+3*4", 14, false},
        {"(2+3)*4", 20, false},
        {"2*3+4", 10, false},
        {"20-5-3", 12, false},
        {"100/10/5", 2, false},
        {"8-2*3", 2, false},
        {"7/2", 3.5, false},
        {"7.0/2", 3.5, false},
        {"1.25+1.5", 2.75, false},
        // The prefix minus binds one number or one parenthesised expression.
        {"-5*3", -15, false},
        {"2*-3", -6, false},
        {"2--3", 5, false},
        {"-(-5)", 5, false},
        {"-(2+3)*2", -10, false},
        {"--5", 0, true},
        {"+5", 0, true},
        // Skipped characters, numbers with K, commas and points.
        {"$1200 + 300", 1500, false},
        {"  42  ", 42, false},
        {"12K", 12000, false},
        {"1.5k+1", 1501, false},
        {"1,200+300", 1500, false},
        {".5+.25", 0.75, false},
        {"5.", 5, false},
        {"10% of 50", 0, true},   // "10" and "50" in a row: no operator between
        {"1.2.3", 0, true},
        {".", 0, true},
        {"2+.", 0, true},
        {"", 0, true},
        {"abc $%", 0, true},
        {"5+", 0, true},
        {"2(3)", 0, true},
        {"(2)3", 0, true},
        {"(2+3", 0, true},
        {"2+3)", 0, true},
        {"()", 0, true},
        {"*2", 0, true},
        {"4/0", 0, true},
        {"4/(2-2)", 0, true},
        {"4/0.0+1", 0, true},
        // The stack holds 20 entries: 17 parentheses around a number fit, 18 do not.
        {nested(17, "7"), 7, false},
        {nested(18, "7"), 0, true},
        {nested(17, "-7"), -7, false},
        {"1" + std::string(40, ' ') + "+2", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ed.calc_error = !c.error;
        const std::string before = c.text;
        EXPECT_DOUBLE_EQ(evaluate_expression(c.text.c_str()), c.value);
        EXPECT_EQ(ed.calc_error, c.error);
        EXPECT_EQ(c.text, before);
    }
}

TEST(Expression, LongChainsDoNotDeepenTheStack) {
    // Reductions keep a flat sum at a few entries, however long.
    std::string sum = "1";
    for (int i = 0; i < 200; ++i) sum += "+1";
    EXPECT_DOUBLE_EQ(evaluate_expression(sum.c_str()), 201);
    EXPECT_FALSE(ed.calc_error);
    // Nesting that grows on the right does deepen it.
    std::string deep;
    for (int i = 0; i < 30; ++i) deep += "1+(";
    deep += "1" + std::string(30, ')');
    EXPECT_DOUBLE_EQ(evaluate_expression(deep.c_str()), 0);
    EXPECT_TRUE(ed.calc_error);
    EXPECT_DOUBLE_EQ(evaluate_expression(nullptr), 0);
    EXPECT_TRUE(ed.calc_error);
}

TEST(Expression, DecimalsOfTheTotal) {
    struct Case {
        const char* text;
        int decimals;
    };
    const Case cases[] = {
        {"7/2", 0},         {"7.0/2", 1},     {"1.25+1.5", 2},   {"3.125*2.5", 3},
        {"1.", 0},          {".", 0},         {"", 0},
        // Nine or more typed decimals stay at eight.
        {"1.12345678", 8},  {"1.123456789", 8}, {"0.000000000001*2", 8},
    };
    for (const Case& c : cases) EXPECT_EQ(expression_decimals(c.text), c.decimals) << c.text;
}

}  // namespace
