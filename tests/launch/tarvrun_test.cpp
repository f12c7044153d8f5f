// The launcher: which command runs after which, the file selector driven by
// keys, the installation it writes, and the program as a whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "form/report.h"
#include "pak/stateline.h"
#include "platform/config.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "platform/video.h"
#include "print/printer_tables.h"
#include "print/state.h"
#include "tools/tarvrun/tarvrun.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/temp_drive.h"

extern char** environ;
using namespace plat;
using namespace tarvrun;
namespace fs = std::filesystem;

using test_support::slurp;
using test_support::TempDir;

namespace {

// Writes the text, its terminating zero and a second zero, so size + 2 bytes must fit in the block
// from offset on. The runner below takes two zero bytes as an empty next command, and this keeps
// the same ending behind a filled one.
void put_command(uint8_t* block, size_t offset, const std::string& text) {
    std::memcpy(block + offset, text.c_str(), text.size() + 1);
    block[offset + text.size() + 1] = 0;
}

// ---- the command loop --------------------------------------------------------

// One program run as the recording runner plays it: the command it expects
// and what the program leaves behind.
struct Step {
    // Compared with the arguments joined by single blanks, not with the line as it stood in the
    // block.
    std::string command;
    int exit_code = 0;
    // Without a value the runner leaves the block's bytes as they are. That is how a step plays a
    // program that ended without handing over.
    std::optional<std::string> next, ret;
};

// Runs run_loop on a launch block in memory, with no real process behind it. The runner set in
// SetUp takes the next Step for each run, writes that step's commands into the block as the
// program would, and returns its exit code. The selector, notice and log callbacks record what the
// loop does, and the tests compare these records afterwards.
class Loop : public ::testing::Test {
protected:
    std::vector<uint8_t> block = std::vector<uint8_t>(kLaunchBlockSize);
    std::deque<Step> steps;
    std::vector<std::string> runs;
    // When this is empty the selector answers nullopt, which ends the loop, so a test that sets no
    // choices stops at the first selector.
    std::deque<std::optional<std::string>> choices;   // what the selector answers
    std::vector<std::string> selector_messages;
    std::vector<std::vector<std::string>> notices;
    std::vector<RunRecord> records;
    LoopIo io;

    void SetUp() override {
        config_fill_block(Config{}, block.data());
        // The program map and the runner are process-wide, so mappings from an earlier test are
        // dropped before these three are made. Names not mapped here, such as OCRFILL or XYZ, take
        // the loop's other paths: a notice instead of a run.
        process_unmap_all();
        for (const char* p : {"KOR", "PKOR", "MAPPED"}) process_map_program(p, "/bin/true");
        // The lambda holds a pointer to this fixture, so TearDown has to take the runner out again
        // before the object is gone.
        process_set_runner([this](const std::string&, const std::vector<std::string>& argv) {
            std::string line;
            // Joining argv loses the original spacing: "c:\\bin\\kor  a.kor" with two blanks
            // arrives here as "c:\\bin\\kor a.kor", which is how the steps have to spell it.
            for (const auto& w : argv) line += (line.empty() ? "" : " ") + w;
            runs.push_back(line);
            // Every program starts with an empty next_command and our module code.
            EXPECT_EQ(block[lb::kNextCommand], 0) << line;
            EXPECT_EQ(block[lb::kNextCommand + 1], 0) << line;
            EXPECT_EQ(block[lb::kModuleCode], kKorModuleCode) << line;
            // Cleared after the check, so the next run passes only if the loop writes the module
            // code again and does not rely on what was left from the run before.
            block[lb::kModuleCode] = 0;
            // ADD_FAILURE marks the test but does not leave the function. The return keeps front()
            // from being called on an empty deque, and a success without a next command lets the
            // loop come to its end.
            if (steps.empty()) {
                ADD_FAILURE() << "unexpected run: " << line;
                return RunResult{true, 0, ""};
            }
            Step s = steps.front();
            steps.pop_front();
            EXPECT_EQ(line, s.command);
            if (s.next) put_command(block.data(), lb::kNextCommand, *s.next);
            if (s.ret) put_command(block.data(), lb::kReturnCommand, *s.ret);
            return RunResult{true, s.exit_code, ""};
        });
        io.selector = [this](const std::string& message) -> std::optional<std::string> {
            selector_messages.push_back(message);
            if (choices.empty()) return std::nullopt;
            auto c = choices.front();
            choices.pop_front();
            return c;
        };
        io.notice = [this](const std::vector<std::string>& lines) { notices.push_back(lines); };
        io.log = [this](const RunRecord& r) { records.push_back(r); };
    }
    void TearDown() override {
        process_set_runner({});
        process_unmap_all();
        // The runner catches runs too many; this catches runs too few, such as a loop that went to
        // the selector early.
        EXPECT_TRUE(steps.empty()) << steps.size() << " expected runs did not happen";
    }
    void run(const std::string& first) { run_loop(block.data(), first, io); }
};

const std::string kKorJones = "C:\\BIN\\KOR JONES.KOR", kPkorJones = "C:\\BIN\\PKOR JONES.KOR";

// Each program names its successor: kor hands over to PKOR, PKOR hands back to KOR, and KOR names
// picker.exe. That name is answered by the selector callback, so there are three runs and three
// records but no fourth run, and the message is empty because nothing failed.
TEST_F(Loop, FollowsNextCommandsUntilTheSelector) {
    steps = {{"kor JONES.KOR", 0, kPkorJones, kKorJones},
             {kPkorJones, 0, kKorJones, {}},
             {kKorJones, 0, "picker.exe", {}}};
    run("kor JONES.KOR");
    EXPECT_EQ(runs.size(), 3u);
    EXPECT_EQ(selector_messages, std::vector<std::string>{""});
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].command, "kor JONES.KOR");
    EXPECT_EQ(records[0].exit, "0");
    EXPECT_EQ(records[0].next_command, kPkorJones);
    EXPECT_EQ(records[0].return_command, kKorJones);
    EXPECT_EQ(records[2].next_command, "picker.exe");
}

