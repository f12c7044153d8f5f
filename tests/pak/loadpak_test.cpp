// PAK files good and bad: what the table holds, or the exact error with the
// number of the line last read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pak/pak.h"
#include "print/state.h"
#include "tests/support/temp_drive.h"

namespace {

// Loads PAK texts from a temporary drive into the global table, which the tests then read
// directly.
class LoadPak : public test_support::TempDrive {
protected:
    void SetUp() override {
        TempDrive::SetUp();
        st = PrintState{};
        printers = PrinterTables{};
        // These counts set the modifier limits: kinds 0 to 3 and feeds 0 and 1 pass, so C4 and
        // C0.2 are the first values out of range.
        printers.kind_count = 4;
        printers.feed_count = 2;
        pak = PakTable{};
    }
    // Loads `text` as C:\T.PAK; the error's text, or "" when it loaded.
    std::string load(const std::string& text) {
        // The name is the same for each load, which is why the expected errors can end in a fixed
        // path.
        put("T.PAK", text);
        PakError err;
        const int rc = loadpak("C:\\T.PAK", err);
        // The return code and the error object must agree on whether the load failed.
        EXPECT_EQ(rc != 0, err.failed());
        return err.failed() ? err.text() : "";
    }
    // Joins the titles in table order, so one comparison checks both which blocks stayed and how
    // they were sorted.
    static std::string titles() {
        std::string out;
        for (int i = 0; i < pak.count; ++i) out += (out.empty() ? "" : ",") + pak.blocks[size_t(i)].title;
        return out;
    }
};

const std::string kHead = "V 110787\nT Title\n";
// Without commands a block takes three lines: T, N and the closing star.
std::string block(const std::string& title, const std::string& n = "1 1 0 0 0",
                  const std::string& cmds = "") {
    return "T " + title + "\nN " + n + "\n" + cmds + "*\n";
}
// Builds the text of an error that carries a line number; the R line and missing file errors have
// none and are written out in full.
std::string err(const std::string& msg, int line) {
    return msg + ". {L" + std::to_string(line) + " [C:\\T.PAK]}";
}

TEST_F(LoadPak, BadFilesNameTheErrorAndItsLine) {
    // The case below adds one more x, which makes 120 characters, one above the limit.
    const std::string long119(118, 'x');   // "E" + 118 = 119 characters
    struct Case {
        const char* what;
        std::string text;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"empty file", "", err("Wrong line type", 0)},
        {"comments only", " a comment\n; another\n", err("Wrong line type", 2)},
        {"no version line", "T Title\n", err("Need version line", 1)},
        {"unknown version", "V 123456\nT x\n", err("Wrong file version", 1)},
        {"five-digit version", "V 71387\nT x\n", err("Wrong file version", 1)},
        {"no title", "V 071387\n", err("Premature end of file", 1)},
        {"title not T", "V 071387\nN 1\n", err("Wrong line type", 2)},
        {"header not T or H", kHead + "N 1 1 0 0 0\n", err("Wrong line type", 3)},
        {"ends after header", kHead + "T Page\n", err("Premature end of file", 3)},
        {"no N line", kHead + "T Page\nC 27\n", err("Wrong line type", 4)},
        {"four numbers", kHead + block("P", "1 1 0 0"), err("Wrong number of number tokens", 4)},
        {"six numbers", kHead + block("P", "1 1 0 0 0 0"), err("Wrong number of number tokens", 4)},
        {"eleven numbers", kHead + block("P", "1 1 1 1 1 1 1 1 1 1 1"), err("Too many number tokens", 4)},
        {"copies 0", kHead + block("P", "1 0 0 0 0"), err("PAK copies out of range", 4)},
        {"copies negative", kHead + block("P", "1 0FFFFH 0 0 0"), err("PAK copies out of range", 4)},
        {"ends in block", kHead + "T P\nN 1 1 0 0 0\nC 27\n", err("Premature end of file", 5)},
        {"T inside a block", kHead + block("P", "1 1 0 0 0", "T x\n"), err("Wrong line type", 5)},
        {"N inside a block", kHead + block("P", "1 1 0 0 0", "N 1\n"), err("Wrong line type", 5)},
        {"H inside a block", kHead + block("P", "1 1 0 0 0", "H x\n"), err("Wrong line type", 5)},
        {"V inside a block", kHead + block("P", "1 1 0 0 0", "V x\n"), err("Wrong line type", 5)},
        {"short A", kHead + block("P", "1 1 0 0 0", "A 1 2 3 4 5 6\n"), err("PAK Type A line # of agrs wrong", 5)},
        {"R line", kHead + "R anything\n", "R line not allowed in non-paging/expando PAK files"},
        {"REM is an R line", "REM a note\n", "R line not allowed in non-paging/expando PAK files"},
        {"line too long", "E" + long119 + "x\n", err("Line to long", 1)},
        {"bad number", kHead + block("P", "1 1 0 0 0", "C 2G\n"), err("Syntax bad", 5)},
        {"bare word", kHead + block("P", "1 1 0 0 0", "C abc\n"), err("Syntax bad", 5)},
        {"char unclosed", kHead + block("P", "1 1 0 0 0", "C 'ab\n"), err("Syntax bad", 5)},
        {"char at end", kHead + block("P", "1 1 0 0 0", "C '\n"), err("Premature end of line", 5)},
        {"string unclosed", kHead + block("P", "1 1 0 0 0", "C \"abc\n"), err("Premature end of line", 5)},
        {"number on I", kHead + block("P", "1 1 0 0 0", "I \"a\" 1\n"), err("Token type conflict with line type", 5)},
        {"char on J", kHead + block("P", "1 1 0 0 0", "J 'a'\n"), err("Token type conflict with line type", 5)},
        {"modifier on T", "V 071387\nTx Title\n", err("Modifier on invalid line type", 2)},
        {"comment without blank", ";comment\n", err("Modifier on invalid line type", 1)},
        {"kind out of range", kHead + block("P", "1 1 0 0 0", "C4 27\n"), err("Line type modifier out of range", 5)},
        {"feed out of range", kHead + block("P", "1 1 0 0 0", "C0.2 27\n"), err("Line type modifier out of range", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good file goes in first, so the table has something to lose when the bad one fails.
        EXPECT_EQ(load(kHead + block("Loaded before")), "");
        EXPECT_EQ(load(c.text), c.want);
        // Nothing of the failed file, nor of the one before, stays.
        EXPECT_EQ(pak.count, 0);
        // The slot is read although the count is 0: a stale title there would mean that only the
        // count was reset.
        EXPECT_EQ(pak.blocks[0].title, "");
    }
}

TEST_F(LoadPak, LineCounterCountsCommentsAndBlankLines) {
    // " V x" is a comment: a blank first.
    EXPECT_EQ(load(" c\n\n V x\nT Title\n"), err("Need version line", 4));
}

TEST_F(LoadPak, CommandLimitIs34AndTheStarMayNotBeThe36thLine) {
    std::string cmds;
    for (int i = 0; i < 34; ++i) cmds += "C 27\n ; a comment\n";
    EXPECT_EQ(load(kHead + block("P", "1 1 0 0 0", cmds)), "");
    EXPECT_EQ(pak.blocks[0].commands.size(), 34u);
    // The 35th command makes the closing * the 36th line.
    EXPECT_EQ(load(kHead + block("P", "1 1 0 0 0", cmds + "C 27\n")),
              err("Too many commands in PAK block", 5 + 34 * 2 + 1));
}

TEST_F(LoadPak, BlockLimitIs105AndThe106thHeaderFailsEvenAtTheEnd) {
    std::string text = kHead;
    for (int i = 0; i < 105; ++i) text += block("B" + std::to_string(i));
    EXPECT_EQ(load(text), "");
    EXPECT_EQ(pak.count, 105);
    EXPECT_EQ(load(text + "T one more\n"), err("Too many PAK blocks", 2 + 105 * 3 + 1));
}

TEST_F(LoadPak, LineOf119CharactersIsAccepted) {
    // The limit covers the whole line with its type letter and blank: 2 + 117 = 119 passes, 2 +
    // 118 = 120 does not.
    EXPECT_EQ(load(kHead + "T " + std::string(117, 'x') + "\nN 1 1 0 0 0\n*\n"), "");
    EXPECT_EQ(pak.blocks[0].title, std::string(117, 'x'));
    EXPECT_EQ(load(kHead + "T " + std::string(118, 'x') + "\nN 1 1 0 0 0\n*\n"), err("Line to long", 3));
}

// The stored text starts with the type letter, followed by the converted bytes or the argument.
TEST_F(LoadPak, CommandsKeepTypeBytesAndMasks) {
    const std::string cmds =
        "C 27 0 64\n"            // the 0 adds nothing
        "X 0\n"                  // except on X: FFh
        "C12 1BH 0X1B 'A' \"q\"\"q\"\n"
        "P1.1 12AB\n"            // a decimal with hex letters: its leading digits
        "D\tC:\\OUT\\F.TXT:\n"   // the trailing colon goes
        ": LABEL more\n"
        "G  LABEL more\n"
        "I \"a\" \"b\"\n"
        "{ Hello there\n"
        "S dir /w\r\n";
    ASSERT_EQ(load(kHead + block("P", "2 3 4 5 6", cmds)), "");
    const PakBlock& b = pak.blocks[0];
    // The five N numbers differ from one another, so a swapped pair of fields would show.
    EXPECT_EQ(b.ord, 2);
    EXPECT_EQ(b.rep, 3);
    EXPECT_EQ(b.pagetype, 4);
    EXPECT_EQ(b.draft_ptype, 5);
    EXPECT_EQ(b.final_ptype, 6);
    ASSERT_EQ(b.commands.size(), 10u);
    // 1BH and 0X1B are the same hex byte, 12AB gives 12 or 0CH, and a doubled quote stands for
    // one. Labels end at the first blank, 7FH parts the arguments of I, and the carriage return of
    // the S line is dropped. The literals are split after a hex escape because C++ would otherwise
    // take the following A or b as more hex digits.
    const std::vector<std::string> want = {
        "C\x1B\x40", "X\xFF", "C\x1B\x1B" "Aq\"q", "P\x0C", "DC:\\OUT\\F.TXT",
        ":LABEL", "GLABEL", "Ia\x7F" "b", "{Hello there", "Sdir /w"};
    for (size_t i = 0; i < want.size() && i < b.commands.size(); ++i)
        EXPECT_EQ(b.commands[i].text, want[i]) << i;
    // Each modifier digit sets the bit of that number: 1 and 2 give 02H + 04H = 06H. With no
    // digits after a point the feed mask stays 0.
    EXPECT_EQ(b.commands[2].kind_mask, 0x06);
    EXPECT_EQ(b.commands[2].feed_mask, 0);
    EXPECT_EQ(b.commands[3].kind_mask, 0x02);
    EXPECT_EQ(b.commands[3].feed_mask, 0x02);
}

TEST_F(LoadPak, NumberLineStopsAtTheFirstTokenThatIsNoNumber) {
    // The 6 behind the character is not read; as a sixth number it would have failed the line.
    EXPECT_EQ(load(kHead + block("P", "1 2 3 4 5 'c' 6")), "");
    EXPECT_EQ(pak.blocks[0].final_ptype, 5);
}

TEST_F(LoadPak, CommentsVersionsAndHiddenBlocks) {
    // Comments may stand before the version and after the last block, and a blank after the
    // version does no harm.
    ASSERT_EQ(load(" comment\nV 071387 \n; REM not an R line\nT Title\nH Hidden\nN 1 1 0 0 0\n*\n"
                   " trailing comment\n"),
              "");
    ASSERT_EQ(pak.count, 1);
    EXPECT_TRUE(pak.blocks[0].hidden);
    // Question marks pass as a version, and a file with a title but no blocks loads as an empty
    // table.
    EXPECT_EQ(load("V ??????\nT Title\n"), "");
    EXPECT_EQ(pak.count, 0);
}

TEST_F(LoadPak, MissingFile) {
    PakError e;
    // The error names the path but no line, as nothing was read.
    EXPECT_EQ(loadpak("C:\\NONE.PAK", e), 1);
    EXPECT_EQ(e.text(), "loadpak() PAK file [C:\\NONE.PAK] not found");
}

TEST_F(LoadPak, WrongVersionAsksForTheList) {
    put("T.PAK", "V 1\nT x\n");
    PakError e;
    loadpak("C:\\T.PAK", e);
    // Besides the error text, a wrong version sets a flag of its own for the caller.
    EXPECT_TRUE(e.show_versions);
}

TEST_F(LoadPak, PageOrders) {
    const std::string text = kHead + block("two", "2 1 0 0 0") + block("none", "0 1 0 0 0") +
                             block("one", "1 1 0 0 0");
    struct Case {
        char order;
        std::string want;
    };
    for (const Case& c : {Case{'N', "two,none,one"}, Case{'I', "one,none,two"},
                          Case{'i', "one,none,two"}, Case{'A', "one,two"}}) {
        SCOPED_TRACE(c.order);
        // The order has to be set before the load, which applies it.
        st.order_f = c.order;
        ASSERT_EQ(load(text), "");
        EXPECT_EQ(titles(), c.want);
        // The slot behind the last block must be blank as well; under A that is the third slot,
        // which a dropped block could otherwise still fill.
        EXPECT_EQ(pak.blocks[size_t(pak.count)].title, "");
    }
    // A gap in the ALT numbering keeps the blocks behind it.
    st.order_f = 'A';
    ASSERT_EQ(load(kHead + block("one", "1 1 0 0 0") + block("none", "0 1 0 0 0") +
                   block("three", "3 1 0 0 0")),
              "");
    EXPECT_EQ(titles(), "one,three");
    st.order_f = 'I';
    // Turning an empty table round must work too.
    EXPECT_EQ(load(kHead), "");
    EXPECT_EQ(pak.count, 0);
    // An unknown order is an error even when there are no blocks to sort.
    st.order_f = 'Q';
    EXPECT_EQ(load(kHead), "set_pakorder()");
}

TEST_F(LoadPak, TitleAndFirstPrinter) {
    printers.count = 2;
    // Printer records count from 1. The fifth number of the first block's N line is matched
    // against paper, so 7 finds printer 2.
    printers.pconfig[1].paper = 3;
    printers.pconfig[2].paper = 7;
    struct Case {
        std::string text;
        int rc;
        std::string title;
        int printer;
        std::string error;
    };
    // The second case has no closing star and still succeeds, as reading ends with the first N
    // line. A title read before an error is kept, so a failed result can come with a title.
    const std::vector<Case> cases = {
        {kHead + block("P", "1 1 0 0 7"), title_found, "Title", 2, ""},
        {kHead + "H P\nN 1 1 0 0 3\n", title_found, "Title", 1, ""},
        {kHead + block("P", "1 1 0 0 9"), title_found, "Title", kNoPrinterMatch, ""},
        {kHead, title_failed, "Title", kNoPrinterMatch, err("Premature end of file", 2)},
        {kHead + "T P\nC 1\n", title_failed, "Title", kNoPrinterMatch, err("Wrong line type", 4)},
        {"V 071387\nH x\n", title_failed, "", kNoPrinterMatch, err("Wrong line type", 2)},
        {"T x\n", title_failed, "", kNoPrinterMatch, err("Need version line", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        put("T.PAK", c.text);
        std::string title;
        int printer = 0;
        PakError e;
        EXPECT_EQ(read_pak_title("C:\\T.PAK", title, printer, e), c.rc);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(printer, c.printer);
        EXPECT_EQ(e.failed() ? e.text() : "", c.error);
    }
    std::string title;
    int printer = 0;
    PakError e;
    // A missing file has a result of its own, apart from a file that is there but bad.
    EXPECT_EQ(read_pak_title("C:\\NONE.PAK", title, printer, e), title_missing);
}

TEST(PakErrors, UnknownCodeIsItsOwnError) {
    PakError e;
    e.code = 999;
    EXPECT_EQ(e.text(), "errmsg()");
    // Code 0 has no message, so callers get a null pointer rather than an empty string.
    EXPECT_EQ(pak_error_message(0), nullptr);
    EXPECT_STREQ(pak_error_message(pe_too_many_printers), "To many printers defined");
}

}  // namespace
