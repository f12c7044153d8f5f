// kor as a whole program under the launcher, headless, driven by key
// scripts: what the report file holds afterwards and which command runs next.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "kor/main_loop.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "screen/number.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;

using test_support::kor_route;
using test_support::Screen;
using test_support::Session;

namespace {

class KorProgram : public test_support::ProgramTest {
protected:
    void TearDown() override {
        plat::dosfs_unmap_all();
        free_field_values();
    }

    // One launcher session from `command`; the script ends at the file
    // selector with q.
    Session session(const std::string& command, const std::string& keys) {
        Session s = inst.session(command, keys + " q");
        EXPECT_EQ(s.code, 0) << s.out << s.err;
        return s;
    }

    // Loads a report of the installation in-process; true when its checksum
    // (header byte 127) matches and, unless left outside A to E, its saved
    // position is valid.
    bool load(const char* name, bool with_position = true) {
        plat::dosfs_unmap_all();
        plat::dosfs_map_drive('C', inst.dir);
        alloc_field_values();
        rpt = {};
        const std::string path = std::string("C:\\DATA\\") + name;
        const ReportOpen r = open_report(path.c_str());
        return r.load == load_ok && r.checksum_ok && (r.position || !with_position);
    }
    static std::string value(const char* id) {
        form_field* f = field_by_number(field_id_to_number(id));
        return f && f->value ? f->value : "<none>";
    }
};

TEST_F(KorProgram, NewReportIsFilledMovedThroughAndSavedOnF3) {
    const Session s = session(
        "kor JONES.KOR",
        // A-1, every field, then the question.
        "\"Client One\" Enter \"ORD-7\" Enter \"Ann Borrower\" Enter \"Ohio\" Enter "
        "\"1 Main St\" Enter \"01/02/93\" Enter \"01/03/93\" Enter Y "
        // B-1: a box by its key, texts, the other group, numbers.
        // Box 3 is not marked: Enter passes over the contract price, Up goes back to it.
        "2 \"400000\" Enter Up \"395000\" Enter \"County records\" Enter 1 \"01/90\" Enter "
        "\"02/91\" Enter \"1200\" Enter \"1300\" PgDn "
        // C-1 opens at its question; N enters it.
        "N \"Dry\" Enter F1 "
        // From the menu to G and back with F4 to C-1-2.
        "G \"Jan 4\" Enter F4 \"Public water\" Enter F3 Y");
    EXPECT_EQ(s.run_log, "kor JONES.KOR\t0\tpicker.exe\t\n");
    EXPECT_NE(s.find("Are these OK <Y/N>? Y"), nullptr);
    EXPECT_NE(s.find("Are you sure <Y/N>? Y"), nullptr);
    EXPECT_NE(s.find("Please Make a Selection"), nullptr);

    ASSERT_TRUE(load("JONES.KOR"));
    EXPECT_EQ(value("A-1-1"), "Client One");
    EXPECT_EQ(value("A-1-7"), "01/03/93");
    EXPECT_EQ(value("B-1-1"), "");
    EXPECT_EQ(value("B-1-2"), "X");
    EXPECT_EQ(value("B-1-3"), "");
    EXPECT_EQ(value("B-1-6"), "County records");
    EXPECT_EQ(value("B-1-7"), "X");
    char formatted[32];
    const form_field* price = field_by_number(field_id_to_number("B-1-11"));
    format_number(1200, formatted, price->len, price->fmt, price->ftype);
    EXPECT_EQ(value("B-1-11"), formatted);
    EXPECT_NE(value("B-1-11"), "1200");
    EXPECT_EQ(value("B-1-12"), "1300");   // left with PgDn: as typed
    EXPECT_EQ(value("C-1-1"), "Dry");
    EXPECT_EQ(value("C-1-2"), "Public water");
    EXPECT_EQ(value("G-1-1"), "Jan 4");
    // Every other field is empty.
    int filled = 0;
    for (int n = 0; n < kFieldCount; ++n) {
        const form_field* f = field_by_number(n);
        if (field_type(*f) != COMPUTED && f->value && f->value[0]) ++filled;
    }
    EXPECT_EQ(filled, 7 + 9 + 2 + 1);
}

TEST_F(KorProgram, LeavingWithoutSavingWritesNothing) {
    const Session s = session("kor JONES.KOR", "\"typed\" Esc N Esc Y");
    EXPECT_EQ(s.run_log, "kor JONES.KOR\t0\tpicker.exe\t\n");
    EXPECT_FALSE(inst.exists("C:\\DATA\\JONES.KOR"));
    EXPECT_NE(s.find("Exit Without Saving? (Y/N)"), nullptr);
    // From the menu too.
    session("kor JONES.KOR", "F1 Esc Y");
    EXPECT_FALSE(inst.exists("C:\\DATA\\JONES.KOR"));
}

TEST_F(KorProgram, LeavingKeepsTheOldReportAsBackup) {
    inst.setting("keep_backup", "1");
    session("kor JONES.KOR", "\"first\" F3 Y");
    const std::string first = inst.read("C:\\DATA\\JONES.KOR");
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(inst.exists("C:\\DATA\\JONES.KOK"));
    // The report reopens where it was left.
    session("kor JONES.KOR", "Ctrl-Y \"second\" F3 Y");
    EXPECT_EQ(inst.read("C:\\DATA\\JONES.KOK"), first);
    ASSERT_TRUE(load("JONES.KOR"));
    EXPECT_EQ(value("A-1-1"), "second");
}

TEST_F(KorProgram, PrintHandOffComesBackToTheSameReport) {
    const Session s = session("kor JONES.KOR", "\"x\" F1 Alt-P F3 Y F3 Y");
    std::istringstream lines(s.run_log);
    std::string l1, l2, l3;
    std::getline(lines, l1);
    std::getline(lines, l2);
    std::getline(lines, l3);
    EXPECT_EQ(l1, "kor JONES.KOR\t0\tC:\\BIN\\PKOR JONES.KOR\tC:\\BIN\\KOR JONES.KOR");
    EXPECT_EQ(l2.substr(0, 22), "C:\\BIN\\PKOR JONES.KOR\t");
    EXPECT_EQ(l3.substr(0, 21), "C:\\BIN\\KOR JONES.KOR\t");
    EXPECT_NE(l3.find("picker.exe"), std::string::npos);
    ASSERT_TRUE(load("JONES.KOR"));
    EXPECT_EQ(value("A-1-1"), "x");
}

TEST_F(KorProgram, NamesThatAreNoReportFileAreRefusedAndNothingIsWritten) {
    const struct {
        const char* command;
        const char* why;
    } cases[] = {
        {"kor CON", "CON is the name of a device"},
        {"kor lpt9.kor", "LPT9 is the name of a device"},
        {"kor clock$", "CLOCK$ is the name of a device"},
        {"kor a b", "A report name has no blanks"},
        {"kor JONES.KORX", "After the dot a report name has 1 to 3 characters"},
    };
    // The installation's own files, and nothing else.
    auto data_files = [this] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(inst.host("C:\\DATA")))
            names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> shipped = data_files();
    ASSERT_EQ(shipped.count("DEMO.KOR"), 1u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Session s = session(c.command, "Enter");
        ASSERT_FALSE(s.runs.empty());
        EXPECT_EQ(s.runs[0].exit, "1");
        EXPECT_EQ(s.runs[0].next_command, "");
        const Screen* shown = s.find("Not a report file name");
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown->row(23).find(c.why), std::string::npos) << shown->row(23);
        EXPECT_EQ(data_files(), shipped);
    }
    // The file selector gives the same answer.
    const Session s = session("", "N \"con\" Enter Esc");
    EXPECT_NE(s.find("CON is the name of a device"), nullptr);
    // Without an extension the form's own is added.
    session("kor smith", "\"x\" F3 Y");
    EXPECT_TRUE(inst.exists("C:\\DATA\\SMITH.KOR"));
}