TEST_F(Loop, ReturnCommandIsUsedOnceAfterEachHandOver) {
    const std::string scan = "OCRFILL.EXE /i: /o:C:\\DATA\\JONES.KOR";
    // The scan program is outside: its notice, then back to the form program,
    // which hands over to it a second time with the same return command.
    steps = {{kKorJones, 0, scan, kKorJones},
             {kKorJones, 0, scan, kKorJones},
             {kKorJones, 0, {}, {}}};
    run(kKorJones);
    EXPECT_EQ(runs.size(), 3u);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(std::find(notices[0].begin(), notices[0].end(), scan), notices[0].end());
    // The last run left nothing new: the used return command is not run again.
    EXPECT_EQ(selector_messages.size(), 1u);
    // Outside commands are logged as well, so the order is run, scan, run, scan, run: three runs
    // and two notices make five records.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1].command, scan);
    EXPECT_EQ(records[1].exit, "outside");
}

// The return command written by the first step has to survive the second run, because PKOR exits
// with 3 and writes neither command. The loop then takes KOR JONES from there.
TEST_F(Loop, FailedProgramFallsBackOnTheReturnCommand) {
    steps = {{kKorJones, 0, kPkorJones, kKorJones},
             {kPkorJones, 3, {}, {}},            // ended without handing back
             {kKorJones, 0, {}, {}}};
    run(kKorJones);
    EXPECT_EQ(runs, (std::vector<std::string>{kKorJones, kPkorJones, kKorJones}));
}

TEST_F(Loop, SelectorChoiceStartsANewChain) {
    choices = {std::string("C:\\BIN\\KOR SMITH.KOR"), std::nullopt};
    // The second step leaves no return command of its own. If the one from this step outlived the
    // selector, the loop would run JONES after SMITH failed, and the runner would report an
    // unexpected run.
    steps = {{kKorJones, 0, "C:\\TARV\\PICKER.EXE", kKorJones},   // return left from before
             {"C:\\BIN\\KOR SMITH.KOR", 5, {}, {}}};
    run(kKorJones);
    // The failure of SMITH does not lead back to JONES, and the selector says why.
    ASSERT_EQ(selector_messages.size(), 2u);
    EXPECT_EQ(selector_messages[0], "");
    EXPECT_NE(selector_messages[1].find("exit code 5"), std::string::npos) << selector_messages[1];
}

TEST_F(Loop, StartsWithTheSelectorWithoutACommand) {
    choices = {std::nullopt};
    // A first command of blanks only counts as none.
    run("   ");
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(selector_messages.size(), 1u);
}

// What counts is failures of the same command directly after each other. The first failure of a is
// forgotten because b ran in between; then a fails with 2, its respelled form fails with 2, and
// the a named next is not started. That makes four runs, and the selector's message gives the
// reason.
TEST_F(Loop, CommandFailingTwiceInARowIsNotRunAThirdTime) {
    const std::string a = "C:\\BIN\\KOR A.KOR", b = "PKOR A.KOR";
    steps = {{a, 1, b, {}},   // a failure, then another command in between
             {b, 0, a, {}},
             {a, 2, "c:\\bin\\kor  a.kor", {}},   // the same line, other case and spacing
             {"c:\\bin\\kor a.kor", 2, a, {}}};
    run(a);
    EXPECT_EQ(runs.size(), 4u);
    ASSERT_EQ(selector_messages.size(), 1u);
    EXPECT_NE(selector_messages[0].find("twice"), std::string::npos) << selector_messages[0];
}

TEST_F(Loop, UnresolvedProgramShowsNotFoundAndGoesOn) {
    steps = {{kKorJones, 0, "XYZ.EXE /A", kKorJones}, {kKorJones, 0, {}, {}}};
    run(kKorJones);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::vector<std::string>{"Program not found: XYZ.EXE"});
    // Two runs and the command that did not resolve. The latter is logged although nothing was
    // started, and the loop goes on with the return command left by the first run.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].exit, "not-found");
    EXPECT_EQ(runs.size(), 2u);
}

// classify_command puts PENLINE among the outside programs, which would normally give a notice. An
// entry in the program map comes before that, and the command runs like any other.
TEST_F(Loop, OutsideProgramRunsWhenTheMapNamesIt) {
    process_map_program("PENLINE", "/bin/true");
    steps = {{"C:\\BIN\\PENLINE.EXE JONES.KOP", 0, {}, {}}};
    run("C:\\BIN\\PENLINE.EXE JONES.KOP");
    EXPECT_TRUE(notices.empty());
}

