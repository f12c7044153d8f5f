// The expression calculator: a table-driven LR parser of arithmetic texts
// and the window that Alt-= opens over a field.
#pragma once

// Longest expression the window takes.
constexpr int kExpressionMax = 50;
// Parse stack entries; the push after the last sets ed.calc_error.
constexpr int kCalcStack = 20;

// The value of an expression such as "((120+150)/2)x200". A syntax error, a
// division by zero or a parse deeper than the stack set ed.calc_error and
// give 0. The text is not changed.
double evaluate_expression(const char* text);

// Digits after the point of the expression's most precise number, at most 8.
int expression_decimals(const char* text);

// Alt-= in a field: the calculator over the text in the edit buffer. With F3
// the total is put into that text at the buffer's edit position (replacing
// the text when the position is 0), *position becomes the index after it,
// and the result is 1; with Esc the text is left as it was and the result 0.
int open_calculator(int* position);