TEST_F(KorProgram, OldVersionEndsWithTheMaintMessage) {
    std::string old(128, '\0');
    std::memcpy(old.data(), "KOR:", 4);
    old[6] = 3;
    old += '\x1a';
    old += std::string(200, '\0');
    inst.put("C:\\DATA\\JONES.KOR", old);
    const Session s = session("kor JONES.KOR", "Enter");
    ASSERT_FALSE(s.runs.empty());
    EXPECT_EQ(s.runs[0].exit, "1");
    const Screen* shown = s.find("Hit RETURN when ready");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->row(23).substr(0, 40), "First Run Maint to Convert Old KOR File.");
    EXPECT_EQ(inst.read("C:\\DATA\\JONES.KOR"), old);
}

TEST_F(KorProgram, DamagedReportNeverReplacesTheBackup) {
    inst.setting("keep_backup", "1");
    session("kor JONES.KOR", "\"first\" F3 Y");
    session("kor JONES.KOR", "Ctrl-Y \"second\" F3 Y");
    const std::string backup = inst.read("C:\\DATA\\JONES.KOK");
    const std::string second = inst.read("C:\\DATA\\JONES.KOR");
    ASSERT_NE(backup, second);

    const std::string damaged[] = {second.substr(0, 200), second.substr(0, 128),
                                   second.substr(0, 128) + "x" + second.substr(129)};
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        inst.put("C:\\DATA\\JONES.KOR", bytes);
        fs::remove(inst.host("C:\\DATA\\JONES.KO$"));
        // The warning waits for a key; the menu comes first (no position).
        const Session s = session("kor JONES.KOR", "Enter F3 Y");
        const Screen* warned = s.find("Damaged report: the values read are kept");
        ASSERT_NE(warned, nullptr);
        EXPECT_EQ(warned->row(23).rfind(
                      "Damaged report: the values read are kept; the file is copied to JONES.KO$  ", 0),
                  0u);
        EXPECT_EQ(warned->row(24).substr(0, 25), "Press any key to continue");
        EXPECT_EQ(kor_route(s).substr(0, 4), "menu");
        EXPECT_EQ(inst.read("C:\\DATA\\JONES.KOK"), backup);
        EXPECT_EQ(inst.read("C:\\DATA\\JONES.KO$"), bytes);
        EXPECT_TRUE(load("JONES.KOR", false));
    }

    // Too short for a header: a new report, without a word or a copy.
    for (const std::string& bytes : {std::string(), second.substr(0, 100)}) {
        SCOPED_TRACE(bytes.size());
        inst.put("C:\\DATA\\JONES.KOR", bytes);
        fs::remove(inst.host("C:\\DATA\\JONES.KO$"));
        const Session s = session("kor JONES.KOR", "\"third\" F3 Y");
        EXPECT_EQ(s.find("amaged"), nullptr);
        EXPECT_EQ(kor_route(s).substr(0, 5), "A-1-1");
        EXPECT_FALSE(inst.exists("C:\\DATA\\JONES.KO$"));
        EXPECT_EQ(inst.read("C:\\DATA\\JONES.KOK"), backup);
        ASSERT_TRUE(load("JONES.KOR"));
        EXPECT_EQ(value("A-1-1"), "third");
    }
}

