// The printer file: slots, defaults, printer records and name lists read
// whole or refused with the error and its line; the current printer's
// record; a block's paper against the printers; a page printer's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pak/pak.h"
#include "pak/pcd.h"
#include "platform/devices.h"
#include "print/output.h"
#include "print/state.h"
#include "tests/support/files.h"
#include "tests/support/temp_drive.h"

namespace {

// A printer record: name, device, commands 3-13, numbers.
std::string record(const std::string& name, const std::string& device, const std::string& numbers = "0 0 0 0",
                   const std::string& cmd11 = "C 0") {
    // Each command's text names its record and its number, such as <Plain 3>, so output shows
    // which printer's command ran.
    std::string r = "T " + name + "\nT " + device + "\n";
    for (int k = 3; k <= 13; ++k) {
        // Command 11 is left to the caller because printer_order() depends on what it holds.
        if (k == 11) r += cmd11 + "\n";
        else r += "C \"<" + name + " " + std::to_string(k) + ">\"\n";
    }
    // This * ends the one record; the section of records has another * after it.
    return r + "N " + numbers + "\n*\n";
}

// Numbering starts at 0, so names("feed", 15) ends with "feed 14", the fifteenth name.
std::string names(const std::string& stem, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "T " + stem + " " + std::to_string(i) + "\n";
    return out;
}

// A whole printer file, section by section.
struct Pcd {
    // Each slot line gives record, feed, paper and kind. Records count from 1 and a 0 means no
    // printer; the other three are indexes from 0 into the name lists further down.
    std::string slots = "N 1 0 0 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\n";
    // The order is fixed: stage, copies, queue, order, spawn.
    std::string defaults = "T F\nT 1\nT N\nT N\nT N\n";
    std::string records = record("Plain", "PRN");
    std::string kinds = "T Plain\n";
    std::string second = "T Plain\n";
    std::string feeds = "T Sheets\n";
    std::string papers = "T Plain paper\n";
    std::string text() const {
        // A line that begins with a blank is a comment, but it still counts in the line numbers of
        // errors. Seven sections each end with *, and the record's own * makes eight in the
        // default file.
        return " A printer file\nV 110787\n" + slots + "*\n" + defaults + "*\n" + records + "*\n" + kinds +
               "*\n" + second + "*\n" + feeds + "*\n" + papers + "*\n";
    }
};

// The number of the first line of `text` that is `line`.
int line_of(const std::string& text, const std::string& line) {
    // Lines count from 1, as in the error texts. Only a whole line matches, so "T L" does not find
    // "T L D", and the first match wins; a case must therefore look for a line that does not occur
    // earlier in the file.
    int n = 1;
    for (size_t pos = 0; pos < text.size(); ++n) {
        const size_t end = text.find('\n', pos);
        if (text.compare(pos, end - pos, line) == 0) return n;
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return -1;
}

// For example, err("Syntax bad", 9) gives "Syntax bad. {L9 [C:\T.PCD]}".
std::string err(const std::string& msg, int line) {
    return msg + ". {L" + std::to_string(line) + " [C:\\T.PCD]}";
}

// The printer tables, print state and output channel are globals, so each test starts by resetting
// them. load() then goes through the real file reader, and tests look at the globals it filled.
class PcdFile : public test_support::TempDrive {
protected:
    void SetUp() override {
        TempDrive::SetUp();
        st = PrintState{};
        printers = PrinterTables{};
        prt = OutputChannel{};
        prt_hooks = OutputHooks{};
        pak = PakTable{};
    }
    void TearDown() override {
        // Some tests open an output, and a failed ASSERT can leave one open, so it is closed here
        // before the device maps and the directory disappear.
        if (prt.open) prtclose();
        prt_hooks = OutputHooks{};
        plat::devices_unmap_all();
        TempDrive::TearDown();
    }
    // Loads `text` as C:\T.PCD; the error's text, or "" when it loaded.
    std::string load(const std::string& text) {
        put("T.PCD", text);
        PakError e;
        const int rc = loadpaper_from("C:\\T.PCD", e);
        // The return code and the error object must agree: nonzero exactly when e holds an error.
        EXPECT_EQ(rc != 0, e.failed());
        return e.failed() ? e.text() : "";
    }
};

TEST_F(PcdFile, AWholeFile) {
    Pcd p;
    // Reading stops at the first slot with record 0, so the fourth line is ignored although record
    // 1 exists. The first slot uses the highest kind (1 of 2) and paper (2 of 3) that the lists
    // below allow.
    p.slots = "N 2 1 2 1\nN 3 0 1 0\nN 0 0 0 0\nN 1 0 2 0\nN 0 0 0 0\n";
    p.records = record("Plain", "PRN") + " a comment\n" + record("Laser", "LPT2:", "33 5 3 0") +
                record("File", "C:\\OUT\\JOB.TXT");
    p.kinds = names("kind", 2);
    // Fourteen is the most feeds a file may name; the bad-file cases show fifteen refused.
    p.feeds = names("feed", 14);
    p.papers = names("paper", 3);
    ASSERT_EQ(load(p.text()), "");
    // Slots 2, 3, 0, 1, 0: two printers; slot 4 is never used.
    EXPECT_EQ(printers.count, 2);
    // Records are counted on their own: three are defined though only two slots use them, and the
    // comment line between them does not count.
    EXPECT_EQ(printers.record_count, 3);
    const PrinterSlot& s1 = printers.pconfig[1];
    EXPECT_EQ(s1.record, 2);
    EXPECT_EQ(s1.feed, 1);
    EXPECT_EQ(s1.paper, 2);
    EXPECT_EQ(s1.kind, 1);
    EXPECT_EQ(s1.name, "Laser");
    // The colon after a port name is dropped, while the one in a file path stays.
    EXPECT_EQ(s1.device, "LPT2");
    EXPECT_EQ(printers.pconfig[2].device, "C:\\OUT\\JOB.TXT");
    // Slot 2 holds paper 1. Nobody holds paper 0, so the search reports no match rather than
    // falling back to a slot.
    EXPECT_EQ(printer_for_paper(1), 2);
    EXPECT_EQ(printer_for_paper(0), kNoPrinterMatch);
    EXPECT_EQ(printers.kind_count, 2);
    EXPECT_EQ(printers.feed_count, 14);
    EXPECT_EQ(printers.second_names, std::vector<std::string>{"Plain"});
    EXPECT_EQ(list_name(printers.papers, 2), "paper 2");
    // Three names have indexes 0 to 2; an index past the end gives an empty name.
    EXPECT_EQ(list_name(printers.papers, 3), "");
    EXPECT_EQ(printers.current.number, 0);   // no record is current yet
}

TEST_F(PcdFile, DefaultSettingsAndTheirLocks) {
    Pcd p;
    // An L before the value locks it, in either case. A locked stage or order is stored in lower
    // case ('d', 'i') and an unlocked one in upper case. Copies differ: the lock goes into
    // copies_f as 'L' and the digit into copies_key.
    p.defaults = "T L D\nT L 7\nT q\nT l i\nT S\n";
    ASSERT_EQ(load(p.text()), "");
    EXPECT_EQ(st.stage_f, 'd');
    EXPECT_EQ(st.copies_key, '7');
    EXPECT_EQ(st.copies_f, 'L');
    // Queue and spawn are stored as other letters than the file uses: q and S become 'N', and n
    // becomes 'F' in the second load below.
    EXPECT_EQ(st.queue_f, 'N');
    EXPECT_EQ(st.order_f, 'i');
    EXPECT_EQ(st.spawn_f, 'N');
    // This loads over the locked settings, so it also shows that a reload replaces them: copies_f
    // goes from 'L' back to 'N'.
    p.defaults = "T D\nT 3\nT n\nT A\nT n\n";
    ASSERT_EQ(load(p.text()), "");
    EXPECT_EQ(st.stage_f, 'D');
    EXPECT_EQ(st.copies_f, 'N');
    EXPECT_EQ(st.queue_f, 'F');
    EXPECT_EQ(st.order_f, 'A');
    EXPECT_EQ(st.spawn_f, 'F');
}

// Each case spoils one part of an otherwise valid file, so the first error met is the one under
// test.
TEST_F(PcdFile, BadFilesNameTheErrorAndItsLine) {
    struct Case {
        const char* what;
        Pcd pcd;
        std::string message;
        std::string at;   // the (first) line the error is at
    };
    // Returns a changed copy of the default file, which lets each case be written inside the
    // table's initializer.
    const auto with = [](auto change) {
        Pcd p;
        change(p);
        return p;
    };
    std::string eleven;
    // Ten records are allowed, so the error falls on the eleventh one's name line, "T P11".
    for (int i = 1; i <= 11; ++i) eleven += record("P" + std::to_string(i), "PRN");
    // The numbers 1 2 3 4 keep this N line distinct from the slot lines; "N 0 0 0 0" would be
    // found among the slots first.
    std::string short_record = record("Short", "PRN", "1 2 3 4");
    const std::string thirteen = "C \"<Short 13>\"\n";
    // With command 13 gone, the N line arrives where the eleventh command is due, hence "Wrong
    // line type" at that line.
    short_record.erase(short_record.find(thirteen), thirteen.size());
    // A slot line such as "N 1 0 0 0" takes 10 characters with its newline, so substr(10) drops
    // the first slot and substr(20) the first two. Slot numbers and command modifiers can only be
    // checked once the later sections have been read, yet the error must name the earlier line.
    // 65535 counts as negative, and kind 4 is refused even with six kinds named, so a slot's kind
    // has a limit besides the length of the list.
    const std::vector<Case> cases = {
        // Slots.
        {"four slots", with([](Pcd& p) { p.slots = "N 1 0 0 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\n"; }),
         "Wrong line type", "*"},
        {"six slots", with([](Pcd& p) { p.slots += "N 0 0 0 9\n"; }), "Expected end of data block", "N 0 0 0 9"},
        {"three numbers", with([](Pcd& p) { p.slots = "N 1 0 0\n"; }), "Wrong number of number tokens", "N 1 0 0"},
        // Defaults.
        {"stage X", with([](Pcd& p) { p.defaults = "T X\n"; }), "Syntax bad", "T X"},
        {"copies 0", with([](Pcd& p) { p.defaults = "T F\nT 0\n"; }), "Number value out of range", "T 0"},
        {"lock alone", with([](Pcd& p) { p.defaults = "T F\nT L\n"; }), "Premature end of line", "T L"},
        {"queue X", with([](Pcd& p) { p.defaults = "T F\nT 1\nT X\n"; }), "Syntax bad", "T X"},
        {"order X", with([](Pcd& p) { p.defaults = "T F\nT 1\nT N\nT X\n"; }), "Syntax bad", "T X"},
        {"spawn X", with([](Pcd& p) { p.defaults = "T F\nT 1\nT N\nT N\nT X\n"; }), "Syntax bad", "T X"},
        {"six defaults", with([](Pcd& p) { p.defaults += "T Q\n"; }), "Expected end of data block", "T Q"},
        // Records.
        {"eleven records", with([&](Pcd& p) { p.records = eleven; }), "To many printers defined", "T P11"},
        {"ten commands", with([&](Pcd& p) { p.records = short_record; }), "Wrong line type", "N 1 2 3 4"},
        {"a P command", with([](Pcd& p) { p.records = record("Plain", "PRN", "0 0 0 0", "P 1"); }),
         "Wrong line type", "P 1"},
        {"three record numbers", with([](Pcd& p) { p.records = record("Plain", "PRN", "1 2 3"); }),
         "Wrong number of number tokens", "N 1 2 3"},
        {"no * after the numbers", with([](Pcd& p) { p.records.replace(p.records.size() - 2, 2, "T oops\n"); }),
         "Wrong line type", "T oops"},
        // Name lists.
        {"fifteen feeds", with([](Pcd& p) { p.feeds = names("feed", 15); }), "Expected end of data block",
         "T feed 14"},
        {"fifteen kinds", with([](Pcd& p) { p.kinds = names("kind", 15); }), "Expected end of data block",
         "T kind 14"},
        {"100 papers", with([](Pcd& p) { p.papers = names("paper", 100); }), "Expected end of data block",
         "T paper 99"},
        {"an N line among the papers", with([](Pcd& p) { p.papers = "T a\nN 1\n"; }), "Wrong line type", "N 1"},
        // Slot numbers the file does not define.
        {"record 2 of 1", with([](Pcd& p) { p.slots = "N 2 0 0 0\n" + p.slots.substr(10); }),
         "Number value out of range", "N 2 0 0 0"},
        {"feed 1 of 1", with([](Pcd& p) { p.slots = "N 1 1 0 0\n" + p.slots.substr(10); }),
         "Number value out of range", "N 1 1 0 0"},
        {"paper 1 of 1", with([](Pcd& p) { p.slots = "N 1 0 1 0\n" + p.slots.substr(10); }),
         "Number value out of range", "N 1 0 1 0"},
        {"negative paper", with([](Pcd& p) { p.slots = "N 1 0 65535 0\n" + p.slots.substr(10); }),
         "Number value out of range", "N 1 0 65535 0"},
        {"kind 1 of 1", with([](Pcd& p) { p.slots = "N 1 0 0 1\n" + p.slots.substr(10); }),
         "Number value out of range", "N 1 0 0 1"},
        {"kind 4 of 6", with([](Pcd& p) { p.slots = "N 1 0 0 4\n" + p.slots.substr(10), p.kinds = names("k", 6); }),
         "Number value out of range", "N 1 0 0 4"},
        {"second slot's paper", with([](Pcd& p) { p.slots = "N 1 0 0 0\nN 1 0 5 0\n" + p.slots.substr(20); }),
         "Number value out of range", "N 1 0 5 0"},
        // A printer command's modifier beyond the kinds the file names.
        {"modifier", with([](Pcd& p) { p.records = record("Plain", "PRN", "0 0 0 0", "C1 27"); }),
         "Line type modifier out of range", "C1 27"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.pcd.text();
        // The line is worked out from the text, so a change to the default file needs no
        // renumbering here.
        const int line = line_of(text, c.at);
        EXPECT_EQ(load(text), err(c.message, line));
        EXPECT_EQ(printers.count, 0);   // nothing of a refused file is kept
    }
}

TEST_F(PcdFile, EndsAndMissingFiles) {
    // The file ending inside each section.
    const std::string whole = Pcd{}.text();
    int stars = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] != '*') continue;
        if (++stars == 8) break;   // the last * closes the file
        const std::string cut = whole.substr(0, i);
        const int lines = int(std::count(cut.begin(), cut.end(), '\n'));
        EXPECT_EQ(load(cut), err("Premature end of file", lines)) << stars;
    }
    // Nothing after the * that closes the papers is read, so even a malformed N line there does no
    // harm.
    EXPECT_EQ(load(whole + "N 1 2\n anything after the papers\n"), "");
    PakError e;
    // A missing file has no line to point at, so this error carries the path without the {L...}
    // part.
    EXPECT_EQ(loadpaper_from("C:\\NONE.PCD", e), 1);
    EXPECT_EQ(e.text(), "loadpaper() Paper file [C:\\NONE.PCD] not found");
}

