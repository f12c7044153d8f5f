/*
 * Draws an error box over whatever is on the screen, waits for the user's decision and puts the
 * screen back. install_critical_error registers critical_error as the platform's handler; that
 * function gets the error's name from critical_error_name and its DOS-style details from
 * extended_error_of. The box is laid out from kLines, and the values are then written over it at
 * fixed rows, so the two must be changed together.
 */
#include "pkor/critical.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/video.h"
#include "screen/screen.h"

namespace {

// Indexed by the low byte of the error code, 0 to 13, so the order must stay as it is.
constexpr const char* kErrorNames[] = {
    "WRITE-PROTECTED",  "UNKNOWN UNIT",      "DEVICE NOT READY",
    "UNKNOWN COMMAND",  "(CRC) ERROR IN DATA", "BAD REQUEST STRUCTURE LENGTH",
    "SEEK ERROR",       "UNKNOWN MEDIA TYPE", "SECTOR NOT FOUND",
    "PRINTER OUT OF PAPER", "WRITE FAULT",    "READ FAULT",
    "GENERAL FAILURE",  "INVALID DISK CHANGE",
};

// The box's lines between its borders, from row 4.
constexpr const char* kLines[] = {
    "The following error has occurred:",
    "",
    "",
    "Device name.............",
    "DOS critical error......",
    "Device attribute word...",
    "Extended error..........",
    "Error class.............",
    "Action..................",
    "Locus...................",
    "",
    "Please correct problem and press [R],",
    "or press [F] if problem cannot be",
    "fixed, or press [Q] to abort program.",
    "NOTE: Pressing [Q] may leave any work",
    "in an unknown state.",
    "        (R)etry (F)ail (Q)uit?",
};
// The left border is in column 18 and the right one in 18 + 39 + 1 = 58. Text starts in column 20
// and the dotted labels are 24 characters long, which puts the values in column 44. The 17 lines
// fill rows 4 to 20, so kBottom is 21.
constexpr int kTop = 3, kLeft = 18, kInner = 39, kValueCol = 44, kBoxColour = 9, kValueColour = 8;
constexpr int kBottom = kTop + int(sizeof kLines / sizeof kLines[0]) + 1;

// DOS error classes, actions and loci.
constexpr unsigned kClassHardware = 5, kClassMedia = 11, kClassUnknown = 13;
constexpr unsigned kActionAbort = 4, kActionUser = 7;
constexpr unsigned kLocusBlock = 2, kLocusSerial = 4;

}  // namespace

// The high byte is ignored: 0x0102 gives entry 2, "DEVICE NOT READY". A low byte of 14 or more
// gives the general name.
const char* critical_error_name(int code) {
    const int low = code & 0xFF;
    if (low < int(sizeof kErrorNames / sizeof kErrorNames[0])) return kErrorNames[low];
    return "DOS ERROR";
}

ExtendedError extended_error_of(const plat::CriticalError& err) {
    ExtendedError e;
    // After a critical error DOS reports extended error 19 + its code.
    const int low = err.code & 0xFF;
    // Code 9, out of paper, becomes 28. The sum stops at code 12, which gives 31: code 13 would
    // give 32, DOS's sharing violation, so from there on the number supplied with the error is
    // used.
    e.extended = low <= 12 ? unsigned(19 + low) : unsigned(err.extended);
    // Numbers without a case of their own, such as 20 or 31, get the unknown class and the abort
    // action.
    switch (e.extended) {
    case 19:  // write-protected
    case 23:  // CRC error
    case 25:  // seek error
    case 26:  // unknown media
    case 27:  // sector not found
        e.error_class = kClassMedia;
        e.action = kActionUser;
        break;
    case 21:  // not ready
    case 28:  // printer out of paper
        e.error_class = kClassHardware;
        e.action = kActionUser;
        break;
    case 29:  // write fault
    case 30:  // read fault
        e.error_class = kClassHardware;
        e.action = kActionAbort;
        break;
    default:
        e.error_class = kClassUnknown;
        e.action = kActionAbort;
        break;
    }
    // An error with a drive letter comes from a block device; without one it is counted as a
    // character device.
    e.locus = err.drive ? kLocusBlock : kLocusSerial;
    return e;
}

plat::CriticalAnswer critical_error(const plat::CriticalError& err) {
    int crow, ccol;
    plat::video_get_cursor(crow, ccol);
    // The whole 25 by 80 screen is kept, row by row, because the box is drawn straight over it.
    // The loop at the end must walk the cells in the same order.
    std::vector<plat::Cell> saved;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) saved.push_back(plat::video_get(r, c));

    const std::string border(static_cast<size_t>(kInner), static_cast<char>(glyph::kHorizontal));
    put_text(kTop, kLeft, (std::string(1, char(glyph::kTopLeft)) + border + char(glyph::kTopRight)).c_str(),
             kBoxColour);
    put_text(kBottom, kLeft,
             (std::string(1, char(glyph::kBottomLeft)) + border + char(glyph::kBottomRight)).c_str(),
             kBoxColour);
    int row = kTop + 1;
    for (const char* text : kLines) {
        std::string line = std::string(1, char(glyph::kVertical)) + ' ' + text;
        // The border character and 39 inner columns make 40; padding or cutting to that length
        // keeps the right border in column 58.
        line.resize(size_t(kInner) + 1, ' ');
        line += char(glyph::kVertical);
        put_text(row++, kLeft, line.c_str(), kBoxColour);
    }

    // Line i of kLines stands on row 4 + i, so row 5 is the first blank line, rows 7 to 9 are the
    // device lines and rows 10 to 13 the extended values. A line added above them shifts these
    // rows.
    put_text(5, 23, critical_error_name(err.code), kValueColour);
    char buf[48];
    if (err.drive) std::snprintf(buf, sizeof buf, "Drive %c:", err.drive);
    else std::snprintf(buf, sizeof buf, "%.8s", err.device.c_str());
    put_text(7, kValueCol, buf, kValueColour);
    // The full code is shown here, while the name above comes from its low byte alone.
    std::snprintf(buf, sizeof buf, "%u", unsigned(err.code));
    put_text(8, kValueCol, buf, kValueColour);
    std::snprintf(buf, sizeof buf, "0x%x", err.attribute);
    put_text(9, kValueCol, buf, kValueColour);
    const ExtendedError e = extended_error_of(err);
    const unsigned values[] = {e.extended, e.error_class, e.action, e.locus};
    for (int i = 0; i < 4; ++i) {
        std::snprintf(buf, sizeof buf, "%u", values[i]);
        put_text(10 + i, kValueCol, buf, kValueColour);
    }

    beep();
    plat::CriticalAnswer answer;
    // The loop is left only through R, F or Q, so `answer` is set whenever it ends.
    for (;;) {
        const uint16_t k = get_key();
        if (k == 'R' || k == 'r') answer = plat::CriticalAnswer::retry;
        else if (k == 'F' || k == 'f') answer = plat::CriticalAnswer::fail;
        else if (k == 'Q' || k == 'q') answer = plat::CriticalAnswer::end;
        else {
            beep();
            continue;
        }
        break;
    }
    // The screen and cursor are restored before the answer is acted on, so a retry or failure
    // returns to an unchanged display.
    size_t i = 0;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c, ++i) plat::video_put(r, c, saved[i].ch, saved[i].attr);
    set_cursor(crow, ccol);
    // Quitting still leaves through the exit, so that the launcher brings the
    // user back to the form.
    if (answer == plat::CriticalAnswer::end) fatal_exit(1, "Print program ended at the critical-error screen.");
    return answer;
}

void install_critical_error() { plat::critical_install(critical_error); }
