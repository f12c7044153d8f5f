// The calculator's expressions, read by a shift-reduce parser over a fixed
// grammar:
//
//   1 expression <- expression "+" term     6 term    <- factor
//   2 expression <- expression "-" term     7 factor  <- "-" primary
//   3 expression <- term                    8 factor  <- primary
//   4 term       <- term times factor       9 primary <- "(" expression ")"
//   5 term       <- term "/" factor        10 primary <- number
//
// The action and goto tables below are the SLR(1) automaton of that
// grammar; it has no conflicts, so the parse is deterministic.
#include "editor/calculator.h"

#include <cstdint>
#include <cstring>

#include "editor/editor.h"
#include "platform/ascii.h"
#include "screen/number.h"

namespace {

// ---- scanner --------------------------------------------------------------------

enum Token : uint8_t { kPlus, kMinus, kTimes, kDivide, kOpen, kClose, kNumber, kEnd, kBad };
constexpr int kTerminals = 8;  // kBad has no column: no state accepts it

// The longest number text converted; the rest of a longer run is read and dropped.
constexpr int kNumberText = 79;

struct Scanner {
    const char* p;
    double value = 0.0;

    static char upper(char c) { return plat::ascii_upper(c); }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    static bool starts_token(char c) {
        return c && std::strchr("0123456789.+-*X/()", c) != nullptr;
    }

    Token next() {
        while (*p && !starts_token(upper(*p))) ++p;
        if (!*p) return kEnd;
        const char c = upper(*p);
        if (digit(c) || c == '.') return number();
        ++p;
        switch (c) {
        case '(': return kOpen;
        case ')': return kClose;
        case '+': return kPlus;
        case '-': return kMinus;
        case '/': return kDivide;
        default: return kTimes;  // '*' or 'X'
        }
    }

    Token number() {
        const char* start = p;
        bool point = false;
        while (digit(*p) || *p == ',' || (*p == '.' && !point)) {
            if (*p == '.') point = true;
            ++p;
        }
        if (upper(*p) == 'K') ++p;
        if (p - start == 1 && *start == '.') return kBad;
        // Commas group thousands: "1,200" is 1200, not 1 and the rest dropped.
        char text[kNumberText + 1];
        int n = 0;
        for (const char* q = start; q < p && n < kNumberText; ++q)
            if (*q != ',') text[n++] = *q;
        text[n] = 0;
        value = parse_number(text, n);
        return kNumber;
    }
};

// ---- parser tables --------------------------------------------------------------

enum Symbol : uint8_t { kExpression, kTerm, kFactor, kPrimary };

// Action of a state for a terminal: n > 0 shift and go to state n, -r reduce
// by rule r, kAccept accept, 0 error. No shift goes to the start state 0.
constexpr int8_t kAccept = 99;
constexpr int8_t kAction[][kTerminals] = {
    //  +    -    *    /    (    )  num  end
    {   0,   1,   0,   0,   2,   0,   3,   0},  // 0  start
    {   0,   0,   0,   0,   2,   0,   3,   0},  // 1  factor <- "-" . primary
    {   0,   1,   0,   0,   2,   0,   3,   0},  // 2  primary <- "(" . expression ")"
    { -10, -10, -10, -10,   0, -10,   0, -10},  // 3  primary <- number .
    {  10,  11,   0,   0,   0,   0,   0, kAccept},  // 4  start expression .
    {  -3,  -3,  12,  13,   0,  -3,   0,  -3},  // 5  expression <- term .
    {  -6,  -6,  -6,  -6,   0,  -6,   0,  -6},  // 6  term <- factor .
    {  -8,  -8,  -8,  -8,   0,  -8,   0,  -8},  // 7  factor <- primary .
    {  -7,  -7,  -7,  -7,   0,  -7,   0,  -7},  // 8  factor <- "-" primary .
    {  10,  11,   0,   0,   0,  14,   0,   0},  // 9  "(" expression . ")"
    {   0,   1,   0,   0,   2,   0,   3,   0},  // 10 expression "+" . term
    {   0,   1,   0,   0,   2,   0,   3,   0},  // 11 expression "-" . term
    {   0,   1,   0,   0,   2,   0,   3,   0},  // 12 term times . factor
    {   0,   1,   0,   0,   2,   0,   3,   0},  // 13 term "/" . factor
    {  -9,  -9,  -9,  -9,   0,  -9,   0,  -9},  // 14 "(" expression ")" .
    {  -1,  -1,  12,  13,   0,  -1,   0,  -1},  // 15 expression "+" term .
    {  -2,  -2,  12,  13,   0,  -2,   0,  -2},  // 16 expression "-" term .
    {  -4,  -4,  -4,  -4,   0,  -4,   0,  -4},  // 17 term times factor .
    {  -5,  -5,  -5,  -5,   0,  -5,   0,  -5},  // 18 term "/" factor .
};
constexpr int kStates = int(sizeof kAction / sizeof kAction[0]);

// State after a reduction to a symbol, from the state uncovered below it.
constexpr uint8_t kGoto[kStates][4] = {
    {4, 5, 6, 7}, {0, 0, 0, 8},  {9, 5, 6, 7},  {0, 0, 0, 0},  {0, 0, 0, 0},
    {0, 0, 0, 0}, {0, 0, 0, 0},  {0, 0, 0, 0},  {0, 0, 0, 0},  {0, 0, 0, 0},
    {0, 15, 6, 7}, {0, 16, 6, 7}, {0, 0, 17, 7}, {0, 0, 18, 7}, {0, 0, 0, 0},
    {0, 0, 0, 0}, {0, 0, 0, 0},  {0, 0, 0, 0},  {0, 0, 0, 0},
};

enum Op : uint8_t { kKeep, kAdd, kSubtract, kMultiply, kDivideOp, kNegate };
struct Rule {
    Symbol left;
    uint8_t length;  // symbols on the right
    Op op;
    uint8_t keep;    // kKeep: which right-hand value is the rule's
};
constexpr Rule kRules[] = {
    {kExpression, 0, kKeep, 0},  // unused: rules count from 1
    {kExpression, 3, kAdd, 0},     {kExpression, 3, kSubtract, 0}, {kExpression, 1, kKeep, 0},
    {kTerm, 3, kMultiply, 0},      {kTerm, 3, kDivideOp, 0},       {kTerm, 1, kKeep, 0},
    {kFactor, 2, kNegate, 0},      {kFactor, 1, kKeep, 0},         {kPrimary, 3, kKeep, 1},
    {kPrimary, 1, kKeep, 0},
};

struct Entry {
    uint8_t state;
    double value;
};

}  // namespace

