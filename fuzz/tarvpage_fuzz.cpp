// The files tarvpage composes pages from, of any bytes: the first byte picks
// the reader (addendum file, letter template, print or photo data file), the
// rest is the file. Every reader ends, and what it writes is pages of at most
// 80 columns and 60 lines with no control byte in a line.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tarvpage/tarvpage.h"

namespace {

void check_pages(const std::string& text) {
    size_t lines = 0, at = 0;
    while (at < text.size()) {
        if (text[at] == '\f') {
            lines = 0;
            ++at;
            continue;
        }
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos || end - at > tarvpage::kPageWidth) __builtin_trap();
        for (size_t i = at; i < end; ++i)
            if (uint8_t(text[i]) < 0x20 || text[i] == 0x7F) __builtin_trap();
        if (++lines > tarvpage::kPageLines) __builtin_trap();
        at = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 64 * 1024) return 0;
    const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string out, error;
    std::vector<std::string> lines;
    switch (data[0] % 4) {
    case 0:
        if (tarvpage::addenda_pages(file, "", out, error)) check_pages(out);
        break;
    case 1: {
        std::vector<std::string> values(tarvpage::kPrintDataLines, "value");
        if (tarvpage::letter_pages(values, file, "T", out, error)) check_pages(out);
        break;
    }
    case 2:
        if (tarvpage::data_lines(file, tarvpage::kPrintDataLines, "D", "a print data file", lines, error)) {
            check_pages(tarvpage::invoice_pages(lines));
            check_pages(tarvpage::custom_pages(lines, {{"Label", false}, {"Box", true}}));
        }
        break;
    default:
        if (tarvpage::data_lines(file, tarvpage::kPhotoDataLines, "P", "a photo data file", lines, error))
            for (const char* code : {"", "100", "102", "106"})
                if (tarvpage::photo_pages(lines, code, out, error)) check_pages(out);
        break;
    }
    return 0;
}
