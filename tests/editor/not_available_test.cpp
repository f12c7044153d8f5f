// Keys whose feature this version lacks say so instead of doing nothing.
#include <gtest/gtest.h>

#include "tests/support/program.h"

namespace {

class NotAvailable : public test_support::ProgramTest {};

TEST_F(NotAvailable, KeysWithoutTheirFeatureSaySoOnRow23) {
    struct Case {
        const char* keys;     // from a new report's first field
        const char* feature;  // what row 23 names
    };
    const Case cases[] = {
        {"F6", "The document library"},
        {"Shift-F6", "The document library"},
        {"Alt-F6", "The document library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto s = inst.session("kor NEW.KOR", std::string(c.keys) + " Esc Esc F3 Y q");
        const std::string want = std::string(c.feature) + " is not available in this version";
        const test_support::Screen* notice = s.find(want);
        ASSERT_NE(notice, nullptr) << s.out << s.err;
        EXPECT_EQ(notice->row(23).substr(0, want.size()), want);
        // The next key is not swallowed: the notice is gone at the next wait.
        const size_t at = size_t(notice - s.screens.data());
        ASSERT_LT(at + 1, s.screens.size());
        EXPECT_FALSE(s.screens[at + 1].has(want));
    }
}

}  // namespace
