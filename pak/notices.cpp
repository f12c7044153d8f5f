/*
 * Formats the engine's messages printf-style and hands them to the boxes installed in pak_notices;
 * a fatal one then ends the program.
 */
#include "pak/notices.h"

#include <cstdarg>
#include <cstdio>

#include "screen/util.h"

PakNotices pak_notices;

namespace {

std::string vformat(const char* format, va_list ap) {
    // A message longer than 511 characters is cut, and a null format gives an empty text.
    char buf[512];
    buf[0] = 0;
    if (format) std::vsnprintf(buf, sizeof buf, format, ap);
    return buf;
}

}  // namespace

void pak_warn(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const std::string text = vformat(format, ap);
    va_end(ap);
    if (pak_notices.warning) pak_notices.warning(text.c_str());
    else pak_notices.kept.push_back(text);
}

void pak_fatal(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const std::string text = vformat(format, ap);
    va_end(ap);
    if (pak_notices.error) pak_notices.error(text.c_str());
    fatal_exit(0, text.c_str());
}