TEST_F(KorProgram, ABackupThatCannotBeWrittenIsToldAndTheReportIsSaved) {
    inst.setting("keep_backup", "1");
    session("kor JONES.KOR", "\"first\" F3 Y");
    session("kor JONES.KOR", "Ctrl-Y \"second\" F3 Y");
    const std::string backup = inst.read("C:\\DATA\\JONES.KOK");
    fs::permissions(inst.host("C:\\DATA\\JONES.KOK"), fs::perms::owner_read);
    // The notice waits for its key (Enter), then the file selector comes.
    const Session s = session("kor JONES.KOR", "Ctrl-Y \"third\" F3 Y Enter");
    const Screen* told = s.find("The report is saved, but not its backup JONES.KOK");
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->row(23).rfind("The report is saved, but not its backup JONES.KOK: ", 0), 0u);
    EXPECT_EQ(told->row(24).substr(0, 25), "Press any key to continue");
    ASSERT_FALSE(s.runs.empty());
    EXPECT_EQ(s.runs[0].next_command, "picker.exe");
    EXPECT_NE(s.last().text().find("File Selector"), std::string::npos);
    fs::permissions(inst.host("C:\\DATA\\JONES.KOK"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(inst.read("C:\\DATA\\JONES.KOK"), backup);
    ASSERT_TRUE(load("JONES.KOR"));
    EXPECT_EQ(value("A-1-1"), "third");
}

TEST_F(KorProgram, ErrorPromptHoldsTheCursor) {
    fs::remove_all(inst.host("C:\\DATA"));
    const Session s = session("kor JONES.KOR", "\"x\" F3 Y A Esc Y");
    const Screen* asked = s.find("Error writing");
    ASSERT_NE(asked, nullptr);
    const std::string prompt = "Error writing C:\\DATA\\JONES.KOR:  A=Abort/R=Retry ";
    EXPECT_EQ(asked->row(23).substr(4, prompt.size()), prompt);
    EXPECT_NE(asked->header.find("cursor 23," + std::to_string(4 + prompt.size() - 1)),
              std::string::npos)
        << asked->header;
}

TEST_F(KorProgram, SavedPositionPastThePageEndOpensTheMenu) {
    // Leaving at A-1's question stores its end (field index 7 of 7).
    session("kor JONES.KOR", "\"x\" Enter Enter Enter Enter Enter Enter Enter F3");
    std::string b = inst.read("C:\\DATA\\JONES.KOR");
    ASSERT_GT(b.size(), 129u);
    EXPECT_EQ(b.substr(18, 3), std::string("A\x00\x07", 3));
    EXPECT_EQ(kor_route(session("kor JONES.KOR", "B F3 Y")).substr(0, 10), "menu B-1-1");
    // A field that exists is where the form opens.
    b = inst.read("C:\\DATA\\JONES.KOR");
    b[18] = 'A';
    b[19] = 0;
    b[20] = 6;
    inst.put("C:\\DATA\\JONES.KOR", b);
    EXPECT_EQ(kor_route(session("kor JONES.KOR", "F3 Y")).substr(0, 5), "A-1-7");
}

TEST_F(KorProgram, InvoicePercentFollowsTheTaxRate) {
    const Session s = session("kor JONES.KOR", "F1 F F3 Y");
    const Screen* invoice = s.find("*** Invoice ***");
    ASSERT_NE(invoice, nullptr);
    alloc_field_values();
    const form_field* rate = field_by_number(field_id_to_number("F-1-18"));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->row, 15);
    EXPECT_EQ(rate->col + rate->len, 50);
    EXPECT_EQ(char(invoice->at(15, 50)), '%');
    // Row 16 keeps its label whole.
    EXPECT_NE(invoice->row(16).find("Less Amount Paid:"), std::string::npos);
}

