// Print jobs through the launcher: an item of the main menu runs its PAK on
// the printer file; a program run as a child stops the job by its exit code
// (Z) or not (W); a hand-over ends the print program, the launcher runs the
// program and the restart, and the job goes on after the command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace {

using test_support::Session;

class PakRunProgram : public test_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Programs of our own for the scripts to run: exit codes 0 and 1.
        std::string ini = inst.read("TARVRUN.INI");
        const std::string head = "[program_map]\n";
        const size_t at = ini.find(head);
        ASSERT_NE(at, std::string::npos);
        ini.insert(at + head.size(), "GOOD = /bin/true\nBAD = /bin/false\n");
        inst.put("TARVRUN.INI", ini);
    }
    // The test's script as item A, and no extra script: a queue prints
    // item C when there is one.
    void pak(const std::string& commands) {
        std::filesystem::remove(inst.host("C:\\PAK\\KOR-X.PAK"));
        inst.put("C:\\PAK\\KOR-A.PAK",
                 "V 110787\nT Test job\nT Page 1\nN 1 1 0 0 0\n" + commands + "*\n");
    }
    // The printer file's defaults: Q queues the jobs, S runs W and Z as
    // children.
    void defaults(bool queue, bool spawn) {
        std::string pcd = inst.read("C:\\PAK\\TARV.PCD");
        const std::string shipped = "T F\nT 1\nT N\nT N\nT S\n";
        const size_t at = pcd.find(shipped);
        ASSERT_NE(at, std::string::npos);
        pcd.replace(at, shipped.size(), std::string("T F\nT 1\nT ") + (queue ? "Q" : "N") + "\nT N\nT " +
                                            (spawn ? "S" : "N") + "\n");
        inst.put("C:\\PAK\\TARV.PCD", pcd);
    }
    void spawning(bool on) { defaults(false, on); }
    std::string printed() const { return inst.read("C:\\OUT\\PRN.TXT"); }
};