// Only the program's own name decides: drive, directory, extension and case are left out, and so
// are the arguments, as KOR PICKER.EXE shows. The whole name has to match, so PICKERS.EXE is a
// plain program.
TEST(ClassifyCommand, SelectorAndOutsidePrograms) {
    struct Case { const char* line; CommandKind kind; };
    const Case cases[] = {
        {"picker.exe", CommandKind::selector},      {"C:\\TARV\\CHOOSER.EXE", CommandKind::selector},
        {"Picker", CommandKind::selector},          {"OCRFILL.EXE /i: /o:X", CommandKind::outside},
        {"d:scrutor.exe A /S:3", CommandKind::outside}, {"C:\\BIN\\PENLINE.EXE", CommandKind::outside},
        {"APEX.EXE", CommandKind::outside},         {"spooler.com JONES.KOD", CommandKind::outside},
        {"C:\\BIN\\KOR PICKER.EXE", CommandKind::program}, {"PICKERS.EXE", CommandKind::program},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_command(c.line), c.kind) << c.line;
}

// ---- the file selector on the headless screen ----------------------------------

class Selector : public test_support::TempDrive {
protected:
    std::vector<uint8_t> block = std::vector<uint8_t>(kLaunchBlockSize);
    // The colour table's offset counts from the end of the block's head, so both offsets are
    // added. Tests compare with these values rather than fixed attributes.
    uint8_t colour(int i) const { return block[lb::kHeadSize + lb::kColourTable + size_t(i)]; }

    // The base SetUp comes first because the directories are made under its root. With throwing on
    // exhaustion switched on, a selector that still waits when the script is used up ends in
    // ScriptExhausted, which drive_until_wait depends on.
    void SetUp() override {
        TempDrive::SetUp();
        fs::create_directories(root + "/DATA");
        fs::create_directories(root + "/DEFAULT");
        config_fill_block(Config{}, block.data());
        video_reset();
        headless_throw_on_exhaustion(true);
    }
    // Each file tests one thing: ten bytes in SMITH for the Size column, a lower-case name on disk
    // that is listed in capitals, a file with another extension that must stay out, and a
    // DEFAULTS.KOR whose size of 777 would give it away on the screen.
    void reports() {
        put("DATA/SMITH.KOR", "0123456789");
        put("DATA/ADAMS.KOR");
        put("DATA/jones.kor");
        put("DATA/NOTES.TXT");
        put("DATA/DEFAULTS.KOR", std::string(777, 'd'));   // not the one kor opens
    }
    static std::vector<ScriptKey> keys(const std::vector<uint16_t>& codes) {
        std::vector<ScriptKey> out;
        for (uint16_t k : codes) out.push_back({k, false});
        return out;
    }
    // Good for ASCII only, where a character is its own key code. Where char is signed, a byte
    // above 127 would turn into some other 16-bit value.
    static std::vector<uint16_t> typed(const std::string& s) {
        return std::vector<uint16_t>(s.begin(), s.end());
    }
    // The keys must lead the selector to an answer, or it throws when they run out. An empty
    // result means the user left without choosing a command.
    std::optional<std::string> drive(const std::vector<uint16_t>& codes, const std::string& message = "") {
        headless_start(keys(codes));
        return file_selector(block.data(), message);
    }
    // Shows the selector after the keys and stops at the next wait.
    void drive_until_wait(const std::vector<uint16_t>& codes, const std::string& message = "") {
        headless_start(keys(codes));
        EXPECT_THROW(file_selector(block.data(), message), ScriptExhausted);
    }
    // Gives the topmost row holding the text, or -1 when there is none; the tests use -1 to show
    // that something is not listed.
    static int row_of(const std::string& text) {
        for (int r = 0; r < kRows; ++r)
            if (screen_row(r).find(text) != std::string::npos) return r;
        return -1;
    }
};

TEST_F(Selector, ListsTheReportsAndDefaults) {
    reports();
    drive_until_wait({});
    EXPECT_NE(row_of("KORVALE File Selector"), -1) << screen_text();
    EXPECT_EQ(video_get(0, 0).ch, 0xC9);   // double-line frame
    EXPECT_EQ(video_get(0, 0).attr, colour(1));
    const int adams = row_of("ADAMS.KOR"), defaults = row_of("DEFAULTS.KOR"),
              jones = row_of("JONES.KOR"), smith = row_of("SMITH.KOR");
    // Rows are addressed as adams - 1 further down, so the test stops here if ADAMS is missing or
    // has no row above it.
    ASSERT_GT(adams, 0) << screen_text();
    // DEFAULTS comes first, from the defaults directory, where it is not
    // written yet; the one among the reports is not listed.
    EXPECT_EQ(defaults, -1);
    EXPECT_EQ(row_of("DEFAULTS (C:\\DEFAULT\\)"), adams - 1) << screen_text();
    EXPECT_EQ(video_get(adams - 1, 2).ch, 'D');
    EXPECT_NE(screen_row(adams - 1).find("(new)"), std::string::npos) << screen_row(adams - 1);
    EXPECT_EQ(jones, adams + 1);
    EXPECT_EQ(smith, adams + 2);
    // The columns stay under their heads.
    const size_t size_end = screen_row(3).find("Size") + 4;
    // The match starts at the blank before the number, so adding 3 gives the column just after its
    // last digit: blank at 20, digits at 21 and 22, end at 23. Adding 4 for "Size" and 5 for
    // "(new)" gives the same point, which shows that the column is aligned to the right.
    EXPECT_EQ(screen_row(smith).find(" 10 ") + 3, size_end) << screen_row(smith);
    EXPECT_EQ(screen_row(adams - 1).find("(new)") + 5, size_end) << screen_row(adams - 1);
    EXPECT_EQ(row_of("777"), -1);
    EXPECT_EQ(row_of("NOTES"), -1);
    // The bar is on the first report.
    EXPECT_EQ(video_get(adams, 2).attr, colour(2));
    EXPECT_EQ(video_get(smith, 2).attr, colour(0));
    EXPECT_NE(screen_row(24).find("Esc"), std::string::npos);
    EXPECT_EQ(row_of("no reports yet"), -1);
}

