// The programs' side of the launcher: the handshake and the command buffers,
// run as whole programs on the headless screen.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>

#include "launch/launch.h"
#include "platform/headless.h"
#include "platform/launch_block.h"
#include "tests/support/files.h"

extern char** environ;
using namespace plat;

using test_support::slurp;
using test_support::bin;

namespace {

struct Block {
    std::string path;
    uint8_t* p = nullptr;
    Block() {
        std::string err;
        path = launch_block_create("/tmp", err);
        p = launch_block_open(path, err);
        p[lb::kMarker] = kLogonMarker;
        p[lb::kModuleCode] = kKorModuleCode;
        p[lb::kHeadSize + lb::kAccessFlags] = 0x05;
    }
    ~Block() { launch_block_remove(path); }
    std::string command(size_t offset) const { return reinterpret_cast<const char*>(p + offset); }
};

struct ProgramRun {
    int code = -1;
    std::string log;  // the screen at every wait
};

// Runs a program headless with a key script; `block` empty runs it without one.
ProgramRun run(const char* program, const std::vector<std::string>& args, const std::string& keys,
               const std::string& block, const char* offset = nullptr) {
    // Drive C: is the working directory: reports the program saves land in a
    // directory of the test's own.
    test_support::TempDir tmp("tarv-drive");
    const std::string drive = tmp.path + "/c", log = tmp.path + "/screen.log";
    std::filesystem::create_directories(drive);
    std::vector<std::string> env = {"TARV_HEADLESS=1", "TARV_KEYS=" + keys,
                                    "TARV_SCREEN_LOG=" + log};
    if (!block.empty()) env.push_back("TARV_BLOCK=" + block);
    if (offset) env.push_back(std::string("TARV_BLOCK_OFFSET=") + offset);
    std::vector<std::string> argv = {bin(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramRun r;
    r.code = test_support::run(argv, env, "", "", drive);
    r.log = slurp(log);
    return r;
}

void script(const char* keys) {
    std::vector<ScriptKey> parsed;
    std::string err;
    parse_key_script(keys, parsed, err);
    headless_start(parsed);
}

}  // namespace

TEST(Handshake, RefusalsEndThroughTheFatalExit) {
    struct Case {
        const char* what;
        void (*spoil)(uint8_t* block);
        const char* offset;
        bool no_block;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"no block", nullptr, nullptr, true, 1, "MUST RUN WITH TARVRUN"},
        {"offset word 1", nullptr, "1", false, 1, "MUST RUN WITH TARVRUN"},
        {"wrong marker", [](uint8_t* b) { b[lb::kMarker] = 0; }, nullptr, false, 1,
         "MUST RUN WITH TARVRUN"},
        {"other form", [](uint8_t* b) { b[lb::kModuleCode] = 0x11; }, nullptr, false, 1,
         "Improper Logon"},
        {"both wrong",
         [](uint8_t* b) {
             b[lb::kMarker] = 0;
             b[lb::kModuleCode] = 0x11;
         },
         nullptr, false, 1, "MUST RUN WITH TARVRUN"},
        {"access 2", [](uint8_t* b) { b[lb::kHeadSize + lb::kAccessFlags] = 2; }, nullptr, false,
         255, "Access Denied"},
    };
    for (const char* program : {"kor", "pkor"}) {
        for (const Case& t : cases) {
            Block b;
            if (t.spoil) t.spoil(b.p);
            // Other keys before Enter are ignored by the wait.
            ProgramRun r = run(program, {"JONES.KOR"}, "x Esc Enter", t.no_block ? "" : b.path, t.offset);
            EXPECT_EQ(r.code, t.code) << program << ": " << t.what;
            // Row 23 holds the message and row 24 the prompt at the wait for Enter.
            EXPECT_NE(r.log.find(std::string(t.message)), std::string::npos) << program << ": " << t.what;
            EXPECT_NE(r.log.find("Hit RETURN when ready"), std::string::npos) << t.what;
            EXPECT_EQ(b.command(0), "") << t.what;
        }
    }
}

TEST(Handshake, AccessBitTwoLetsTheProgramsRun) {
    for (uint8_t flags : {uint8_t(1), uint8_t(4)}) {
        Block b;
        b.p[lb::kHeadSize + lb::kAccessFlags] = flags;
        ProgramRun r = run("kor", {"JONES.KOR"}, "F3 Y", b.path);
        EXPECT_EQ(r.code, 0) << int(flags);
        EXPECT_EQ(b.command(lb::kNextCommand), "picker.exe");
    }
}

TEST(HandOff, KorLeavesForTheFileSelectorOrThePrintProgram) {
    {
        Block b;
        std::memcpy(b.p, "old command that is longer", 27);
        ProgramRun r = run("kor", {"JONES.KOR"}, "F3 Y", b.path);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.log.find("JONES"), std::string::npos);
        // "picker.exe", its NUL and a second NUL; what lies behind is untouched.
        EXPECT_EQ(std::memcmp(b.p, "picker.exe\0\0that is longer", 27), 0);
    }
    {
        Block b;
        b.p[lb::kHeadSize + lb::kUseChooser] = 1;
        run("kor", {"JONES.KOR"}, "F3 Y", b.path);
        EXPECT_EQ(b.command(lb::kNextCommand), "chooser.exe");
    }
    {
        Block b;
        uint8_t* d = b.p + lb::kHeadSize;
        std::strcpy(reinterpret_cast<char*>(d + lb::prog_drive(1)), "C:");
        std::strcpy(reinterpret_cast<char*>(d + lb::prog_dir(1)), "\\BIN\\");
        std::strcpy(reinterpret_cast<char*>(d + lb::prog_name(1)), "KOR");
        std::strcpy(reinterpret_cast<char*>(d + lb::prog_drive(2)), "C:");
        std::strcpy(reinterpret_cast<char*>(d + lb::prog_dir(2)), "\\BIN\\");
        std::strcpy(reinterpret_cast<char*>(d + lb::prog_name(2)), "PKOR");
        EXPECT_EQ(run("kor", {"JONES.KOR"}, "F1 Alt-P", b.path).code, 0);
        EXPECT_EQ(b.command(lb::kNextCommand), "C:\\BIN\\PKOR JONES.KOR");
        EXPECT_EQ(b.command(lb::kReturnCommand), "C:\\BIN\\KOR JONES.KOR");
        // pkor keeps the return command and hands it back as the next one
        // (here after the warning that the report is not there).
        EXPECT_EQ(run("pkor", {"JONES.KOR"}, "Enter", b.path).code, 0);
        EXPECT_EQ(b.command(lb::kNextCommand), "C:\\BIN\\KOR JONES.KOR");
        EXPECT_EQ(b.p[lb::kModuleCode], kKorModuleCode);
    }
    {
        // Without a report name kor leaves the block as it found it.
        Block b;
        std::strcpy(reinterpret_cast<char*>(b.p), "C:\\BIN\\KOR OLD.KOR");
        EXPECT_EQ(run("kor", {}, "", b.path).code, 0);
        EXPECT_EQ(b.command(0), "C:\\BIN\\KOR OLD.KOR");
    }
}