TEST_F(PakRunProgram, ChildProgramsStopTheJobByExitCodeUnderZOnly) {
    spawning(true);
    struct Case {
        const char* command;
        std::string printed;
    };
    // The shipped printer's end command sends a form feed.
    const std::vector<Case> cases = {
        {"W GOOD", "before\r\nafter\r\n\f"},
        {"W BAD", "before\r\nafter\r\n\f"},
        {"Z GOOD", "before\r\nafter\r\n\f"},
        {"Z BAD", "before\r\n\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        inst.put("C:\\OUT\\PRN.TXT", "");
        pak("C \"before\" 13 10\n" + std::string(c.command) + " one two\nC \"after\" 13 10\n");
        const Session s = inst.session("pkor DEMO.KOR", "Enter F3 Y q");
        EXPECT_EQ(printed(), c.printed) << s.run_log;
        ASSERT_FALSE(s.runs.empty());
        EXPECT_EQ(s.runs[0].exit, "0");
        EXPECT_EQ(s.runs.size(), 1u) << s.run_log;   // the child is not a launcher run
    }
}

TEST_F(PakRunProgram, HandOverRestartsThePrintProgramAndTheJobGoesOn) {
    pak("C \"before\" 13 10\nO GOOD one two\nC \"after\" 13 10\n");
    // Enter prints item A; after the restart F3 and Y leave to the form
    // program, whose F3 and Y go back to the selector.
    const Session s = inst.session("kor DEMO.KOR", "F1 Alt-P Enter F3 Y F3 Y q");
    ASSERT_GE(s.runs.size(), 4u) << s.run_log;
    EXPECT_EQ(s.runs[1].command, "C:\\BIN\\PKOR DEMO.KOR");
    EXPECT_EQ(s.runs[1].exit, "0");
    EXPECT_EQ(s.runs[1].next_command, "GOOD one two");
    const std::string& back = s.runs[1].return_command;
    ASSERT_EQ(back.rfind("pkor.exe DEMO.KOR J~A1~", 0), 0u) << back;
    EXPECT_EQ(back.substr(back.size() - 20), " C:\\BIN\\KOR DEMO.KOR");
    EXPECT_EQ(s.runs[2].command, "GOOD one two");
    EXPECT_EQ(s.runs[3].command, back);
    EXPECT_EQ(s.runs[3].exit, "0");
    EXPECT_EQ(s.runs[3].next_command, "C:\\BIN\\KOR DEMO.KOR");
    // The output was closed for the hand-over, not ended; the restart goes
    // on after the O command and ends the job.
    EXPECT_EQ(printed(), "before\r\nafter\r\n\f");
}

TEST_F(PakRunProgram, HandOverInAQueueRestartsOnTheQueueAndTheWalkGoesOn) {
    const std::string demo = inst.read("C:\\DATA\\DEMO.KOR");
    inst.put("C:\\DATA\\R1.KOR", demo);
    inst.put("C:\\DATA\\R2.KOR", demo);
    const std::string queue = "R1.KOR\nR2.KOR\n";
    inst.put("C:\\DATA\\LIST.Q", queue);
    pak("E C:\\OUT\\LOG.TXT before &FILE&\nC 'x'\nO GOOD\nE C:\\OUT\\LOG.TXT after &FILE&\nC 'y'\n");
    const Session s = inst.session("pkor LIST.Q", "q");
    std::vector<std::string> commands;
    for (const auto& r : s.runs) commands.push_back(r.command.substr(0, 20));
    EXPECT_EQ(commands, (std::vector<std::string>{"pkor LIST.Q", "GOOD", "pkor.exe LIST.Q J~A1", "GOOD",
                                                  "pkor.exe LIST.Q J~A1"}))
        << s.run_log;
    EXPECT_EQ(printed(), "xy\fxy\f");
    EXPECT_EQ(inst.read("C:\\OUT\\LOG.TXT"), "before R1\r\nafter R1\r\nbefore R2\r\nafter R2\r\n");
    EXPECT_EQ(inst.read("C:\\DATA\\LIST.Q"), queue);
}

TEST_F(PakRunProgram, WAndZHandOverWhenNotSpawning) {
    spawning(false);
    pak("C \"before\" 13 10\nZ BAD\nC \"after\" 13 10\n");
    const Session s = inst.session("pkor DEMO.KOR", "Enter F3 Y q");
    ASSERT_GE(s.runs.size(), 3u) << s.run_log;
    EXPECT_EQ(s.runs[1].command, "BAD");
    // The launcher reports the failed program and goes on with the restart.
    EXPECT_EQ(s.runs[2].command.rfind("pkor.exe DEMO.KOR J~", 0), 0u);
    EXPECT_EQ(printed(), "before\r\nafter\r\n\f");
}

TEST_F(PakRunProgram, DosCommandsRunThroughTheCommandProcessor) {
    inst.put("C:\\DATA\\NOTE.TXT", "note\r\n");
    pak("S COPY C:\\DATA\\NOTE.TXT C:\\OUT\\COPY.TXT & DEL C:\\DATA\\*.*\nB C:\\OUT\\COPY.TXT\n");
    const Session s = inst.session("pkor DEMO.KOR", "Enter F3 Y q");
    // "&" is no command separator: COPY takes it as one more name and fails,
    // and nothing is deleted.
    EXPECT_TRUE(inst.exists("C:\\DATA\\DEMO.KOR"));
    EXPECT_TRUE(inst.exists("C:\\DATA\\NOTE.TXT"));
    EXPECT_EQ(s.runs.size(), 1u) << s.run_log;

    pak("S COPY C:\\DATA\\NOTE.TXT C:\\OUT\\COPY.TXT\nB C:\\OUT\\COPY.TXT\n");
    inst.put("C:\\OUT\\PRN.TXT", "");
    inst.session("pkor DEMO.KOR", "Enter F3 Y q");
    EXPECT_EQ(printed(), "note\r\n\f");
}

TEST_F(PakRunProgram, QueuingSavesTheReportWithAQStatelineAndRunsTheQueuePak) {
    defaults(true, false);
    pak("C \"printed\" 13 10\n");
    inst.put("C:\\PAK\\KOR-Q.PAK",
             "V 110787\nT Queue\nT Queue it\nN 1 1 0 0 0\nE C:\\DATA\\PRINT.Q &FILE&.KOR\n*\n");
    inst.put("C:\\OUT\\PRN.TXT", "");
    Session s = inst.session("pkor DEMO.KOR", "Enter F3 q");
    EXPECT_EQ(inst.read("C:\\DATA\\PRINT.Q"), "DEMO.KOR\r\n") << s.run_log;
    EXPECT_EQ(printed(), "");   // a queued job opens no output
    const std::string report = inst.read("C:\\DATA\\DEMO.KOR");
    ASSERT_GT(report.size(), 40u);
    EXPECT_EQ(report.substr(33, 5), "Q~A1~");

    // Without the queue PAK the job is not queued, and says so.
    std::filesystem::remove(inst.host("C:\\PAK\\KOR-Q.PAK"));
    s = inst.session("pkor DEMO.KOR", "Enter Enter F3 q");
    EXPECT_NE(s.find("Q PAK not found ......... will continue."), nullptr);
    EXPECT_EQ(inst.read("C:\\DATA\\PRINT.Q"), "DEMO.KOR\r\n");
    EXPECT_EQ(printed(), "");
}

}  // namespace