// The list is DEFAULTS, ADAMS, JONES, SMITH with the bar starting on ADAMS, and each case runs a
// new selector from there. The bar stops at both ends: six times Down still gives SMITH. Typed
// names are put in capitals and get .KOR only if they have no extension, so new.r1 becomes NEW.R1.
// In the correction case five Backspaces cut "bad*name" to "bad", and X makes it BADX.KOR.
TEST_F(Selector, KeysChooseWhatRunsNext) {
    reports();
    using namespace plat::key;
    const std::string kor = "C:\\BIN\\KOR ", pkor = "C:\\BIN\\PKOR ";
    struct Case { std::vector<uint16_t> keys; std::optional<std::string> result; };
    auto with = [](std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {{Enter}, kor + "ADAMS.KOR"},
        {{End, Enter}, kor + "SMITH.KOR"},
        {{End, Up, Enter}, kor + "JONES.KOR"},
        {{Down, Down, Down, Down, Down, Down, Enter}, kor + "SMITH.KOR"},
        {{End, Home, Down, Enter}, kor + "ADAMS.KOR"},
        {{Home, Enter}, kor + "DEFAULTS.KOR"},
        {{PgDn, Enter}, kor + "SMITH.KOR"},
        {{End, PgUp, Enter}, kor + "DEFAULTS.KOR"},
        {{Esc}, std::nullopt},
        {{'q'}, std::nullopt},
        {{'Q'}, std::nullopt},
        {{F10}, std::nullopt},
        {with(with({'n'}, typed("jones")), {Enter}), kor + "JONES.KOR"},
        {with(with({Ins}, typed("new.r1")), {Enter}), kor + "NEW.R1"},
        {with(with({'N'}, typed("abc")), {Backspace, 'd', Enter}), kor + "ABD.KOR"},
        {{'n', Esc, Enter}, kor + "ADAMS.KOR"},          // giving up the name goes back to the list
        {{alt('q')}, std::nullopt},                        // Esc Q from a fast terminal
        // A refused name stays for correcting; Esc gives it up.
        {with(with({'n'}, typed("bad*name")), {Enter, Esc, 'q'}), std::nullopt},
        {with(with({'n'}, typed("bad*name")), {Enter, Backspace, Backspace, Backspace, Backspace,
                                               Backspace, 'X', Enter}), kor + "BADX.KOR"},
        {{Up, 'p', Enter}, kor + "DEFAULTS.KOR"},        // nothing to print yet: it stays
        {{Up, ' ', Enter}, kor + "DEFAULTS.KOR"},        // nor to mark
    };
    for (const Case& k : cases) {
        auto got = drive(k.keys);
        EXPECT_EQ(got, k.result) << "after " << k.keys.size() << " keys, expected "
                                 << k.result.value_or("(leave)");
        // An answer given too early would leave keys unread, so this shows that the last key was
        // the one that decided.
        EXPECT_EQ(headless_keys_left(), 0u);
    }
}

// P prints the marked reports in the order shown, else the one under the
// bar, through one queue file that the print program walks.
TEST_F(Selector, SpaceMarksAndPPrintsOneQueue) {
    reports();
    using namespace plat::key;
    struct Case { std::vector<uint16_t> keys; const char* queue; };
    // Space marks the report and moves the bar one down, which is why two Spaces take ADAMS and
    // JONES. In the last case Space marks ADAMS, Up returns to it, Space unmarks it and moves on
    // to JONES, so P finds no marks and prints the report under the bar.
    const Case cases[] = {
        {{'p'}, "ADAMS.KOR\r\n"},
        {{Down, 'P'}, "JONES.KOR\r\n"},
        {{' ', ' ', 'P'}, "ADAMS.KOR\r\nJONES.KOR\r\n"},
        {{End, ' ', Home, Down, ' ', 'p'}, "ADAMS.KOR\r\nSMITH.KOR\r\n"},   // shown order
        {{' ', Up, ' ', 'p'}, "JONES.KOR\r\n"},          // unmarked again: the bar's one
    };
    for (const Case& c : cases) {
        // The selector notes the queue file it wrote in here, and finish_selector_work deletes it
        // later. It cannot go sooner, because the print program still has to read it.
        SelectorWork work;
        headless_start(keys(c.keys));
        const auto got = file_selector(block.data(), "", work);
        ASSERT_TRUE(got) << c.queue;
        const std::string prefix = "C:\\BIN\\PKOR ";
        ASSERT_EQ(got->rfind(prefix, 0), 0u) << *got;
        const std::string name = got->substr(prefix.size());
        std::string checked, why;
        // The queue's name is passed to PKOR where a report's name would stand, so it has to pass
        // the same check and come out of it unchanged.
        EXPECT_TRUE(check_report_name(name, "KOR", checked, why)) << name << ": " << why;
        EXPECT_EQ(checked, name);
        EXPECT_EQ(name.back(), 'Q') << name;
        EXPECT_EQ(slurp(root + "/DATA/" + name), c.queue);
        ASSERT_EQ(work.queue_files.size(), 1u);
        // The queue goes when the selector is shown again.
        EXPECT_EQ(finish_selector_work(work), "");
        EXPECT_FALSE(fs::exists(root + "/DATA/" + name));
    }
}