TEST(CommandBuffers, LongCommandsAreRefusedNotCut) {
    Block b;
    ::setenv("TARV_BLOCK", b.path.c_str(), 1);
    attach_launch_block(kKorModuleCode);
    const std::string fits(kMaxCommand, 'a');
    EXPECT_EQ(set_next_command(fits.c_str()), 0);
    EXPECT_EQ(b.command(lb::kNextCommand), fits);
    EXPECT_EQ(b.p[kMaxCommand + 1], 0);
    EXPECT_EQ(b.p[lb::kReturnCommand], 0);  // the second NUL stays inside the buffer

    // One more character is refused after a key; the buffer keeps its text.
    script("Enter");
    const std::string too_long(kMaxCommand + 1, 'b');
    EXPECT_NE(set_return_command(too_long.c_str()), 0);
    EXPECT_EQ(b.command(lb::kReturnCommand), "");

    EXPECT_EQ(set_return_command("C:\\BIN\\KOR JONES.KOR"), 0);
    char buf[126];
    EXPECT_EQ(get_return_command(buf, sizeof buf), 20);
    EXPECT_STREQ(buf, "C:\\BIN\\KOR JONES.KOR");
    char small[8];
    EXPECT_EQ(get_return_command(small, sizeof small), -1);
    EXPECT_STREQ(small, "");

    set_module_code(0x22);
    EXPECT_EQ(b.p[lb::kModuleCode], 0x22);
    b.p[lb::kMarker] = 0;
    set_module_code(0x33);  // only a block with the marker is stamped
    EXPECT_EQ(b.p[lb::kModuleCode], 0x22);
    launch_detach();
    EXPECT_EQ(set_next_command("x"), 0);  // no block: nothing happens
    ::unsetenv("TARV_BLOCK");
}