TEST_F(PcdFile, TheCurrentPrintersRecord) {
    Pcd p;
    // The comment line between the records is not counted, so Laser is still record 2.
    p.records = record("Plain", "PRN") + " a comment\n" + record("Laser", "LPT2:", "33 5 3 7", "C 'I'");
    ASSERT_EQ(load(p.text()), "");
    PakError e;
    // loadpt() takes a record number from 1 and returns it on success, or 0 on failure.
    ASSERT_EQ(loadpt(2, e), 2) << e.text();
    const PrinterRecord& r = printers.current;
    EXPECT_EQ(r.number, 2);
    EXPECT_EQ(r.name, "Laser");
    EXPECT_EQ(r.device, "LPT2");
    // A command is kept as its type letter followed directly by the decoded text: C "<Laser 3>"
    // becomes "C<Laser 3>" and C 'I' becomes "CI".
    EXPECT_EQ(r.commands[3], "C<Laser 3>");
    EXPECT_EQ(r.commands[11], "CI");
    EXPECT_EQ(r.commands[13], "C<Laser 13>");
    // The record's numbers 33 5 3 7 land here in file order: check character, left margin, type
    // and fourth.
    EXPECT_EQ(r.check_char, 33);
    EXPECT_EQ(r.left_margin, 5);
    EXPECT_EQ(r.type, kPagePrinter);
    EXPECT_EQ(r.fourth, 7);
    EXPECT_TRUE(uses_alignment_pattern());
    // The previous record goes.
    ASSERT_EQ(loadpt(1, e), 1);
    EXPECT_EQ(printers.current.name, "Plain");
    // The default "C 0" leaves only the type letter, so a command can be present and yet have no
    // text.
    EXPECT_EQ(printers.current.commands[11], "C");
    EXPECT_EQ(printers.current.type, 0);
    // Numbers the file has not.
    for (int bad : {0, 3, 11, -1}) {
        EXPECT_EQ(loadpt(bad, e), 0);
        EXPECT_EQ(e.text(), "loadpt() Bad config table value? location=" + std::to_string(bad));
        EXPECT_EQ(printers.current.number, 0);
    }
    // The file gone since start-up.
    put("T.PCD", "");
    // loadpt() reads the file again on each call, by the path remembered from the last load, so a
    // file deleted in between shows up as an error here.
    std::remove((root + "/T.PCD").c_str());
    EXPECT_EQ(loadpt(1, e), 0);
    EXPECT_EQ(e.text(), "loadpaper() Paper file [C:\\T.PCD] not found");
}