double evaluate_expression(const char* text) {
    ed.calc_error = false;
    Scanner scan{text ? text : ""};
    Entry stack[kCalcStack];
    int depth = 0;
    auto push = [&](int state, double value) {
        if (depth == kCalcStack) return false;
        stack[depth++] = Entry{uint8_t(state), value};
        return true;
    };
    push(0, 0.0);
    Token token = scan.next();
    for (;;) {
        const int action = token == kBad ? 0 : kAction[stack[depth - 1].state][token];
        if (action == kAccept) return stack[depth - 1].value;
        if (action == 0) break;
        if (action > 0) {
            if (!push(action, token == kNumber ? scan.value : 0.0)) break;
            token = scan.next();
            continue;
        }
        const Rule& rule = kRules[-action];
        const Entry* right = stack + depth - rule.length;
        double value = right[rule.keep].value;
        switch (rule.op) {
        case kAdd: value = right[0].value + right[2].value; break;
        case kSubtract: value = right[0].value - right[2].value; break;
        case kMultiply: value = right[0].value * right[2].value; break;
        case kDivideOp:
            if (right[2].value == 0.0) {
                ed.calc_error = true;
                return 0.0;
            }
            value = right[0].value / right[2].value;
            break;
        case kNegate: value = -right[1].value; break;
        case kKeep: break;
        }
        depth -= rule.length;
        if (!push(kGoto[stack[depth - 1].state][rule.left], value)) break;
    }
    ed.calc_error = true;
    return 0.0;
}

int expression_decimals(const char* text) {
    int most = 0;
    for (const char* p = text; p && *p; ++p) {
        if (*p != '.') continue;
        int n = 0;
        while (p[1 + n] >= '0' && p[1 + n] <= '9') ++n;
        if (n > most) most = n;
    }
    // Nine and more would ask format_number to round to tens and above.
    return most > 8 ? 8 : most;
}