TEST_F(Selector, MarksShowInFrontAndAreCounted) {
    reports();
    // The first Space marks ADAMS and moves to JONES, Down goes on to SMITH, and the second Space
    // marks that. JONES stays unmarked between them.
    drive_until_wait({' ', key::Down, ' '});
    const int adams = row_of("ADAMS.KOR"), jones = row_of("JONES.KOR"), smith = row_of("SMITH.KOR");
    ASSERT_GT(adams, 0) << screen_text();
    // Column 1 is kept for the mark, and the name starts in column 2. 0xFB is the check mark in
    // code page 437, the same sign as U+221A in Unicode.
    EXPECT_EQ(video_get(adams, 1).ch, 0xFB);
    EXPECT_EQ(video_get(jones, 1).ch, ' ');
    EXPECT_EQ(video_get(smith, 1).ch, 0xFB);
    EXPECT_NE(screen_row(22).find("2 reports marked"), std::string::npos) << screen_text();
    for (const char* k : {"Space Mark", "P Print", "V Preview"})
        EXPECT_NE(screen_row(24).find(k), std::string::npos) << screen_row(24);
    // No report is left behind as a queue when nothing is printed.
    drive_until_wait({key::Home, ' ', 'P'});
    EXPECT_NE(screen_row(23).find("DEFAULTS.KOR has not been written"), std::string::npos) << screen_text();
    for (const auto& e : fs::directory_iterator(root + "/DATA"))
        EXPECT_NE(e.path().extension(), ".Q") << e.path();
}

// The preview's stateline starts item A at once on the PostScript printer.
TEST(PreviewStateline, ReadsAsItemAOnThePreviewPrinter) {
    const std::string sl = preview_stateline();
    EXPECT_LE(sl.size(), kStatelineMax);
    PakError err;
    StatelineFlags flags;
    // get_stateline_data works on the global print state and printer tables, so both are reset
    // first to keep other tests' values out. The printer count is then raised to the preview
    // printer's number, so that the stateline can select it.
    st = PrintState{};
    printers = PrinterTables{};
    printers.count = kPreviewPrinter;   // a printer file that sets it up
    ASSERT_EQ(get_stateline_data(sl.c_str(), flags, err), 0) << err.text();
    EXPECT_EQ(st.current_printer, kPreviewPrinter);
    EXPECT_FALSE(st.config_check);   // the job stays on the printer chosen
    EXPECT_EQ(sl.substr(0, 5), "C~A1~");
    printers = PrinterTables{};
}

// Shows the screen behind the refused name: the text stays in its input line on row 22, and the
// message appears below it on row 23 in its own colour.
TEST_F(Selector, RefusedNameLeavesAMessageAndNothingElse) {
    reports();
    std::vector<uint16_t> k = {'n'};
    for (char ch : std::string("bad*name")) k.push_back(uint16_t(ch));
    k.push_back(key::Enter);
    drive_until_wait(k);
    EXPECT_NE(screen_row(22).find("bad*name"), std::string::npos) << screen_text();
    EXPECT_NE(screen_row(23).find_first_not_of(' '), std::string::npos) << "no message on row 23";
    EXPECT_EQ(video_get(23, 0).attr, colour(9));
}

TEST_F(Selector, PrintingAnUnwrittenDefaultsIsRefused) {
    reports();
    drive_until_wait({key::Up, 'p'});
    EXPECT_NE(screen_row(23).find("DEFAULTS.KOR"), std::string::npos) << screen_text();
}

TEST_F(Selector, EmptyListSaysHowToStart) {
    drive_until_wait({}, "\"C:\\BIN\\KOR X.KOR\" ended with exit code 2");
    EXPECT_NE(row_of("no reports yet"), -1) << screen_text();
    EXPECT_NE(row_of("DEFAULTS (C:\\DEFAULT\\)"), -1);
    EXPECT_NE(screen_row(23).find("exit code 2"), std::string::npos);
    // With no reports, DEFAULTS is the only entry and the bar is on it, so Enter alone opens it.
    EXPECT_EQ(drive({key::Enter}), "C:\\BIN\\KOR DEFAULTS.KOR");
}

