// Calculator lines of any bytes (the window takes at most 50): the parser
// ends on every text, gives 0 exactly when it flags an error, never reads
// past the text and never changes it.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "editor/calculator.h"
#include "editor/editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(kExpressionMax)) return 0;
    // Exactly the text's bytes and its NUL, so that a read past it is caught.
    char* text = new char[size + 1];
    std::memcpy(text, data, size);
    text[size] = 0;
    char before[kExpressionMax + 1];
    std::memcpy(before, text, size + 1);

    const double value = evaluate_expression(text);
    if (ed.calc_error && value != 0.0) __builtin_trap();
    if (std::memcmp(before, text, size + 1) != 0) __builtin_trap();
    // Within 50 characters no total can overflow a double.
    if (!std::isfinite(value)) __builtin_trap();
    const int decimals = expression_decimals(text);
    if (decimals < 0 || decimals > 8) __builtin_trap();
    delete[] text;
    return 0;
}