// A PAK's modifiers name kinds and feeds of the printer file.
TEST_F(PcdFile, PakModifiersWithinTheFilesKindsAndFeeds) {
    put("T.PAK", "V 110787\nT x\nT b\nN 1 1 0 0 0\nC1.0 27\n*\n");
    PakError e;
    EXPECT_EQ(loadpak("C:\\T.PAK", e), 1);   // no printer file: no kinds
    EXPECT_EQ(e.text(), "Line type modifier out of range. {L5 [C:\\T.PAK]}");
    Pcd p;
    p.kinds = names("kind", 2);
    ASSERT_EQ(load(p.text()), "");
    ASSERT_EQ(loadpak("C:\\T.PAK", e), 0) << e.text();
    // The masks have one bit for each index: kind 1 gives 1 << 1 = 2, and feed 0 gives 1 << 0 = 1.
    EXPECT_EQ(pak.blocks[0].commands[0].kind_mask, 2);
    EXPECT_EQ(pak.blocks[0].commands[0].feed_mask, 1);
    put("T.PAK", "V 110787\nT x\nT b\nN 1 1 0 0 0\nC2 27\nC.1 27\n*\n");
    EXPECT_EQ(loadpak("C:\\T.PAK", e), 1);
    EXPECT_EQ(e.text(), "Line type modifier out of range. {L5 [C:\\T.PAK]}");
}

