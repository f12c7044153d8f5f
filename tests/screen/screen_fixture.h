// A headless screen, a scripted keyboard, drive C: in a temporary directory
// and an attached launch block whose colour table differs from the colour
// indices, so that every test also sees the colour indirection.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launch/launch.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/launch_block.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "tests/support/files.h"

namespace screen_test {

// colour index i -> attribute (i << 4) | (15 - i): never the index itself,
// and colour 3 (0x3C) has bit 7 set once its nibbles are exchanged.
inline uint8_t attr_of(int colour) { return uint8_t((colour << 4) | (15 - colour)); }

// The CP437 bytes of n cells of a row.
inline std::string cells(int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += char(plat::video_get(row, c).ch);
    return s;
}

// Rows of the screen seen at each key read (for tests that look at a screen
// while a routine waits).
inline std::vector<std::string>& seen_rows() {
    static std::vector<std::string> v;
    return v;
}

class ScreenTest : public ::testing::Test {
protected:
    std::string root, block_path;
    uint8_t* block = nullptr;

    void SetUp() override {
        tmp_ = std::make_unique<test_support::TempDir>("tarv-screen");
        root = tmp_->path;
        std::filesystem::create_directories(root + "/c/KOR");
        std::filesystem::create_directories(root + "/d");
        plat::dosfs_unmap_all();
        plat::dosfs_map_drive('C', root + "/c");
        plat::dosfs_map_drive('D', root + "/d");
        plat::dosfs_set_current_drive('C');

        std::string err;
        block_path = plat::launch_block_create(root, err);
        ASSERT_FALSE(block_path.empty()) << err;
        block = plat::launch_block_open(block_path, err);
        ASSERT_NE(block, nullptr) << err;
        block[plat::lb::kMarker] = plat::kLogonMarker;
        block[plat::lb::kModuleCode] = plat::kKorModuleCode;
        for (int i = 0; i < 16; ++i) data()[plat::lb::kColourTable + size_t(i)] = attr_of(i);
        set_field(plat::lb::path_drive(plat::lb::MASPATH), "C:");
        set_field(plat::lb::path_dir(plat::lb::MASPATH), "\\KOR\\");
        set_field(plat::lb::kZeroText, "0");
        ::setenv("TARV_BLOCK", block_path.c_str(), 1);
        ::unsetenv("TARV_BLOCK_OFFSET");
        attach_launch_block(plat::kKorModuleCode);
        ASSERT_NE(launch_data(), nullptr);

        plat::video_reset();
        plat::deferred_clear();
        plat::headless_start({});
        plat::headless_throw_on_exhaustion(true);
        // The screen library's state, as at program start.
        util = {};
        kbd = {};
        scr = {};
        win = {};
        num = {};
        seen_rows().clear();
    }

    void TearDown() override {
        launch_detach();
        plat::launch_block_remove(block_path);
        plat::dosfs_unmap_all();
        ::unsetenv("TARV_BLOCK");
        tmp_.reset();
    }

    uint8_t* data() { return block + plat::lb::kHeadSize; }

    void set_field(size_t offset, const char* text) {
        std::snprintf(reinterpret_cast<char*>(data() + offset), 64, "%s", text);
    }

    // Keys that arrive once the program waits ("[...]" for keys already typed).
    static void keys(const char* script) {
        std::vector<plat::ScriptKey> parsed;
        std::string err;
        ASSERT_TRUE(plat::parse_key_script(script, parsed, err)) << err;
        plat::headless_add_keys(parsed);
    }

    std::string host(const std::string& rel) const { return root + "/c/" + rel; }

private:
    std::unique_ptr<test_support::TempDir> tmp_;
};

// A keyboard that records the rows 23 and 24 at each read and answers Enter:
// for routines that end the program after waiting.
inline uint16_t record_and_enter() {
    std::fprintf(stderr, "[row23 %s]\n[row24 %s]\n", plat::screen_row(23).c_str(),
                 plat::screen_row(24).c_str());
    return 13;
}
inline void install_recording_keyboard() {
    plat::InputOps ops;
    ops.available = [] { return false; };
    ops.read = record_and_enter;
    plat::input_install(ops);
}

}  // namespace screen_test
