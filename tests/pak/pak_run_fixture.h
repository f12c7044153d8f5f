// A PAK run against a file printer: drive C: in a temporary directory, one
// printer slot whose device is the file C:\OUT\PRINTER.TXT (start command
// "<", end ">", stop "#"), errors thrown
// as RunError, and keys and the stop answer the test chooses.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>

#include "pak/commands.h"
#include "pak/interpreter.h"
#include "pak/notices.h"
#include "pak/pak.h"
#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "print/output.h"
#include "print/printer_tables.h"
#include "print/state.h"
#include "tests/support/temp_drive.h"

namespace pak_test {

// Both error hooks, pak_notices.error and prt_hooks.fatal, throw this with the text they are
// given, so a run unwinds at the report instead of carrying on past it, and a test reads the text
// from what().
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The input hooks capture nothing, so the keys they hand out live at namespace scope. SetUp
// empties the queue; a test fills it afterwards.
inline std::deque<uint16_t> g_keys;
inline bool g_stop_answer = false;
inline int g_stop_asked = 0;

// SetUp puts the global print state, tables and hooks back to defaults before adding the test's
// own, because they outlive each test. A test then calls run() with block text, which writes the
// PAK, prints it and returns the printer file's contents.
class PakRunTest : public test_support::TempDrive {
protected:
    void SetUp() override {
        TempDrive::SetUp();
        put("OUT/.keep");
        st = PrintState{};
        printers = PrinterTables{};
        // Command modifiers are checked against these counts when a PAK loads, so they must be set
        // before run(). Kinds 0 to 3 and feeds 0 to 1 are accepted.
        printers.kind_count = 4;
        printers.feed_count = 2;
        printers.count = 1;
        // Slots count from 1. The slot and the current record are filled in by hand, as no printer
        // file is loaded here.
        PrinterSlot& slot = printers.pconfig[1];
        slot.record = 1;
        slot.kind = 2;
        slot.feed = 1;
        slot.device = "C:\\OUT\\PRINTER.TXT";
        printers.current.number = 1;
        printers.current.device = slot.device;
        // Start, end and stop commands that show where they ran.
        printers.current.commands[3] = "C<";
        printers.current.commands[4] = "C>";
        printers.current.commands[9] = "C#";
        pak = PakTable{};
        pakrun = PakRun{};
        restart = Restart{};
        pak_notices.kept.clear();
        pak_notices = PakNotices{};
        pak_notices.error = [](const char* text) { throw RunError(text); };
        prt = OutputChannel{};
        prt_hooks = OutputHooks{};
        prt_hooks.fatal = [](const char* text) { throw RunError(text); };
        // Comes after prt_hooks and pak_notices are replaced, so those assignments cannot wipe
        // anything it sets.
        install_pak_engine();
        pak_shell = PakShell{};
        pak_shell.ask_stop = [] {
            ++g_stop_asked;
            return g_stop_answer;
        };
        g_keys.clear();
        g_stop_answer = false;
        g_stop_asked = 0;
        plat::InputOps ops;
        ops.available = [] { return !g_keys.empty(); };
        // Calling front() on an empty deque is undefined, so a reader must first have seen
        // available() return true.
        ops.read = [] {
            const uint16_t k = g_keys.front();
            g_keys.pop_front();
            return k;
        };
        plat::input_install(ops);
    }
    void TearDown() override {
        // An error thrown out of a run skips that run's own prtclose(), so the output may still be
        // open. Close it before the hooks, device maps and directory go.
        prtclose();
        pak_notices = PakNotices{};
        pak_shell = PakShell{};
        prt_hooks = OutputHooks{};
        plat::input_install(plat::InputOps{});
        plat::process_set_runner(nullptr);
        plat::process_unmap_all();
        plat::devices_unmap_all();
        TempDrive::TearDown();
    }

    // Loads and runs the blocks as C:\T.PAK; what reached the printer.
    std::string run(const std::string& blocks, int mode = kRunLoadAll) {
        put("T.PAK", "V 110787\nT Test\n" + blocks);
        if (mode >= 1 || mode == kRunLoaded) {
            PakError err;
            EXPECT_EQ(loadpak("C:\\T.PAK", err), 0) << err.text();
        }
        doprint_or_propak(mode);
        return printed();
    }
    void doprint_or_propak(int mode) {
        prtopen();
        propak("C:\\T.PAK", mode, false, 14, 3);
        prtclose();
    }
    // doprint() of the loaded PAK inside the job's open output.
    static int print_loaded() {
        prtopen();
        const int r = doprint(14, 3, "C:\\T.PAK", kRunLoaded);
        prtclose();
        return r;
    }
    std::string printed() const { return test_support::slurp(root + "/OUT/PRINTER.TXT"); }
    static std::string notices() {
        std::string out;
        for (const std::string& s : pak_notices.kept) out += s + "\n";
        return out;
    }
};

inline std::string block(const std::string& cmds, const std::string& n = "1 1 0 0 0",
                  const std::string& title = "Page") {
    // The closing * needs a line of its own, so non-empty cmds must end with a newline.
    return "T " + title + "\nN " + n + "\n" + cmds + "*\n";
}

}  // namespace pak_test
