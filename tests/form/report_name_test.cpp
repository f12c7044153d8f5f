// The one check of report names: 8.3, no device, the form's extension added.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "form/report.h"

namespace {

// Puts typed names through check_report_name and checks both outcomes. An accepted name comes back
// in capitals, with the given extension added when none was typed; a refused one leaves `name` as
// it was and puts a reason into `why`. The two tables hold names from both sides of each border,
// and the checks after them cover NUL bytes, exact messages and the extension argument.
TEST(ReportName, DosNamesThatAreNoDevice) {
    struct Good {
        const char* typed;
        const char* name;
    };
    // Near misses of device names pass: COM and LPT are devices with one digit from 1 to 9, so
    // COM10 and LPT0 are files, and so is CLOCK without its $.
    const Good good[] = {
        {"jones", "JONES.KOR"},       {"A", "A.KOR"},          {"12345678", "12345678.KOR"},
        {"j_o-n~e$", "J_O-N~E$.KOR"}, {"x!#@.t1", "X!#@.T1"},  {"smith.k", "SMITH.K"},
        {"DEFAULTS", "DEFAULTS.KOR"}, {"a.-", "A.-"},          {"COM10", "COM10.KOR"},
        {"LPT0", "LPT0.KOR"},         {"CONS", "CONS.KOR"},    {"clock", "CLOCK.KOR"},
    };
    for (const Good& g : good) {
        std::string name, why;
        EXPECT_TRUE(check_report_name(g.typed, "KOR", name, why)) << g.typed << ": " << why;
        EXPECT_EQ(name, g.name);
    }
    // An extension does not turn a device into a file, so con.kor is refused like con. A hyphen is
    // refused as the first character, though it passes further on.
    const char* bad[] = {"",       ".KOR",    "123456789", "jones.",  "jones.abcd", "bad*name",
                         "a b",    "-x",      "a.b.c",     "jo\\nes", "jo/nes",     "C:X",
                         "a+b",    "a?",      "\xC3\xB6",  " jones",  "jones ",     "a\tb",
                         "PRN",    "con.kor", "lpt1",      "Nul",     "AUX.KOR",    "COM1",
                         "com9.x", "LPT9",    "CLOCK$",    "conin$",  "../X.KOR"};
    for (const char* typed : bad) {
        std::string name = "unchanged", why;
        EXPECT_FALSE(check_report_name(typed, "KOR", name, why)) << typed << " -> " << name;
        EXPECT_FALSE(why.empty()) << typed;
        EXPECT_EQ(name, "unchanged");
    }
    std::string name, why;
    // A NUL inside the name (a queue line, a launch-block text) ends nothing.
    using namespace std::string_view_literals;
    // The sv literals carry their length, so the NUL and what follows reach the check; a plain
    // char pointer would end at JONES, which is a good name.
    EXPECT_FALSE(check_report_name("JONES\0X"sv, "KOR", name, why));
    EXPECT_FALSE(check_report_name("JONES.KOR\0"sv, "KOR", name, why));
    EXPECT_FALSE(check_report_name("a b", "KOR", name, why));
    EXPECT_EQ(why, "A report name has no blanks");
    EXPECT_FALSE(check_report_name("con", "KOR", name, why));
    EXPECT_EQ(why, "CON is the name of a device");
    // The extension comes from the form when none is typed.
    ASSERT_TRUE(check_report_name("jones", "abc", name, why));
    EXPECT_EQ(name, "JONES.ABC");
    // No extension typed and none given leaves nothing to add, so the name is refused.
    EXPECT_FALSE(check_report_name("jones", "", name, why));
}

}  // namespace