// Adds three printers and a single block whose paper numbers the tests set. Two of the devices
// lead to files under C:\OUT, so the commands sent to each printer can be read back.
class ConfigOk : public PcdFile {
protected:
    void SetUp() override {
        PcdFile::SetUp();
        Pcd p;
        // Slot 1 has paper 0, slot 2 paper 1, slot 3 paper 1 too.
        p.slots = "N 1 0 0 0\nN 2 0 1 0\nN 3 0 1 0\nN 0 0 0 0\nN 0 0 0 0\n";
        p.records = record("One", "LPT1") + record("Two", "C:\\OUT\\TWO.TXT") + record("Three", "PRN");
        p.papers = names("paper", 3);
        ASSERT_EQ(load(p.text()), "");
        // Puts a file into OUT so that the directory exists before a printer's output is opened in
        // it.
        put("OUT/KEEP", "");
        plat::devices_map("LPT1", "file:C:\\OUT\\ONE.TXT");
        // Prints a command's text without its type letter: "C<One 4>" reaches the device as "<One
        // 4>".
        prt_hooks.run_command = [](const char* c) { return prtstr(c + 1); };
        // current_printer is a slot number while loadpt() takes a record number. Here slot k uses
        // record k, so the two agree, and both must be set together.
        st.current_printer = 1;
        PakError e;
        ASSERT_EQ(loadpt(1, e), 1);
        pak.count = 1;
    }
    std::string file(const std::string& rel) const { return test_support::slurp(root + "/" + rel); }
};