TEST_F(KorProgram, ANewReportShowsAndSavesTheZeroWithItsDecimals) {
    const std::string ini = inst.read("TARVRUN.INI");
    EXPECT_NE(ini.find("\nzero_screen = 0\n"), std::string::npos);
    EXPECT_NE(ini.find("\nzero_print = 0\n"), std::string::npos);
    const Session s = session("kor JONES.KOR", "F1 F F3 Y");
    const Screen* invoice = s.find("*** Invoice ***");
    ASSERT_NE(invoice, nullptr);
    alloc_field_values();
    const form_field* due = field_by_number(field_id_to_number("F-1-21"));
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(invoice->row(due->row).substr(size_t(due->col), 10), "      0.00");
    ASSERT_TRUE(load("JONES.KOR", false));
    EXPECT_EQ(value("F-1-21"), "      0.00");
    // The shipped reports were written with the same zero texts.
    const ReportOpen shipped = open_report("C:\\DEFAULT\\DEFAULTS.KOR");
    ASSERT_EQ(shipped.load, load_ok);
    EXPECT_EQ(value("F-1-21"), "      0.00");
}

struct RouteCase {
    const char* what;
    const char* keys;
    const char* route;
};

TEST_F(KorProgram, KeysMoveThroughPagesFieldsAndQuestions) {
    const RouteCase cases[] = {
        {"a new report opens at A-1; PgUp there shows A-1 again at its question",
         "PgUp Y F3 Y", "A-1-1 A-1-1? B-1-1 B-1-1? selector"},
        {"question keys: digits by tenths of seven fields, Up, N, F10; F3 saves at once",
         "F10 5 F10 Up F10 N F10 9 F10 0 F10 F10 F3",
         "A-1-1 A-1-1? A-1-4 A-1-4? A-1-7 A-1-7? A-1-1 A-1-1? A-1-7 A-1-7? A-1-1 A-1-1? B-1-1? "
         "selector"},
        {"a section letter at the question opens its first field", "F10 c F3 Y",
         "A-1-1 A-1-1? C-1-1 C-1-1? selector"},
        {"PgDn leafs to the next question; Y opens the page after it", "PgDn Y F3 Y",
         "A-1-1 B-1-1? C-1-1 C-1-1? selector"},
        {"page F stops at field 26: Up at the question, Enter from it, 9 of 26", "F1 F F10 Up Enter 9 F3 Y",
         "A-1-1 menu F-1-1 F-1-1? F-1-26 F-1-36? F-1-24 F-1-24? selector"},
        {"F4 from a menu opened on G goes back where the menu was first opened",
         "Enter Enter F1 G \"x\" F1 F4 F3 Y", "A-1-1 A-1-2 A-1-3 menu G-1-1 menu A-1-3 A-1-3? selector"},
        {"Esc: N stays on the field, Y leaves", "\"v\" Esc N Esc Y", "A-1-1 warn A-1-1 warn selector"},
    };
    for (const RouteCase& c : cases) {
        fs::remove(inst.host("C:\\DATA\\JONES.KOR"));
        EXPECT_EQ(kor_route(session("kor JONES.KOR", c.keys)), c.route) << c.what;
    }
}

