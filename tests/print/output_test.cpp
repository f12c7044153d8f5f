// The output channel over the platform's devices and files.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/critical.h"
#include "platform/devices.h"
#include "print/output.h"
#include "print/printer_tables.h"
#include "print/state.h"
#include "tests/support/file_limit.h"
#include "tests/support/files.h"
#include "tests/support/temp_drive.h"

namespace {

// The hook functions below take no test object, so they record into these globals. SetUp empties
// them, because a leftover entry would break the exact comparisons in the tests.
std::vector<std::string> g_commands, g_fatal, g_warnings;
std::deque<plat::CriticalAnswer> g_answers;
int g_raised = 0;

// docommand() of a C line: its bytes to the output.
int record_command(const char* c) {
    // The whole command line is recorded before the write, so it counts even when the channel is
    // closed. The leading C is then skipped: "C<start>" puts "<start>" into the output.
    g_commands.emplace_back(c);
    return prtstr(c + 1);
}
void record_fatal(const char* m) { g_fatal.emplace_back(m); }
void record_warning(const char* m) { g_warnings.emplace_back(m); }
// Hands out the scripted answers front to back. Once they run out it answers fail, so a write that
// keeps failing cannot be retried forever. g_raised counts those unscripted calls too.
plat::CriticalAnswer scripted(const plat::CriticalError&) {
    ++g_raised;
    if (g_answers.empty()) return plat::CriticalAnswer::fail;
    const plat::CriticalAnswer a = g_answers.front();
    g_answers.pop_front();
    return a;
}

// Runs the channel on a temporary drive with the printer's device mapped to a file there, so
// device output can be read back like any other file. The channel state, printer tables and hooks
// are globals, so each test starts from freshly built ones.
class Output : public test_support::TempDrive {
protected:
    void SetUp() override {
        TempDrive::SetUp();
        st = PrintState{};
        printers = PrinterTables{};
        prt = OutputChannel{};
        prt_hooks = OutputHooks{};
        prt_hooks.run_command = record_command;
        prt_hooks.fatal = record_fatal;
        prt_hooks.warning = record_warning;
        g_commands.clear();
        g_fatal.clear();
        g_warnings.clear();
        g_answers.clear();
        g_raised = 0;
        // With this file written, the OUT directory exists for the LPT1 mapping and for the C:\OUT
        // names used by the tests.
        put("OUT/KEEP", "");
        plat::devices_unmap_all();
        plat::devices_map("LPT1", "file:C:\\OUT\\LPT1.TXT");
        printers.current.number = 1;
        printers.current.device = "LPT1";
        printers.current.commands[pc_start] = "C<start>";
        printers.current.commands[pc_end] = "C<end>";
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with the channel open. It is closed first, while the
        // hooks, the device mapping and the drive are still there.
        if (prt.open) prtclose();
        plat::critical_install(nullptr);
        plat::devices_unmap_all();
        prt_hooks = OutputHooks{};
        TempDrive::TearDown();
    }
    std::string file(const std::string& rel) const { return test_support::slurp(root + "/" + rel); }
    // One job: open, start, the text, end, close.
    void job(const std::string& text) {
        // An ASSERT in a helper returns from job() alone; the calling test goes on with its next
        // line.
        ASSERT_EQ(prtopen(), 0) << prt.error;
        output_start();
        EXPECT_EQ(prtstr(text.c_str()), 0) << prt.error;
        output_end();
        EXPECT_EQ(prtclose(), 0) << prt.error;
    }
};

TEST(OutputNames, DevicesAndFiles) {
    struct Case { const char* name; bool device; };
    // Case does not matter, but the whole name must match: an extension or a path in front makes
    // it a file name.
    const Case cases[] = {{"lpt1", true}, {"LPT1", true}, {"Prn", true}, {"com2", true},
                          {"CON", true}, {"aux", true}, {"lpt1.txt", false}, {"LPT4", false},
                          {"NUL", false}, {"C:\\OUT\\LPT1", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(is_output_device(c.name), c.device) << c.name;
}

TEST_F(Output, Lpt1IsTheDeviceAndLpt1TxtAFile) {
    st.output_file = "lpt1";
    job("to the device\r\n");
    // The channel is already closed here; output_f still tells what kind it was, H for the device
    // and S for a file.
    EXPECT_EQ(prt.output_f, 'H');
    st.output_file = "lpt1.txt";
    job("to the file\r\n");
    EXPECT_EQ(prt.output_f, 'S');
    // The two files share a name but not a directory: the mapped device writes to OUT, while the
    // bare name lands in the drive's root.
    EXPECT_EQ(file("OUT/LPT1.TXT"), "<start>to the device\r\n<end>");
    EXPECT_EQ(file("LPT1.TXT"), "<start>to the file\r\n<end>");
    // Without a D file the printer's device.
    st.output_file.clear();
    job("x");
    EXPECT_EQ(prt.name, "LPT1");
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(Output, AFileIsAppendedToNeverTruncated) {
    put("OUT/JOB.TXT", "before\r\n");
    st.output_file = "C:\\OUT\\JOB.TXT";
    job("one\r\n");
    job("two\r\n");
    EXPECT_EQ(file("OUT/JOB.TXT"), "before\r\n<start>one\r\n<end><start>two\r\n<end>");
    // A new file is created.
    st.output_file = "C:\\OUT\\NEW.TXT";
    job("new");
    EXPECT_EQ(file("OUT/NEW.TXT"), "<start>new<end>");
}

TEST_F(Output, QueuingOpensNothingAndSendsNothing) {
    for (char q : {'N', 'n'}) {
        st.queue_f = q;
        st.output_file = "C:\\OUT\\Q.TXT";
        job("queued");
        // The full count comes back although nothing is written, so callers need no special case
        // for queuing.
        EXPECT_EQ(prt_fwrite("abc", 3), 3);
        EXPECT_EQ(prtchr('x'), 0);
        EXPECT_FALSE(prt.open);
        EXPECT_TRUE(g_commands.empty());
        EXPECT_FALSE(plat::dos_exists("C:\\OUT\\Q.TXT"));
    }
}

TEST_F(Output, CookedDeviceStopsAtCtrlZAndWarnsInDebugMode) {
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, C and
    // D would become part of it.
    const char data[] = "AB\x1A" "CD";
    ASSERT_EQ(prtopen(), 0);
    // The short count is the result: two bytes went out before the 0x1A. Debug mode adds the
    // warning but changes neither the count nor the bytes.
    EXPECT_EQ(prt_fwrite(data, 5), 2);
    EXPECT_TRUE(g_warnings.empty());
    st.debug_mode = true;
    EXPECT_EQ(prt_fwrite(data, 5), 2);
    EXPECT_EQ(g_warnings, std::vector<std::string>{"prt_fwrite() write error due to CTRL-Z in data"});
    ASSERT_EQ(set_raw(), 0);
    EXPECT_EQ(prt_fwrite(data, 5), 5);
    ASSERT_EQ(set_cooked(), 0);
    EXPECT_EQ(prtchr(0x1A), 0);   // a cooked device takes nothing of it
    EXPECT_EQ(prtclose(), 0);
    // Two cooked writes leave AB each, the raw one all five bytes, and the single 0x1A nothing: 2
    // + 2 + 5 = 9. No start or end text appears, since output_start() and output_end() were not
    // called.
    EXPECT_EQ(file("OUT/LPT1.TXT"), std::string("ABAB" "AB\x1A" "CD", 9));
    // A file is written as it is, and has no modes.
    st.output_file = "C:\\OUT\\Z.TXT";
    ASSERT_EQ(prtopen(), 0);
    EXPECT_EQ(prt_fwrite(data, 5), 5);
    EXPECT_EQ(set_raw(), 1);
    EXPECT_EQ(set_cooked(), 1);
    EXPECT_EQ(prtclose(), 0);
    EXPECT_EQ(file("OUT/Z.TXT"), std::string(data, 5));
    EXPECT_EQ(set_raw(), 1);  // closed
}

// A file output that cannot take a write: the Part's message, and the file
// ends with the last write that went whole. The report is not touched.
TEST_F(Output, AWriteErrorLeavesTheFileWholeUpToTheLastWrite) {
    struct Case {
        const char* what;
        int (*write)();
        const char* message;
    };
    const Case cases[] = {
        {"prtstr", [] { return prtstr("abcdefghij"); }, "prtstr() fputs write error"},
        {"prt_fwrite", [] { return int(prt_fwrite("abcdefghij", 10)); }, "prt_fwrite() fwrite write error"},
        {"prtchr", [] { return prtchr('a') + prtchr('b'); }, "prtchr() fputc write error"},
    };
    put("DATA/JONES.KOR", "the report");
    st.output_file = "C:\\OUT\\JOB.TXT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("OUT/JOB.TXT", "");
        g_fatal.clear();
        ASSERT_EQ(prtopen(), 0);
        EXPECT_EQ(prtstr("0123456789"), 0);
        {
            // The file already holds 10 bytes. A limit of 16 leaves room for 6 of the next 10, yet
            // none of them may remain. For prtchr a limit of 11 lets one single-byte write through
            // and stops the other, so the file ends at 11 bytes.
            test_support::FileSizeLimit limit(c.write == cases[2].write ? 11 : 16);
            EXPECT_NE(c.write(), 0);
        }
        EXPECT_EQ(prt.error, c.message);
        EXPECT_EQ(g_fatal, std::vector<std::string>{c.message});
        prtclose();
        EXPECT_EQ(file("OUT/JOB.TXT"), c.write == cases[2].write ? "0123456789a" : "0123456789");
    }
    EXPECT_EQ(file("DATA/JONES.KOR"), "the report");
}

TEST_F(Output, DeviceErrorsGoToTheCriticalHandlerFirst) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    plat::devices_map("LPT1", "node:/dev/full");
    plat::critical_install(scripted);
    // The first failure is answered with retry, the second with fail, so one prtstr() raises the
    // handler twice. The later prt_fwrite() finds no answers left and fails at once, returning -1
    // instead of a count.
    g_answers = {plat::CriticalAnswer::retry, plat::CriticalAnswer::fail};
    ASSERT_EQ(prtopen(), 0);
    EXPECT_EQ(prtstr("x"), 1);
    EXPECT_EQ(g_raised, 2);
    EXPECT_EQ(g_fatal, std::vector<std::string>{"prtstr() write error"});
    EXPECT_EQ(prt_fwrite("y", 1), -1);
    EXPECT_EQ(prt.error, "prt_fwrite() write error");
}

TEST_F(Output, OpenAndCloseErrors) {
    struct Case {
        std::string name, mapping, message;
    };
    // An empty mapping leaves the devices as they are, so LPT2 is tried without one. The message
    // says fopen for files and open for devices, followed by the DOS error text and the name.
    const std::vector<Case> cases = {
        {"C:\\NONE\\JOB.TXT", "", "prtopen() fopen error Path not found [C:\\NONE\\JOB.TXT]"},
        {"LPT2", "", "prtopen() open error Drive not ready [LPT2]"},
        {"COM1", "pipe:/nonexistent/lp", "prtopen() open error File not found [COM1]"},
    };
    for (const Case& c : cases) {
        st.output_file = c.name;
        if (!c.mapping.empty()) plat::devices_map(c.name, c.mapping);
        EXPECT_EQ(prtopen(), 1);
        EXPECT_EQ(prt.error, c.message);
        EXPECT_FALSE(prt.open);
    }
    // A print command that fails: the output did not reach the printer.
    plat::devices_map("LPT3", "pipe:false");
    st.output_file = "LPT3";
    ASSERT_EQ(prtopen(), 0);
    // The false command exits with a failure status, which is reported at close and not at open.
    // The channel still counts as closed afterwards.
    EXPECT_EQ(prtclose(), 1);
    EXPECT_EQ(prt.error, "prtclose() close error");
    EXPECT_FALSE(prt.open);
    // Writing without an open channel is an error, not output lost silently.
    EXPECT_EQ(prtstr("x"), 1);
    EXPECT_EQ(prt.error, "prtstr() write error");
}

TEST_F(Output, StartAndEndCommands) {
    struct Case {
        bool resuming;
        char function, queue;
        std::vector<std::string> want;
    };
    // The function letter is the first character of stateline, as in "J~A1~". When resuming, J
    // leaves out the start command, while q, C and f send it again. Queue N sends neither command.
    const std::vector<Case> cases = {
        {false, 0, 'F', {"C<start>", "C<end>"}},
        {true, 'J', 'F', {"C<end>"}},
        {true, 'q', 'F', {"C<start>", "C<end>"}},
        {true, 'C', 'F', {"C<start>", "C<end>"}},
        {true, 'f', 'F', {"C<start>", "C<end>"}},
        {false, 0, 'N', {}},
    };
    for (const Case& c : cases) {
        g_commands.clear();
        st.resuming = c.resuming;
        st.stateline = c.function ? std::string(1, c.function) + "~A1~" : "";
        st.queue_f = c.queue;
        output_start();
        output_end();
        EXPECT_EQ(g_commands, c.want) << c.resuming << c.function << c.queue;
    }
}

// A form feed at the start of the end command is left out when the job's
// last page has just ended with one: a second would feed a blank sheet.
TEST_F(Output, AnEndFormFeedAfterAPagesOwnFormFeedIsNotSent) {
    struct Case {
        const char* end;
        std::string text, printed;
    };
    // Only a form feed that leads the end command is dropped, and the rest of the command still
    // goes out: "\f\x1B@" after a page ending in "\f" sends just "\x1B@".
    const Case cases[] = {
        {"C\f", "page\r\n\f", "<start>page\r\n\f"},
        {"C\f", "lines\r\n", "<start>lines\r\n\f"},
        {"C\f\x1B@", "page\f", "<start>page\f\x1B@"},
        {"C\x1B@", "page\f", "<start>page\f\x1B@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        // Output is appended, so the previous case's text has to go first.
        std::remove((root + "/OUT/LPT1.TXT").c_str());
        printers.current.commands[pc_end] = c.end;
        job(c.text);
        EXPECT_EQ(file("OUT/LPT1.TXT"), c.printed);
    }
}

TEST_F(Output, AResumedJobWritesToItsDFileAgain) {
    // Static, so that the lambda can set it without a capture. It is reset by hand because a
    // static keeps its value if the test is run again in the same process.
    static bool redrawn;
    redrawn = false;
    prt_hooks.resume_output_name = [] { st.output_file = "C:\\OUT\\AGAIN.TXT"; };
    prt_hooks.redraw_status = [] { redrawn = true; };
    st.resuming = true;
    job("x");
    // No D position: the printer's device.
    EXPECT_FALSE(plat::dos_exists("C:\\OUT\\AGAIN.TXT"));
    // With a D block and command set, opening a resumed job asks resume_output_name for the file
    // name. The name is cleared below, so AGAIN.TXT can only come from that hook.
    st.d_block = 2;
    st.d_command = 5;
    st.output_file.clear();
    job("y");
    EXPECT_TRUE(redrawn);
    // A resumed job sends no start command (its first start did).
    EXPECT_EQ(file("OUT/AGAIN.TXT"), "y<end>");
}

}  // namespace
