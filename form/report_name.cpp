// Report names: the one check for every way a name reaches the programs.
#include <cstring>
#include <string>
#include <string_view>

#include "form/report.h"
#include "platform/ascii.h"
#include "platform/launch_block.h"
#include "screen/util.h"

namespace {

// Turns a typed report name into one upper-case NAME.EXT, or refuses it with a sentence for the
// user. check_report_name takes the extension to add as an argument; report_ext gives the one in
// the launch block, or KOR. The typed name and the passed extension go through the same character
// test, where NUL is ruled out first because strchr would find it at the end of its list.
bool name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("_-~$!#@", c) != nullptr);
}

// DOS opens the device for these names whatever the extension or directory,
// so a report of such a name could never be written.
bool dos_device(const std::string& base) {
    // Compared with the base alone, already in capitals, so con.kor is caught as well as CON.
    static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
    for (const char* n : kNames)
        if (base == n) return true;
    // COM1 to COM9 and LPT1 to LPT9 match; COM0 passes as a plain name.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

std::string upper(std::string_view s) { return plat::ascii_upper(s); }

}  // namespace

std::string report_ext() {
    const uint8_t* data = launch_data();
    if (!data) return "KOR";
    const char* p = reinterpret_cast<const char*>(data + plat::lb::kReportExt);
    // An extension that fills all three places may have no NUL behind it, so the length stops at
    // 3.
    const std::string ext(p, strnlen(p, 3));
    return ext.empty() ? "KOR" : ext;
}

// name is set only on success and why only on refusal; the other one keeps what it held. With ext
// "kor", jones gives JONES.KOR and jones.bak gives JONES.BAK.
bool check_report_name(std::string_view typed, std::string_view ext, std::string& name,
                       std::string& why) {
    auto refuse = [&why](std::string text) {
        why = std::move(text);
        return false;
    };
    if (typed.find_first_of(" \t") != std::string_view::npos)
        return refuse("A report name has no blanks");
    const size_t dot = typed.find('.');
    const std::string_view base = typed.substr(0, dot);
    const std::string_view tail =
        dot == std::string_view::npos ? std::string_view{} : typed.substr(dot + 1);
    if (base.empty()) return refuse("Type a report name of 1 to 8 letters or digits");
    if (base.size() > 8) return refuse("A report name has at most 8 characters before the dot");
    if (tail.find('.') != std::string_view::npos) return refuse("A report name has one dot at most");
    // "JONES." is refused here and does not get the default extension.
    if (dot != std::string_view::npos && (tail.empty() || tail.size() > 3))
        return refuse("After the dot a report name has 1 to 3 characters");
    for (std::string_view part : {base, tail})
        for (char c : part)
            if (!name_char(c))
                return refuse("A report name has letters, digits and _ - ~ $ ! # @ only");
    if (base[0] == '-') return refuse("A report name cannot start with '-'");
    const std::string b = upper(base);
    if (dos_device(b)) return refuse(b + " is the name of a device");
    const std::string e = upper(dot == std::string_view::npos ? ext : tail);
    // A typed extension has met these tests already, so only the passed ext can fail from here on.
    if (e.empty() || e.size() > 3) return refuse("The report extension must be 1 to 3 characters");
    for (char c : e)
        if (!name_char(c)) return refuse("The report extension must be letters or digits");
    name = b + "." + e;
    return true;
}