// Thirty reports, R10 to R39, and DEFAULTS make 31 entries, more than the frame holds, so with the
// bar at the end the first ones have scrolled out. From the last entry to the first is 30 steps,
// and two PgUp must cover them.
TEST_F(Selector, LongListScrollsWithTheBar) {
    for (int i = 0; i < 30; ++i) put("DATA/R" + std::to_string(10 + i) + ".KOR");
    drive_until_wait({key::End});
    const int last = row_of("R39.KOR");
    ASSERT_GT(last, 0) << screen_text();
    EXPECT_EQ(video_get(last, 2).attr, colour(2));
    EXPECT_EQ(row_of("R10.KOR"), -1);
    EXPECT_EQ(row_of("DEFAULTS"), -1);
    EXPECT_LT(last, 21);   // inside the frame
    EXPECT_EQ(drive({key::End, key::PgUp, key::PgUp, key::Enter}), "C:\\BIN\\KOR DEFAULTS.KOR");
}

TEST_F(Selector, NoticeWaitsForOneKey) {
    // Two keys are offered and one must be left over: the notice takes a single key and leaves the
    // next for whatever reads after it.
    headless_start(keys({'x', 'y'}));
    show_notice(block.data(), {"Program not found: XYZ.EXE"});
    EXPECT_EQ(headless_keys_left(), 1u);
    EXPECT_NE(row_of("Program not found: XYZ.EXE"), -1) << screen_text();
    EXPECT_NE(row_of("Press any key to continue"), -1);
}

// ---- the installation ------------------------------------------------------------

TEST(Install, WritesEverythingAndKeepsWhatIsThere) {
    TempDir t;
    InstallContext ctx{t.path + "/inst", "/opt/korvale/bin"};
    InstallReport report;
    std::string error;
    ASSERT_TRUE(install(ctx, report, error)) << error;
    for (const char* d : install_dirs()) EXPECT_TRUE(fs::is_directory(ctx.dir + "/" + d)) << d;
    for (const InstallFile& f : install_files()) EXPECT_TRUE(fs::is_regular_file(ctx.dir + "/" + f.path)) << f.path;
    EXPECT_TRUE(report.kept.empty());

    // The settings it wrote load, and say what a new installation needs.
    Config cfg;
    ASSERT_TRUE(config_load(ctx.dir + "/" + kIniName, cfg, error)) << error;
    EXPECT_EQ(cfg.drives.at('C'), ctx.dir);
    EXPECT_EQ(cfg.paths, Config{}.paths);
    EXPECT_EQ(cfg.paths[lb::DATPATH], "C:\\DATA\\");
    // A program is found in two steps: the settings name it by its path on drive C, and the
    // program map then leads from the bare name KOR to the file on the host.
    EXPECT_EQ(cfg.programs[1], "C:\\BIN\\KOR");
    EXPECT_EQ(cfg.programs[2], "C:\\BIN\\PKOR");
    EXPECT_EQ(cfg.program_map.at("KOR"), "/opt/korvale/bin/kor");
    EXPECT_EQ(cfg.program_map.at("PKOR"), "/opt/korvale/bin/pkor");
    EXPECT_EQ(cfg.program_map.at("COMMAND"), "/opt/korvale/bin/tarvcmd");
    EXPECT_EQ(cfg.colours, kDefaultColours);
    EXPECT_EQ(cfg.access_flags, 5);
    EXPECT_EQ(cfg.insert_mode, 1);
    EXPECT_EQ(cfg.devices.at("PRN"), "file:C:\\OUT\\PRN.TXT");
    EXPECT_EQ(cfg.devices.at("LPT1"), "file:C:\\OUT\\LPT1.TXT");
    EXPECT_EQ(cfg.devices.at("COM2"), "null");
    EXPECT_TRUE(cfg.run_log.empty());
    EXPECT_EQ(cfg.devices.at("LPT2"), "file:C:\\OUT\\LPT2.PS");
    EXPECT_EQ(cfg.devices.at("LPT3"), "file:C:\\OUT\\LPT3.PRN");
    // The text contains this cups line although LPT2 was just read as a file, so it is there as an
    // example and is not in force.
    EXPECT_NE(slurp(ctx.dir + "/" + kIniName).find("LPT2 = cups:Office_Laser convert"), std::string::npos);

    // A second run keeps a changed file and only repairs what is missing.
    const std::string ini = ctx.dir + "/" + kIniName;
    // The temporary stream is closed at the end of the statement, so the changed text is on disk
    // before install runs again.
    std::ofstream(ini) << "; mine\n";
    // fs::remove takes away a directory only when it is empty, so this also relies on install
    // leaving DOCS without files.
    fs::remove(ctx.dir + "/DOCS");
    ASSERT_TRUE(install(ctx, report, error)) << error;
    EXPECT_EQ(slurp(ini), "; mine\n");
    // The same report object is passed again, and it must name DOCS alone: install starts its
    // lists afresh and does not add to those of the first run.
    EXPECT_EQ(report.created, std::vector<std::string>{ctx.dir + "/DOCS"});
    EXPECT_NE(std::find(report.kept.begin(), report.kept.end(), ini), report.kept.end());
    for (const auto& e : fs::directory_iterator(ctx.dir))
        EXPECT_NE(e.path().filename().string().rfind(".tarvrun-", 0), 0u) << "left " << e.path();
}