TEST_F(KorProgram, ReopenedOnGTheMenuComesFirstAndF4ReturnsToSectionC) {
    session("kor JONES.KOR", "F1 G \"Jan 4\" F3 Y");
    // C from that menu starts C outside the menu; F4 from a later menu
    // (directly or after a visit to G) comes back to the C field it left.
    EXPECT_EQ(kor_route(session("kor JONES.KOR", "C Enter F1 G F4 F1 F4 \"w\" F3 Y")),
              "menu C-1-1 C-1-2 menu G-1-1 C-1-2 menu C-1-2 C-1-2? selector");
    ASSERT_TRUE(load("JONES.KOR"));
    EXPECT_EQ(value("G-1-1"), "Jan 4");
    EXPECT_EQ(value("C-1-2"), "w");
}

TEST_F(KorProgram, AutomaticSaveAtTheFourthSeventhAndTenthPageEntry) {
    inst.setting("autosave_count", "3");
    // Ten entries: A, B, C, D-1, D-2, D-3, back to D-2, D-1, C, B. Without a
    // data directory every save fails and asks; A gives it up.
    fs::remove_all(inst.host("C:\\DATA"));
    EXPECT_EQ(kor_route(session("kor JONES.KOR",
                                "PgDn PgDn PgDn A PgDn PgDn PgUp A PgUp PgUp PgUp A N Esc Y")),
              "A-1-1 B-1-1? C-1-1? error D-1-1? D-2-1? D-3-1? error D-2-1? D-1-1? C-1-1? error "
              "B-1-1? B-1-1 warn selector");
    // A save that works keeps what was typed even when the user then leaves
    // without saving.
    fs::create_directories(inst.host("C:\\DATA"));
    session("kor JONES.KOR", "\"one\" PgDn PgDn N Esc Y");
    EXPECT_FALSE(inst.exists("C:\\DATA\\JONES.KOR"));
    session("kor JONES.KOR", "\"one\" PgDn PgDn PgDn N Esc Y");
    ASSERT_TRUE(load("JONES.KOR"));
    EXPECT_EQ(value("A-1-1"), "one");
}

