/*
 * Follows DOS device output from a name to where the bytes land. A name such as LPT1 is recognised
 * in a path, a mapping text ties it to a file, program, node, print queue, console or nothing, and
 * the device is then opened, written and closed through the dos_ or device_ calls. A failed write
 * is put to the installed critical handler, whose answer decides between another try and -1.
 * Mappings, drives, the handler and the two script variables outlive a test, so the fixture resets
 * them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/critical.h"
#include "platform/devices.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/video.h"
#include "tests/support/file_limit.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// What scripted_handler was told, in order, so a test can count the questions as well as read
// them.
std::vector<CriticalError> g_raised;
std::deque<CriticalAnswer> g_answers;

// Records the error and gives the next scripted answer. With none left it answers fail, so an
// error that keeps coming back cannot retry for ever.
CriticalAnswer scripted_handler(const CriticalError& e) {
    g_raised.push_back(e);
    if (g_answers.empty()) return CriticalAnswer::fail;
    CriticalAnswer a = g_answers.front();
    g_answers.pop_front();
    return a;
}

class Devices : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override {
        char t[] = "/tmp/tarv-devices-XXXXXX";
        ASSERT_NE(::mkdtemp(t), nullptr);
        root = t;
        fs::create_directories(root + "/c/OUT");
        // Mappings last for the whole process, so old ones are dropped before the new drive is
        // set.
        dosfs_unmap_all();
        dosfs_map_drive('C', root + "/c");
        devices_unmap_all();
        g_raised.clear();
        g_answers.clear();
    }
    void TearDown() override {
        critical_install(nullptr);
        devices_unmap_all();
        dosfs_unmap_all();
        // With an error code remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string get(const std::string& host) const {
        std::ifstream in(host, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

}  // namespace

TEST(DeviceNames, RecognisedInAnyCaseAndDirectory) {
    // An empty `dev` means an ordinary file name. The last part of the path decides: a drive, a
    // directory, one closing colon or a trailing space does not matter, but an extension, as in
    // PRN.TXT, or a second colon does.
    struct Case { const char* in; const char* dev; };
    const Case cases[] = {
        {"PRN", "PRN"}, {"lpt1", "LPT1"}, {"Lpt3:", "LPT3"}, {"com2", "COM2"}, {"aux", "AUX"},
        {"NUL ", "NUL"}, {"con", "CON"}, {"C:\\DATA\\PRN", "PRN"}, {"c:/out/lpt2:", "LPT2"},
        {"C:PRN", "PRN"},
        {"PRN.TXT", ""}, {"LPT9", ""}, {"LPT", ""}, {"COM3", ""}, {"CONSOLE", ""}, {"C:\\PRN\\X", ""},
        {"", ""}, {"C:", ""}, {"LPT1::", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(device_name(c.in), c.dev) << c.in;
}

TEST(DeviceNames, MappingTexts) {
    struct Case { const char* text; bool valid; };
    // The keyword may be in either case. A node needs a full path, and a queue name may not start
    // with '-', which lp would read as an option, or hold shell signs; the one word allowed after
    // it is convert.
    const Case cases[] = {
        {"file:C:\\OUT\\PRN.TXT", true}, {"FILE: /tmp/x", true}, {"pipe:lp -d Q -o raw", true},
        {"node:/dev/usb/lp0", true}, {"console", true}, {" null ", true}, {"NULL", true},
        {"file:", false}, {"pipe:   ", false}, {"node:dev/lp0", false}, {"printer", false},
        {"", false}, {"file:a\x01", false}, {"consoles", false},
        {"cups:Office_Laser", true}, {"CUPS: hp-4050.2 convert", true}, {"cups:Q CONVERT", true},
        {"cups:", false}, {"cups:-h", false}, {"cups:.q", false}, {"cups:a;rm", false},
        {"cups:a/b", false}, {"cups:a$(x)", false}, {"cups:a b", false}, {"cups:Q raw", false},
        {"cups:Q convert x", false}, {"cups:\"a b\"", false},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(device_mapping_valid(c.text, err), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_FALSE(err.empty()) << c.text;
        }
    }
}

TEST_F(Devices, CookedWriteStopsAtCtrlZAndRawWritesAll) {
    devices_map("PRN", "file:C:\\OUT\\PRN.TXT");
    // No DATA directory exists under the mapped drive; the open works because the last part names
    // a device.
    int h = dos_open("C:\\DATA\\prn", dos_open_write);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(dos_is_device_handle(h));
    // Starts as true, so the false below must come from dos_get_raw.
    bool raw = true;
    ASSERT_TRUE(dos_get_raw(h, raw));
    EXPECT_FALSE(raw);
    // Split in two, because \x1A followed directly by "CD" would be read as one longer hex escape.
    const char data[] = "AB\x1A" "CD";
    // Cooked mode ends at the Ctrl-Z: A and B go out, and the count is 2 of 5.
    EXPECT_EQ(dos_write(h, data, 5), 2);
    ASSERT_TRUE(dos_set_raw(h, true));
    EXPECT_EQ(dos_write(h, data, 5), 5);
    ASSERT_TRUE(dos_close(h));
    // Two bytes from the cooked write and five from the raw one make 7.
    EXPECT_EQ(get(root + "/c/OUT/PRN.TXT"), std::string("AB" "AB\x1A" "CD", 7));
}

TEST_F(Devices, FileMappingAppends) {
    const std::string host = root + "/c/OUT/LPT2.TXT";
    // The same file named once by its DOS path and once by its host path, so the second pair of
    // jobs must land after the first.
    for (const std::string& mapping : {std::string("file:C:\\OUT\\LPT2.TXT"), "file:" + host}) {
        devices_map("LPT2", mapping);
        for (const char* job : {"one\r\n", "two\r\n"}) {
            int id = device_open("lpt2:");
            ASSERT_GE(id, 0) << mapping;
            EXPECT_EQ(device_write(id, job, 5), 5);
            EXPECT_TRUE(device_close(id));
        }
    }
    EXPECT_EQ(get(host), "one\r\ntwo\r\none\r\ntwo\r\n");
    // Through a stream the device is raw and text mode adds the CRs.
    FILE* f = dos_fopen("LPT2", "w");
    ASSERT_NE(f, nullptr);
    // Mode "w" does not empty the file behind a device. The Ctrl-Z passes, and the newline becomes
    // CR LF.
    std::fputs("3\x1A\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(get(host), "one\r\ntwo\r\none\r\ntwo\r\n3\x1A\r\n");
}

TEST_F(Devices, FailedWriteToAFileMappingLeavesTheWritesBeforeIt) {
    devices_map("LPT2", "file:C:\\OUT\\LPT2.TXT");
    critical_install(scripted_handler);
    g_answers = {CriticalAnswer::fail};
    const int id = device_open("LPT2");
    ASSERT_GE(id, 0);
    EXPECT_EQ(device_write(id, "0123456789", 10), 10);
    {
        // The file holds 10 bytes, so 16 - 10 = 6 of the next ten fit. The limit ends with this
        // block, before the write of "xy".
        test_support::FileSizeLimit limit(16);
        // Six bytes fit before the limit: they go again with the failed write.
        EXPECT_EQ(device_write(id, "abcdefghij", 10), -1);
    }
    ASSERT_EQ(g_raised.size(), 1u);
    EXPECT_EQ(g_raised[0].code, 10);
    EXPECT_EQ(device_write(id, "xy", 2), 2);
    EXPECT_TRUE(device_close(id));
    // "xy" follows the 9 directly: no part of "abcdef" stayed behind.
    EXPECT_EQ(get(root + "/c/OUT/LPT2.TXT"), "0123456789xy");
}

TEST_F(Devices, PipeMappingFeedsAProgram) {
    const std::string out = root + "/piped.txt";
    devices_map("LPT1", "pipe:tee " + out);
    int id = device_open("LPT1");
    ASSERT_GE(id, 0);
    EXPECT_EQ(device_write(id, "page 1\f", 7), 7);
    EXPECT_TRUE(device_close(id));     // waits for the program
    EXPECT_EQ(get(out), "page 1\f");

    devices_map("LPT1", "pipe:/nonexistent/tarv-printer -x");
    // A program that cannot be started is reported by the open, not left until the close.
    EXPECT_EQ(device_open("LPT1"), -1);
    EXPECT_EQ(dos_last_error(), dos_file_not_found);

    // A program that fails means the output went nowhere.
    devices_map("LPT1", "pipe:false");
    id = device_open("LPT1");
    ASSERT_GE(id, 0);
    // The program starts, so the open succeeds; its exit status is known only once the close has
    // waited for it.
    EXPECT_FALSE(device_close(id));
    EXPECT_EQ(dos_last_error(), dos_write_fault);
}

// cups: runs lp itself, never a shell: the queue is one argument.
TEST_F(Devices, CupsMappingRunsLpWithTheQueue) {
    const std::string bin = root + "/bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/lp") << ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\ncat > \"$0.data\"\n");
    std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    // Put first in PATH, so this lp is found before an installed one.
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    // Without a second word the job is sent with "-o raw"; convert leaves that option out, so the
    // print system may convert the job.
    struct Case { const char* mapping; const char* args; };
    for (const Case& c : {Case{"cups:Office_Laser", "-s\n-d\nOffice_Laser\n-o\nraw\n"},
                          Case{"cups:hp-4050.2 convert", "-s\n-d\nhp-4050.2\n"}}) {
        devices_map("LPT2", c.mapping);
        const int id = device_open("LPT2");
        ASSERT_GE(id, 0) << c.mapping;
        EXPECT_EQ(device_write(id, "page\f", 5), 5);
        EXPECT_TRUE(device_close(id));
        EXPECT_EQ(get(bin + "/lp.args"), c.args) << c.mapping;
        EXPECT_EQ(get(bin + "/lp.data"), "page\f");
    }
    // A queue name that is not one leaves the device not ready.
    devices_map("LPT2", "cups:x;touch " + bin + "/ran");
    EXPECT_EQ(device_open("LPT2"), -1);
    EXPECT_EQ(dos_last_error(), dos_not_ready);
    setenv("PATH", saved.c_str(), 1);
    // The file would exist if a shell had run the part after the semicolon.
    EXPECT_FALSE(std::filesystem::exists(bin + "/ran"));
}

TEST_F(Devices, PipeToAProgramThatHasGoneIsACriticalError) {
    critical_install(scripted_handler);
    devices_map("PRN", "pipe:true");
    int id = device_open("PRN");
    ASSERT_GE(id, 0);
    std::string block(256 * 1024, 'x');      // more than a pipe holds
    long n = 0;
    // The first write may begin before the program has exited, so up to four are tried, stopping
    // at the first -1. Writing to a pipe with no reader raises SIGPIPE, which by default ends the
    // process.
    for (int i = 0; i < 4 && n >= 0; ++i) n = device_write(id, block.data(), block.size());
    EXPECT_EQ(n, -1);                        // and we are still alive
    ASSERT_FALSE(g_raised.empty());
    EXPECT_EQ(g_raised[0].code, 2);
    EXPECT_EQ(g_raised[0].device, "PRN");
    device_close(id);
}

TEST_F(Devices, DeviceErrorAsksTheHandlerEachRetry) {
    // On Linux a write to /dev/full fails with ENOSPC, so the error comes back on a retry.
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    critical_install(scripted_handler);
    g_answers = {CriticalAnswer::retry, CriticalAnswer::fail};
    devices_map("LPT1", "node:/dev/full");
    int h = dos_open("LPT1", dos_open_write);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(h, "abc", 3), -1);
    // One question for the first failure, answered retry, and one for the second, answered fail.
    ASSERT_EQ(g_raised.size(), 2u);
    EXPECT_EQ(g_raised[0].code, 9);          // out of paper, as a port reports it
    EXPECT_EQ(g_raised[0].device, "LPT1");
    EXPECT_EQ(g_raised[0].extended, dos_disk_full);
    // In DOS, bit 15 of the attribute marks a character device rather than a disk.
    EXPECT_EQ(g_raised[0].attribute & 0x8000u, 0x8000u);
    EXPECT_EQ(dos_last_error(), dos_disk_full);

    // Without a handler the write simply fails, asking no one.
    critical_install(nullptr);
    g_raised.clear();
    EXPECT_EQ(dos_write(h, "abc", 3), -1);
    EXPECT_TRUE(g_raised.empty());
    dos_close(h);
}

TEST_F(Devices, UnmappedDevicesAndTheConsole) {
    EXPECT_EQ(dos_open("PRN", dos_open_write), -1);
    EXPECT_EQ(dos_last_error(), dos_not_ready);
    // The mapping text is not refused here; it shows up as a device that is not ready when opened.
    devices_map("COM1", "bogus");
    EXPECT_EQ(device_open("COM1"), -1);
    EXPECT_EQ(dos_last_error(), dos_not_ready);
    // PRN is LPT1 when it has no mapping of its own.
    devices_map("LPT1", "null");
    int prn = device_open("PRN");
    EXPECT_GE(prn, 0);
    device_close(prn);

    // NUL works without a mapping: it takes all that is written, and a read gets 0 bytes, the end
    // of the file.
    int nul = dos_open("nul", dos_open_readwrite);
    ASSERT_GE(nul, 0);
    EXPECT_EQ(dos_write(nul, "xyz", 3), 3);
    char c;
    EXPECT_EQ(dos_read(nul, &c, 1), 0);
    dos_close(nul);

    // Clears the screen first, so the blank at column 2 below shows that nothing after the Ctrl-Z
    // was drawn.
    video_reset();
    int con = dos_open("CON", dos_open_write);
    ASSERT_GE(con, 0);
    EXPECT_EQ(dos_write(con, "Hi\x1Axx", 5), 2);
    dos_close(con);
    EXPECT_EQ(video_get(0, 0).ch, 'H');
    EXPECT_EQ(video_get(0, 1).ch, 'i');
    EXPECT_EQ(video_get(0, 2).ch, ' ');
}

TEST(Critical, EndEndsTheProgram) {
    critical_install([](const CriticalError&) { return CriticalAnswer::end; });
    CriticalError e{2, "LPT1"};
    // EXPECT_EXIT runs the call in a child process, so the test itself goes on and must still
    // remove the handler.
    EXPECT_EXIT(critical_raise(e), ::testing::ExitedWithCode(1), "");
    critical_install(nullptr);
    EXPECT_EQ(critical_raise(e), CriticalAnswer::fail);
}

TEST(Critical, CodesFromErrno) {
    struct Case { int err; int code; };
    // The codes are those of the DOS critical error handler: 0 write protected, 2 not ready, 9 out
    // of paper, 10 write fault, 12 general failure.
    const Case cases[] = {{EROFS, 0}, {ENXIO, 2}, {ENODEV, 2}, {EPIPE, 2}, {ENOSPC, 9},
                          {EIO, 10}, {EBADF, 12}, {EINVAL, 12}};
    for (const Case& c : cases) EXPECT_EQ(critical_code_from_errno(c.err), c.code) << c.err;
}