TEST(Install, CopiesTheShippedDataFiles) {
    TempDir t;
    const std::string data = t.path + "/data";
    fs::create_directories(data);
    // Each file's content is its own source name, so reading an installed file tells which source
    // it was copied from.
    for (const ShippedFile& f : shipped_files()) std::ofstream(data + "/" + f.source) << f.source;
    InstallContext ctx{t.path + "/inst", "/opt/korvale/bin", data};
    // The comma operator makes the directory first and then yields the path. Opening the stream
    // without the directory would fail silently, and the check that "mine" survives would have no
    // file to protect.
    std::ofstream((fs::create_directories(ctx.dir + "/DATA"), ctx.dir + "/DATA/DEMO.KOR")) << "mine";
    InstallReport report;
    std::string error;
    ASSERT_TRUE(install(ctx, report, error)) << error;
    EXPECT_EQ(slurp(ctx.dir + "/KOR.FRM"), "KOR.FRM");
    EXPECT_EQ(slurp(ctx.dir + "/DEFAULT/DEFAULTS.KOR"), "DEFAULTS.KOR");
    EXPECT_EQ(slurp(ctx.dir + "/DATA/DEMO.KOR"), "mine");  // never replaced
    EXPECT_TRUE(report.missing.empty());

    // Without the data the installation is still made, and says what it lacks.
    InstallContext bare{t.path + "/bare", "/opt/korvale/bin", t.path + "/nowhere"};
    ASSERT_TRUE(install(bare, report, error)) << error;
    EXPECT_EQ(report.missing.size(), shipped_files().size());
    EXPECT_TRUE(fs::is_regular_file(bare.dir + "/" + kIniName));
}

TEST(Install, DefaultDirectory) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Copied into strings at once, because the setenv calls below may invalidate what getenv
    // returned. After that the two pointers only tell whether the variable was set, so that an
    // unset one is unset again and not left empty.
    const std::string keep_xdg = xdg ? xdg : "", keep_home = home ? home : "";
    std::string error;
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(default_install_dir(error), "/x/data/korvale");
    ::setenv("XDG_DATA_HOME", "", 1);
    // An empty XDG_DATA_HOME counts as unset, and the directory comes from HOME. When HOME is gone
    // too, the result is empty and error says why.
    EXPECT_EQ(default_install_dir(error), "/home/u/.local/share/korvale");
    ::unsetenv("HOME");
    EXPECT_EQ(default_install_dir(error), "");
    EXPECT_FALSE(error.empty());
    xdg ? ::setenv("XDG_DATA_HOME", keep_xdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    home ? ::setenv("HOME", keep_home.c_str(), 1) : ::unsetenv("HOME");
}

// ---- the program as a whole --------------------------------------------------------

struct Exit {
    int code = -1;
    std::string out, err;
};

// Runs the built tarvrun as a process of its own, with its output sent to two files. Both are read
// into the result before the temporary directory goes out of scope.
Exit run_tarvrun(const std::vector<std::string>& args, const std::vector<std::string>& env_extra) {
    TempDir io;
    const std::string out = io.path + "/out", err = io.path + "/err";
    std::vector<std::string> a = args;
    a.insert(a.begin(), test_support::bin("tarvrun"));
    Exit r;
    r.code = test_support::run(a, env_extra, out, err);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// Counts line ends, so a result of 1 means one finished line; text without a newline at its end
// would count as 0.
size_t lines(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

TEST(TarvrunProgram, InitReportsAndRefusesAnUnwritableDirectory) {
    TempDir t;
    Exit first = run_tarvrun({"init", t.path + "/inst"}, {});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("created " + t.path + "/inst/" + kIniName), std::string::npos) << first.out;
    Exit again = run_tarvrun({"init", t.path + "/inst"}, {});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out.find("created"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("kept"), std::string::npos);
    // The program map points at the programs next to tarvrun.
    Config cfg;
    std::string error;
    ASSERT_TRUE(config_load(t.path + "/inst/" + kIniName, cfg, error)) << error;
    EXPECT_TRUE(fs::exists(cfg.program_map.at("KOR"))) << cfg.program_map.at("KOR");
    EXPECT_TRUE(fs::exists(cfg.program_map.at("COMMAND"))) << cfg.program_map.at("COMMAND");

    t.file("plain");   // a file where a directory would have to go
    // A regular file in the middle of the path stops the directory from being made for any user,
    // root included, where permission bits alone would not stop root.
    Exit bad = run_tarvrun({"init", t.path + "/plain/inst"}, {});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(lines(bad.err), 1u) << bad.err;
}

TEST(TarvrunProgram, InitTakesTheSameDashCAsASession) {
    TempDir t;
    Exit dash_c = run_tarvrun({"init", "-C", t.path + "/a"}, {});
    EXPECT_EQ(dash_c.code, 0) << dash_c.err;
    EXPECT_TRUE(fs::exists(t.path + "/a/" + kIniName));
    // In order: no value after -C, an empty value, -C after the directory, a word too many, and an
    // unknown option. All give exit code 2 with the usage text, and directory b must not have been
    // made by the last three.
    const std::vector<std::vector<std::string>> bad = {
        {"init", "-C"}, {"init", "-C", ""}, {"init", t.path + "/b", "-C"},
        {"init", "-C", t.path + "/b", "more"}, {"init", "-X", t.path + "/b"}};
    for (const auto& args : bad) {
        Exit r = run_tarvrun(args, {});
        EXPECT_EQ(r.code, 2) << args.size();
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(t.path + "/b"));
    EXPECT_FALSE(fs::exists(t.path + "/-C"));
}

TEST(TarvrunProgram, BadSettingsNameTheFileAndLine) {
    test_support::Installation inst;
    // access_flags is on the fourth line of this text, which is the 4 expected after the file name
    // in the message.
    inst.put(kIniName, "[drives]\nC = .\n[launch]\naccess_flags = lots\n");
    const auto r = inst.session("", "q", {.keys_inline = true});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("TARVRUN.INI:4:"), std::string::npos) << r.err;
}