TEST_F(ConfigOk, ABlockGoesToAPrinterWithItsPaper) {
    struct Case {
        const char* what;
        bool check;
        char stage;
        int draft, final;
        int printer;   // current after
    };
    // Stage F compares final_ptype and stage d compares draft_ptype; the other number is set
    // differently so that a mix-up shows. Paper 1 is in slots 2 and 3, and the lower slot wins.
    // Paper 2 is in no slot, which leaves the current printer as it was and is not an error.
    const Case cases[] = {
        {"the current printer has it", true, 'F', 1, 0, 1},
        {"slot 2 has it", true, 'F', 0, 1, 2},
        {"draft stage", true, 'd', 1, 0, 2},
        {"no slot has it", true, 'F', 0, 2, 1},
        {"checking off", false, 'F', 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have moved the job to slot 2, so each case goes back to slot 1 and
        // its record.
        st.current_printer = 1;
        PakError e;
        ASSERT_EQ(loadpt(1, e), 1);
        st.config_check = c.check;
        st.stage_f = c.stage;
        pak.blocks[0].draft_ptype = int16_t(c.draft);
        pak.blocks[0].final_ptype = int16_t(c.final);
        ASSERT_EQ(config_ok(0, e), 0) << e.text();
        EXPECT_EQ(st.current_printer, c.printer);
        EXPECT_EQ(printers.current.number, c.printer);
    }
    st.config_check = true;
    // A stage that is neither final nor draft gives no paper to compare, so config_ok() fails with
    // just its own name as the text.
    st.stage_f = 'X';
    PakError e;
    EXPECT_EQ(config_ok(0, e), 1);
    EXPECT_EQ(e.text(), "config_ok()");
}

TEST_F(ConfigOk, AnOpenOutputEndsOnTheOldPrinterAndStartsOnTheNew) {
    // Paper 1 is not in slot 1, so the check has to move to slot 2 while the output is open.
    pak.blocks[0].final_ptype = 1;
    ASSERT_EQ(prtopen(), 0);
    PakError e;
    ASSERT_EQ(config_ok(0, e), 0) << e.text();
    EXPECT_TRUE(prt.open);
    EXPECT_EQ(prt.name, "C:\\OUT\\TWO.TXT");
    prtclose();
    // The switch itself sends the old printer's end command (4) and the new one's start command
    // (3). prtopen() and prtclose() send neither, so each file holds exactly one text.
    EXPECT_EQ(file("OUT/ONE.TXT"), "<One 4>");
    EXPECT_EQ(file("OUT/TWO.TXT"), "<Two 3>");
}

TEST_F(PcdFile, APagePrintersOrder) {
    Pcd p;
    p.slots = "N 1 0 0 0\nN 2 0 0 0\nN 3 0 0 0\nN 0 0 0 0\nN 0 0 0 0\n";
    p.records = record("Page", "PRN", "0 0 3 0", "C 'i' 'x'") + record("Form", "PRN", "0 0 2 0", "C 'I'") +
                record("Other", "PRN", "0 0 3 0", "C 'X'");
    ASSERT_EQ(load(p.text()), "");
    struct Case {
        int record;
        bool resuming;
        char before, after;
    };
    // The new order keeps the case of the old one, so a locked setting stays locked: 'N' becomes
    // 'I' and 'a' becomes 'i'. A resumed job keeps the order it has.
    const Case cases[] = {
        {1, false, 'N', 'I'}, {1, false, 'a', 'i'}, {1, true, 'N', 'N'}, {2, false, 'N', 'N'}, {3, false, 'A', 'A'},
    };
    for (const Case& c : cases) {
        PakError e;
        ASSERT_EQ(loadpt(c.record, e), c.record);
        st.resuming = c.resuming;
        st.order_f = c.before;
        // The marker shows whether printer_order(0) saved anything: it stores the old order only
        // when it changes it.
        st.saved_order = '?';
        printer_order(0);
        EXPECT_EQ(st.order_f, c.after) << c.record << c.before;
        printer_order(1);
        // printer_order(1) puts saved_order back. After a change that is the old letter; with no
        // change the marker is still there and comes back as '?'.
        EXPECT_EQ(st.order_f, c.after == c.before ? '?' : c.before);
    }
    st.order_f = 'A';
    // Argument 2 saves the current order whatever the printer, so the 'A' returns after order_f
    // has been set to 'N'.
    printer_order(2);
    st.order_f = 'N';
    printer_order(1);
    EXPECT_EQ(st.order_f, 'A');
}

// What a new installation ships loads whole, and its script's modifiers
// and papers fit it.
TEST_F(PcdFile, TheShippedFiles) {
    put("PAK/TARV.PCD", test_support::slurp(std::string(TARV_DATA_DIR) + "/TARV.PCD"));
    put("PAK/KOR-A.PAK", test_support::slurp(std::string(TARV_DATA_DIR) + "/KOR-A.PAK"));
    PakError e;
    // The printer file must load before the PAK, whose modifiers are checked against its kinds and
    // feeds.
    ASSERT_EQ(loadpaper_from("C:\\PAK\\TARV.PCD", e), 0) << e.text();
    ASSERT_GE(printers.count, 1);
    for (int k = 1; k <= printers.count; ++k) {
        // Goes from slot to record number, since loadpt() wants the record and several slots may
        // share one.
        ASSERT_EQ(loadpt(printers.pconfig[size_t(k)].record, e), printers.pconfig[size_t(k)].record) << e.text();
        EXPECT_FALSE(printers.current.device.empty());
    }
    ASSERT_EQ(loadpak("C:\\PAK\\KOR-A.PAK", e), 0) << e.text();
    std::string title;
    int printer = 0;
    EXPECT_EQ(read_pak_title("C:\\PAK\\KOR-A.PAK", title, printer, e), title_found);
    // The title reader also gives a printer number, and the shipped script must get printer 1.
    EXPECT_EQ(printer, 1);
}

}  // namespace
