// A print program's surroundings for page composition: drive C: in a
// temporary directory, an attached launch block with the zero texts, the
// form's value buffers, a current printer whose device LPT1 is a file, the
// output channel with a command runner for C lines, and a headless screen
// and keyboard.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "form/form.h"
#include "launch/launch.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "platform/launch_block.h"
#include "platform/video.h"
#include "print/format.h"
#include "print/output.h"
#include "print/page_map.h"
#include "print/printer_tables.h"
#include "print/state.h"
#include "screen/keyboard.h"
#include "screen/number.h"
#include "tests/support/files.h"
#include "tests/support/temp_drive.h"

namespace print_test {

inline std::vector<std::string>& commands() {
    static std::vector<std::string> v;
    return v;
}
inline std::vector<std::string>& fatals() {
    static std::vector<std::string> v;
    return v;
}
inline std::vector<std::string>& warnings() {
    static std::vector<std::string> v;
    return v;
}
inline int& stops() {
    static int n = 0;
    return n;
}

// docommand() for the printer commands: a C line's bytes go to the output.
inline int run_command(const char* c) {
    commands().emplace_back(c);
    return c[0] == 'C' ? prtstr(c + 1) : 0;
}

class PrintTest : public test_support::TempDrive {
protected:
    std::string block_path;
    uint8_t* block = nullptr;

    void SetUp() override {
        TempDrive::SetUp();
        std::string err;
        block_path = plat::launch_block_create(root, err);
        ASSERT_FALSE(block_path.empty()) << err;
        block = plat::launch_block_open(block_path, err);
        ASSERT_NE(block, nullptr) << err;
        block[plat::lb::kMarker] = plat::kLogonMarker;
        block[plat::lb::kModuleCode] = plat::kKorModuleCode;
        set_zero_text(0, "0", "0");
        ::setenv("TARV_BLOCK", block_path.c_str(), 1);
        ::unsetenv("TARV_BLOCK_OFFSET");
        attach_launch_block(plat::kKorModuleCode);
        ASSERT_NE(launch_data(), nullptr);

        plat::video_reset();
        plat::headless_start({});
        plat::headless_throw_on_exhaustion(true);
        kbd = {};
        num = {};

        st = PrintState{};
        printers = PrinterTables{};
        prt = OutputChannel{};
        prt_hooks = OutputHooks{};
        prt_hooks.run_command = run_command;
        prt_hooks.fatal = [](const char* m) { fatals().emplace_back(m); };
        prt_hooks.warning = [](const char* m) { warnings().emplace_back(m); };
        pmap = PageMapState{};
        page_hooks = PageHooks{};
        page_hooks.set_stop = [] { ++stops(); };
        commands().clear();
        fatals().clear();
        warnings().clear();
        stops() = 0;

        put("OUT/KEEP", "");
        plat::devices_unmap_all();
        plat::devices_map("LPT1", "file:C:\\OUT\\LPT1.TXT");
        printers.current.number = 1;
        printers.current.device = "LPT1";
        printers.current.type = kContinuousPrinter;
        printers.current.check_char = 0xFB;
        printers.current.commands[pc_newline] = "C\n";

        alloc_field_values();
    }

    void TearDown() override {
        if (prt.open) prtclose();
        free_field_values();
        plat::devices_unmap_all();
        prt_hooks = OutputHooks{};
        page_hooks = PageHooks{};
        launch_detach();
        ::unsetenv("TARV_BLOCK");
        plat::launch_block_remove(block_path);
        TempDrive::TearDown();
    }

    uint8_t* data() { return block + plat::lb::kHeadSize; }

    // Zero-text class `cls`: the text the form program stores and the text
    // to print, each up to 7 characters.
    void set_zero_text(int cls, const char* stored, const char* printed) {
        char* p = reinterpret_cast<char*>(data() + plat::lb::kZeroText + 16 * size_t(cls));
        std::memset(p, 0, 16);
        std::strncpy(p, stored, 7);
        std::strncpy(p + 8, printed, 7);
    }

    // A field by its id ("C-1-1") with a value.
    void set(const char* id, const char* value) {
        form_field* f = field_by_number(field_id_to_number(id));
        ASSERT_NE(f, nullptr) << id;
        ASSERT_TRUE(set_field_value(*f, value)) << id;
    }

    // What reached the printer file.
    std::string printed() const { return test_support::slurp(root + "/OUT/LPT1.TXT"); }

    // One page through the channel, as a P command prints it.
    std::string print(int page) {
        mappage(page);
        EXPECT_EQ(prtopen(), 0) << prt.error;
        const int stopped = print_page();
        EXPECT_EQ(prtclose(), 0) << prt.error;
        EXPECT_EQ(stopped, 0);
        return printed();
    }
};

}  // namespace print_test
