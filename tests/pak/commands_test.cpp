// Every command type against a file printer, byte for byte; programs run as
// children with their exit codes; DOS commands through the command
// processor; the hand-over's restart and its refusal when it does not fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pak/stateline.h"
#include "platform/devices.h"
#include "platform/keys.h"
#include "tests/pak/pak_run_fixture.h"

namespace {

using namespace pak_test;

// Swaps the process runner for one that notes the arguments and hands out prepared exit codes, so
// that programs named in a test are looked up but never really run.
class Commands : public PakRunTest {
protected:
    void SetUp() override {
        PakRunTest::SetUp();
        runs.clear();
        exit_codes.clear();
        ::unsetenv("COMSPEC");
        // Any executable will do: the runner stands in for the programs.
        plat::process_map_program("TOOL", "/bin/true");
        // The command processor has to be found before the runner is reached; with COMSPEC unset
        // it goes by the name COMMAND.COM.
        plat::process_map_program("COMMAND", "/bin/true");
        // The lambda captures nothing, so it can only use static members; that is why `runs` and
        // `exit_codes` are static and are cleared for each test.
        plat::process_set_runner([](const std::string&, const std::vector<std::string>& argv) {
            runs.push_back(argv);
            plat::RunResult r;
            r.started = true;
            // Codes are used up from the front, one per program; once none are left a program ends
            // with 0.
            r.exit_code = exit_codes.empty() ? 0 : exit_codes.front();
            if (!exit_codes.empty()) exit_codes.erase(exit_codes.begin());
            return r;
        });
    }
    static inline std::vector<std::vector<std::string>> runs;
    static inline std::vector<int> exit_codes;
};

TEST_F(Commands, EachTypeAgainstAFilePrinter) {
    // A CR LF, a lone LF and a Ctrl-Z with a byte behind it, so that each copy option leaves its
    // own trace. The literal is split because \x1ad would be read as a single escape.
    put("IN.TXT", std::string("a\r\nb\nc\x1a" "d", 8));
    // The device writes into a file, so what it received can be compared as bytes.
    plat::devices_map("LPT1", "file:C:\\OUT\\LPT1.TXT");
    // `printed` is what reaches the printer's file. In it, > marks where the printer's output ends
    // and < where it starts again: p><q is a switch away after p and a switch back before q.
    struct Case {
        const char* what;
        std::string pak;
        std::string printed;
        std::string notices;
        std::string file = {}, file_bytes = {};   // another file it leaves
    };
    const std::vector<Case> cases = {
        {"C bytes", block("C 27 \"E\" 'x' 0FFH\n"), "\x1b" "Ex\xff", ""},
        {"B copies the whole file", block("B C:\\IN.TXT\n"), std::string("a\r\nb\nc\x1a" "d", 8), ""},
        {"B /T stops at Ctrl-Z", block("B C:\\IN.TXT /T\n"), "a\r\nb\nc", ""},
        {"B /L puts CR before LF", block("B C:\\IN.TXT/L\n"),
         std::string("a\r\r\nb\r\nc\x1a" "d", 10), ""},
        {"B /R puts LF before CR", block("B C:\\IN.TXT /R\n"),
         std::string("a\n\r\nb\nc\x1a" "d", 9), ""},
        {"B options in either case, together", block("B C:\\IN.TXT /t /l\n"), "a\r\r\nb\r\nc", ""},
        {"B /Z on a file output copies as it is", block("B C:\\IN.TXT /Z\n"),
         std::string("a\r\nb\nc\x1a" "d", 8), ""},
        {"B of a missing file warns and goes on", block("B C:\\NONE.TXT /T\nC 'n'\n"), "n",
         "bcopy(C:\\NONE.TXT) Input file not found\n"},
        {"D to a file ends the printer's output, D back starts it again",
         block("C 'p'\nD C:\\OUT\\SIDE.TXT:\nC 'f'\nD\nC 'q'\n"), "p><q", "", "OUT/SIDE.TXT", "f"},
        {"B /Z passes Ctrl-Z to a device in raw mode, cooked mode stops there",
         block("D LPT1\nB C:\\IN.TXT /Z\nB C:\\IN.TXT\n"), ">", "", "OUT/LPT1.TXT",
         std::string("a\r\nb\nc\x1a" "d", 8) + "a\r\nb\nc"},
        {"B /L to a cooked device leaves out only the Ctrl-Z", block("D LPT1\nB C:\\IN.TXT /L\n"),
         ">", "", "OUT/LPT1.TXT", "a\r\r\nb\r\ncd"},
        {"E appends a line", block("E C:\\LOG.TXT hello  world\nE C:\\LOG.TXT\n"), "", "",
         "LOG.TXT", "hello  world\r\n\r\n"},
        {"E to a directory that is not there", block("E C:\\NODIR\\LOG.TXT x\nC 'n'\n"), "n",
         "docommand() open error [C:\\NODIR\\LOG.TXT]\n"},
        {"K deletes a file; a missing one is no matter",
         block("E C:\\GONE.TXT x\nK C:\\GONE.TXT\nK C:\\NEVER.TXT\nI \"Y\" \"C:\\GONE.TXT\" \"X\"\n"
               "C 'k'\n: X\n"),
         "k", ""},
        {"{ shows its text", block("{ Put in the blue paper\n"), "",
         "INFORMATIONAL: Put in the blue paper\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one drive. E appends to its file, so anything left by an earlier case
        // would show up in the next one.
        std::remove((root + "/OUT/PRINTER.TXT").c_str());
        if (!c.file.empty()) std::remove((root + "/" + c.file).c_str());
        st = PrintState{};
        EXPECT_EQ(run(c.pak), c.printed);
        EXPECT_EQ(notices(), c.notices);
        if (!c.file.empty()) {
            EXPECT_EQ(test_support::slurp(root + "/" + c.file), c.file_bytes);
        }
        pak_notices.kept.clear();
    }
}

TEST_F(Commands, TheOutputFileAndItsPositionAreKept) {
    // The blocks and commands are counted from 0: the D is the second command of the second block,
    // hence 1 and 1.
    run(block("C 'a'\n") + block("C 'b'\nD C:\\OUT\\SIDE.TXT\n"));
    EXPECT_EQ(st.output_file, "C:\\OUT\\SIDE.TXT");
    EXPECT_EQ(st.d_block, 1);
    EXPECT_EQ(st.d_command, 1);
}

TEST_F(Commands, UnknownCommandIsAWarning) {
    EXPECT_NE(docommand("Q what"), 0);
    EXPECT_EQ(notices(), "docommand() unknown [Q what]\n");
}

TEST_F(Commands, ProgramsRunAsChildrenSplitAtBlanksWithoutAShell) {
    // With 'N' a program runs as a child and control comes back; the hand-over test further down
    // sets 'F' instead.
    st.spawn_f = 'N';
    struct Case {
        const char* what;
        std::string pak;
        std::vector<int> codes;
        std::string printed;
        std::string notices;
        int result;
    };
    // Exit code 130 is 128 plus signal 2 and is reported as 0x102. NOPE is mapped to nothing, so
    // the run stops before the runner is called and needs no code.
    const std::vector<Case> cases = {
        {"W ignores the exit code", block("W TOOL 1\nC 'a'\n"), {1}, "a", "", 0},
        {"Z with exit code 0 goes on", block("Z TOOL\nC 'a'\n"), {0}, "a", "", 0},
        {"Z with exit code 1 stops the run silently", block("Z TOOL\nC 'a'\n") + block("C 'b'\n"),
         {1}, "", "", kStopResult},
        {"Z ended by a signal stops with a message", block("Z TOOL\nC 'a'\n"), {130}, "",
         "spawn() CTRL-C or hard error 0x102: TOOL\n", kStopResult},
        {"a program not there stops the run", block("W NOPE x\nC 'a'\n"), {}, "",
         "spawn() File not found: NOPE\n", kStopResult},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((root + "/OUT/PRINTER.TXT").c_str());
        exit_codes = c.codes;
        put("T.PAK", "V 110787\nT Test\n" + c.pak);
        PakError err;
        // print_loaded works on what loadpak has just read, so a failed load must end the test
        // here.
        ASSERT_EQ(loadpak("C:\\T.PAK", err), 0) << err.text();
        EXPECT_EQ(print_loaded(), c.result);
        EXPECT_EQ(printed(), c.printed);
        EXPECT_EQ(notices(), c.notices);
        pak_notices.kept.clear();
    }

    runs.clear();
    // No blank is needed after the W, and several blanks count as one. Quotes do not group: "r s"
    // arrives as two arguments with the quotes still on them.
    EXPECT_EQ(docommand("WTOOL  a;b  $(rm -rf x) 'q' \"r s\" |t"), 0);
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<std::string> want = {"TOOL", "a;b", "$(rm", "-rf", "x)", "'q'", "\"r", "s\"", "|t"};
    EXPECT_EQ(runs[0], want);
}

TEST_F(Commands, DosCommandsGoToTheCommandProcessorAsTheyStand) {
    EXPECT_EQ(docommand("SCOPY C:\\A.TXT+C:\\B.TXT C:\\C.TXT /B & DEL *.* ; echo $(x)"), 0);
    ASSERT_EQ(runs.size(), 1u);
    // Everything after the S travels as one argument behind /C, so splitting it is left to the
    // command processor.
    const std::vector<std::string> want = {"COMMAND.COM", "/C",
                                           "COPY C:\\A.TXT+C:\\B.TXT C:\\C.TXT /B & DEL *.* ; echo $(x)"};
    EXPECT_EQ(runs[0], want);
    EXPECT_EQ(notices(), "");

    // With the mapping gone the processor cannot be found. The notice then ends in the current
    // block and command, set here to 2 and 5.
    plat::process_unmap_all();
    st.cur_block = 2;
    st.cur_command = 5;
    docommand("SDIR");
    EXPECT_EQ(notices(), "system() Program not found: COMMAND.COM [b 2 c 5]\n");
}

TEST_F(Commands, HandOverRestartsWithAJStatelineBeforeTheSavedReturn) {
    restart.name = "JONES.KOR";
    restart.saved_return = "C:\\BIN\\KOR JONES.KOR";
    PakError err;
    ASSERT_EQ(build_stateline('J', err), 0) << err.text();
    // The order is the file name, the stateline, then the saved return, which stays last because
    // it contains blanks of its own.
    EXPECT_EQ(restart_command(st.stateline.c_str()), "pkor.exe JONES.KOR " + st.stateline + " C:\\BIN\\KOR JONES.KOR");

    // A restart longer than the launch block's buffer is refused, not cut:
    // the program stays and the run stops.
    restart.saved_return = "C:\\KORVALE\\PROGRAMS\\KOR.EXE C:\\KORVALE\\REPORTS\\JONES.KOR";
    st.spawn_f = 'F';
    for (const char* cmd : {"OTOOL", "RTOOL", "WTOOL", "ZTOOL"}) {
        // Cleared each time, so that every command has to stop the run by itself; with 'F' even W
        // and Z need the restart.
        pakrun.stop = false;
        docommand(cmd);
        EXPECT_TRUE(pakrun.stop) << cmd;
    }
    EXPECT_TRUE(runs.empty());
    EXPECT_NE(notices().find("at most 124 fit"), std::string::npos) << notices();
}

TEST_F(Commands, HandOverEndsTheProgramWithCodeZero) {
    restart.name = "JONES.KOR";
    // EXPECT_EXIT runs the command in a child process, so the exit does not end the test program.
    // The restart is short enough here, so the same O command goes through.
    EXPECT_EXIT(docommand("OTOOL x"), testing::ExitedWithCode(0), "");
}

TEST_F(Commands, XEndsTheProgramWithItsCode) {
    // One Enter serves both checks, as each child works on its own copy of the keys. The byte
    // after the X is the exit code: 3 ends with 3, while 0xFF ends with 0.
    g_keys = {plat::key::Enter};
    EXPECT_EXIT(docommand("X\x03Out of paper"), testing::ExitedWithCode(3), "");
    EXPECT_EXIT(docommand("X\xff" "Done"), testing::ExitedWithCode(0), "");
}

}  // namespace