TEST(TarvrunProgram, RunsTheFormProgramAndCleansUp) {
    // kor leaves with F3 (and Y to its question) for the file selector, where
    // q ends the session: one script for all the programs of the run, given
    // as a file or inline.
    for (bool inline_script : {false, true}) {
        test_support::Installation inst;   // no init: made on first use
        const auto r = inst.session("kor SMITH.KOR", "F3 Y q", {.keys_inline = inline_script});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(fs::exists(inst.dir + "/" + kIniName));
        // A log line is command, exit code, next command and return command, separated by tabs.
        // The return command is empty here, so a tab stands directly before the newline.
        EXPECT_EQ(r.run_log, "kor SMITH.KOR\t0\tpicker.exe\t\n") << "inline " << inline_script;
        EXPECT_NE(r.find("KORVALE File Selector"), nullptr);
        EXPECT_TRUE(fs::is_empty(inst.runtime_dir())) << "the launch block was left behind";
    }
}

TEST(TarvrunProgram, RemovesBlockDirectoriesWhoseLauncherIsGone) {
    test_support::Installation inst;
    ASSERT_TRUE(inst.init());
    const std::string run = inst.runtime_dir();
    // The age is set last because creating BLOCK and KEYS changes the directory's modification
    // time; set earlier, it would be lost and the directory would look new.
    auto plant = [&](const std::string& name, bool block, bool old) {
        fs::create_directory(run + "/" + name);
        if (block) {
            std::ofstream(run + "/" + name + "/BLOCK") << std::string(2048, '\0');
            std::ofstream(run + "/" + name + "/KEYS") << "q";
        }
        if (old) {
            const struct timespec hour_ago[2] = {{::time(nullptr) - 3600, 0},
                                                 {::time(nullptr) - 3600, 0}};
            ::utimensat(AT_FDCWD, (run + "/" + name).c_str(), hour_ago, 0);
        }
    };
    plant("tarvrun-Dead01", true, true);    // a killed launcher's: goes
    plant("tarvrun-NoBlk1", false, true);   // killed before its block: goes
    plant("tarvrun-Live01", true, true);    // a running launcher's: stays
    plant("tarvrun-Young1", true, false);   // a launcher just starting: stays
    plant("other-Dead01", true, true);      // not a block directory: stays
    // Only root may give a directory to another user, so this case is planted, and expected at the
    // end, only when the test runs as root.
    if (::geteuid() == 0) {
        plant("tarvrun-Other1", true, true);   // another user's: stays
        ASSERT_EQ(::chown((run + "/tarvrun-Other1").c_str(), 12345, 12345), 0);
    }

    // The running launcher holds its block's lock.
    int ready[2], release[2];
    // Over ready the child reports that it has the lock; release keeps it waiting until the parent
    // closes its end.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // fcntl locks belong to a process and never conflict with the process that holds them. A
    // separate process therefore plays the running launcher, and it has to stay alive while
    // tarvrun looks at the directories.
    const pid_t live = ::fork();
    ASSERT_GE(live, 0);
    if (live == 0) {
        ::close(release[1]);
        // The child has closed its own copy of release[1] just before. Otherwise its read on
        // release[0] would never see the end of the pipe, and the parent would wait for it
        // forever.
        const int fd = ::open((run + "/tarvrun-Live01/BLOCK").c_str(), O_RDWR);
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        // Reports y only if the block was opened and the lock was granted. With l_start and l_len
        // left at zero, the lock covers the whole file.
        char c = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has answered, so the session below cannot start before the lock is
    // held.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    const auto r = inst.session("", "q");
    EXPECT_EQ(r.code, 0) << r.err;
    ::close(release[1]);
    ::waitpid(live, nullptr, 0);
    for (int fd : {ready[0], ready[1], release[0]}) ::close(fd);

    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(run)) left.push_back(e.path().filename());
    // directory_iterator gives no fixed order, so the names are sorted before the comparison. The
    // list must match exactly, so a directory left by this session itself would fail the test too.
    std::sort(left.begin(), left.end());
    std::vector<std::string> want = {"other-Dead01", "tarvrun-Live01", "tarvrun-Young1"};
    // Position 2 puts the name between Live01 and Young1, which keeps the expected list in sorted
    // order.
    if (::geteuid() == 0) want.insert(want.begin() + 2, "tarvrun-Other1");
    EXPECT_EQ(left, want);
    EXPECT_TRUE(fs::exists(run + "/tarvrun-Live01/BLOCK"));
}

}  // namespace
