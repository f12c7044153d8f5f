// Screens seen in-process at the moment a pkor screen waits for a key, and
// the keys that answer it one by one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "tests/screen/screen_fixture.h"

namespace pkor_test {

// A screen as the CP437 bytes of its rows, the attributes of its cells and
// the cursor.
struct Shot {
    std::vector<std::string> rows;
    std::vector<std::vector<uint8_t>> attrs;
    int crow = 0, ccol = 0;
    std::string at(int r, int c, int n) const { return rows[size_t(r)].substr(size_t(c), size_t(n)); }
    uint8_t attr(int r, int c) const { return attrs[size_t(r)][size_t(c)]; }
    // The same cells (the cursor aside).
    bool operator==(const Shot& o) const { return rows == o.rows && attrs == o.attrs; }
};

inline Shot shoot() {
    Shot s;
    for (int r = 0; r < 25; ++r) {
        s.rows.push_back(screen_test::cells(r, 0, 80));
        std::vector<uint8_t> a;
        for (int c = 0; c < 80; ++c) a.push_back(plat::video_get(r, c).attr);
        s.attrs.push_back(a);
    }
    plat::video_get_cursor(s.crow, s.ccol);
    return s;
}

// Keys answered one by one; the screen as it was at each read.
struct Answers {
    std::vector<uint16_t> keys;
    size_t next = 0;
    std::vector<Shot> screens;
};

inline Answers*& current_answers() {
    static Answers* a = nullptr;
    return a;
}

inline void answer_with(Answers& a) {
    current_answers() = &a;
    plat::InputOps ops;
    ops.available = [] { return false; };
    ops.read = [] {
        Answers& cur = *current_answers();
        cur.screens.push_back(shoot());
        if (cur.next >= cur.keys.size()) throw plat::ScriptExhausted{};
        return cur.keys[cur.next++];
    };
    plat::input_install(ops);
}

}  // namespace pkor_test
