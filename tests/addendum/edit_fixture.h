// The headless screen of the screen tests, plus the text buffer's state as
// the program starts (field mode), insert mode on and a fixed date.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "addendum/edit_buffer.h"
#include "library/library.h"
#include "form/form.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tests/screen/screen_fixture.h"

namespace edit_test {

using namespace screen_test;
namespace k = plat::key;

// Pair 0 upper (2, 10, 10) and lower (3, 10, 10), then two more pairs of
// 10 + 10 on rows 4-7; right_margin 25.
constexpr wrap_region kSmall = {60, 2, 10, 20, 10, 0, 10, 0, 10};
// One pair only (rows 2 and 3): the lower segment is the layout's last.
constexpr wrap_region kOnePair = {20, 2, 10, 20, 10, 0, 10, 0, 10};
// Room for the whole buffer: 17 rows of 78 columns.
constexpr wrap_region kBig = {1200, 0, 1, 78, 78, 0, 1, 0, 78};

// Colour index of each cell ('.' for an attribute outside the colour table,
// as the power-on screen has), one hex digit per cell.
inline std::string colours(int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) {
        const uint8_t a = plat::video_get(row, c).attr;
        const int i = a >> 4;
        s += a == attr_of(i) ? "0123456789ABCDEF"[i] : '.';
    }
    return s;
}

class EditTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        tb = text_buffer_state{};
        lib_marks = {};
        lib = {};
        numbers = {};
        data()[plat::lb::kInsertMode] = 1;
        data()[plat::lb::kOverflowToAddendum] = 0;
        plat::clock_use_fake(0, plat::DosDate{2026, 3, 7, 6});
    }
    void TearDown() override {
        plat::clock_use_real();
        tb = text_buffer_state{};
        ScreenTest::TearDown();
    }

    static const wrap_region& page_c() { return form_pages[find_page('C')].wraps[1]; }

    static void add(std::initializer_list<uint16_t> codes) {
        std::vector<plat::ScriptKey> v;
        for (uint16_t c : codes) v.push_back({c, false});
        plat::headless_add_keys(v);
    }

    // Runs edit_text over the scripted keys; returns the key it pushed back
    // (0 when it ended without one). Every scripted key must have been read.
    uint16_t run(int start, bool single = false) {
        edit_text(start, single);
        EXPECT_EQ(plat::headless_keys_left(), 0u) << "keys left unread";
        const uint16_t pushed = peek_key();
        if (pushed) get_key();
        return pushed;
    }

    static std::string text() { return std::string(edit_buf); }
};

}  // namespace edit_test