TEST_F(KorProgram, CheckBoxGroupKeys) {
    struct Case {
        const char* keys;
        const char* group;  // the field ids of the group's boxes, head first
        const char* marks;  // their values after the keys, '.' for empty
        const char* shown;  // the boxes on the screen at the end
    };
    const Case cases[] = {
        {"F1 B 2", "B-1-1 B-1-2 B-1-3", ".X.", "_X_"},
        // Box 1 passes over both prices; Up, Up, Up comes back to the group.
        {"F1 B 1 Up Up Up @", "B-1-1 B-1-2 B-1-3", "XX.", "XX_"},
        {"F1 B 1 Up Up Up ' 3 Y", "B-1-1 B-1-2 B-1-3", "..Y", "__Y"},
        {"F1 B 1 Up Up Up 0", "B-1-1 B-1-2 B-1-3", "...", "123"},
        // A key the MENU group does not know empties and numbers it.
        {"F1 H Enter 2 Up Q", "H-1-2 H-1-3 H-1-4 H-1-5", "....", "1234"},
    };
    for (const Case& c : cases) {
        fs::remove(inst.host("C:\\DATA\\JONES.KOR"));
        const Session s = session("kor JONES.KOR", std::string(c.keys) + " F3 Y");
        // The screen of the leaving question.
        const Screen* last = nullptr;
        for (const Screen& f : s.screens)
            if (f.rows.size() == 25 && f.row(24).rfind("Are you sure", 0) == 0) last = &f;
        ASSERT_NE(last, nullptr) << c.keys;
        ASSERT_TRUE(load("JONES.KOR", false)) << c.keys;
        std::string marks, shown;
        std::istringstream ids(c.group);
        for (std::string id; ids >> id;) {
            const form_field* f = field_by_number(field_id_to_number(id.c_str()));
            marks += f->value && f->value[0] ? f->value[0] : '.';
            shown += char(last->at(f->row, f->col));
        }
        EXPECT_EQ(marks, c.marks) << c.keys;
        EXPECT_EQ(shown, c.shown) << c.keys;
    }
}

// kor's save in-process: "Saving..." and the disk-full question are kor's.
class KorSave : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        alloc_field_values();
        format_defaults();
    }
    void TearDown() override {
        rpt = {};
        free_field_values();
        ScreenTest::TearDown();
    }
    static long long no_space(int) { return 100; }
};

TEST_F(KorSave, DiskFullAsksUntilAbortedAndWritesNothing) {
    const char* path = "C:\\KOR\\JONES.KOR";
    ASSERT_EQ(kor_save_report(path), save_ok);
    EXPECT_NE(plat::screen_row(24).find("Saving..."), std::string::npos);
    const std::string old = test_support::slurp(host("KOR/JONES.KOR"));
    set_field_value(*field_by_number(0), "changed");
    set_free_space_probe(no_space);
    keys("x r a");
    EXPECT_EQ(kor_save_report(path), save_aborted);
    EXPECT_EQ(plat::headless_keys_left(), 0u);  // x is no answer; r asks again
    EXPECT_EQ(plat::screen_row(24).find("Disk Full"), std::string::npos);  // blanked again
    EXPECT_EQ(test_support::slurp(host("KOR/JONES.KOR")), old);
}

}  // namespace

// Keys at random, from a fixed seed: whatever the user presses, the programs
// end normally or at the end of the script, never by a crash or a sanitizer.
TEST_F(KorProgram, RandomKeysNeverBreakThePrograms) {
    static const char* const pool[] = {
        "F1", "F2", "F3", "F4", "F6", "F10", "Shift-F1", "Up", "Down", "Left", "Right", "PgUp",
        "PgDn", "Home", "End", "Enter", "Tab", "Shift-Tab", "Esc", "Backspace", "Del", "Ins",
        "Alt-A", "Alt-T", "Alt-Z", "Alt-D", "Alt-P", "Alt-=", "Ctrl-Y", "Ctrl-Left", "Ctrl-End",
        "\"y\"", "\"Y\"", "\"n\"", "\"0\"", "\"2\"", "\"9\"", "\"@\"", "\"'\"", "\"a\"", "\" \"",
        "\"-\"", "\".\""};
    std::mt19937 rnd(20261223);
    for (const char* report : {"NEW.KOR", "DEMO.KOR", "DEFAULTS.KOR", "NEW.KOR", "DEMO.KOR"}) {
        std::string keys;
        const int n = 40 + int(rnd() % 200);
        for (int i = 0; i < n; ++i) keys += std::string(pool[rnd() % std::size(pool)]) + " ";
        const Session s = inst.session(std::string("kor ") + report, keys);
        const std::string out = s.out + s.err;
        EXPECT_TRUE(s.code == 0 || s.code == plat::kScriptExhaustedExit) << s.code << " " << keys << out;
        EXPECT_EQ(out.find("runtime error"), std::string::npos) << keys << out;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << keys << out;
    }
}
