// The block and library printer: what each kind of file prints as, files
// that print nothing (with a message), that no bytes break the reader, and
// the whole run: where a bare name is found and a printer that fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/devices.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "tests/support/files.h"
#include "tests/support/temp_drive.h"
#include "tools/tarvspool/tarvspool.h"

namespace {

using tarvspool::compose;
using tarvspool::fill;

// The two bytes that open both a block and a library. What follows them tells the two apart, so a
// test can append its own bytes to build a damaged head.
const std::string kHead("\xFF\x01", 2);

// The length 2 is needed: without it the string would end at the zero byte and the head would be
// three bytes instead of FF 01 01 00. No terminator is added, so each caller chooses a NUL, a
// 0x1A, both or neither.
std::string block(const std::string& text) { return kHead + std::string("\x01\x00", 2) + text; }

using test_support::library_file;

// A literal's own NUL is lost when it becomes a std::string, so it is added back here. nul("") is
// a single zero byte.
std::string nul(const char* s) { return std::string(s) + '\0'; }

const std::string kLong =
    "The roof was replaced in 2019 and the gutters in 2021; the chimney needs pointing before winter.";

TEST(Compose, EachKindOfFilePrintsItsTextFilledAndEndsInOneFormFeed) {
    struct Case {
        const char* name;
        std::string bytes, job;
    };
    // The first row has 72 characters and " pointing" would make it 81, so the break falls after
    // "needs".
    const std::string filled =
        "The roof was replaced in 2019 and the gutters in 2021; the chimney needs\r\n"
        "pointing before winter.\r\n";
    // Some literals are split in two, as in "\x1B" "E", because a hex escape would otherwise
    // swallow the letter after it. The blanked entry still prints its empty string as a row, so
    // entry 3 keeps its number.
    const Case cases[] = {
        // Paragraphs end in CR LF; a paragraph is one line however long.
        {"block", block(kLong + "\r\n\r\nSee the sketch.\r\n" + nul("") + "\x1A"),
         filled + "\r\nSee the sketch.\r\n\f"},
        {"block ended by a NUL alone", block("Part of a line" + nul("")), "Part of a line\r\n\f"},
        {"block ended by 0x1A alone", block("Part\r\nof two\x1A"), "Part\r\nof two\r\n\f"},
        {"block with control codes", block("a\x1B" "E\tb\r\n" + nul("") + "\x1A"), "a E b\r\n\f"},
        // Every entry under its number, each of its strings filled.
        {"library", library_file({{kLong}, {"Zoned R-2.", "Conforming use."}}),
         "1:\r\n" + filled + "\r\n2:\r\nZoned R-2.\r\nConforming use.\r\n\f"},
        // A library of one entry of one string has a block's layout; its text
        // has no paragraph end, so it is a library.
        {"library of one scrap", library_file({{"See the attached addendum."}}),
         "1:\r\nSee the attached addendum.\r\n\f"},
        {"library with a blanked entry", library_file({{"one"}, {""}, {"three"}}),
         "1:\r\none\r\n\r\n2:\r\n\r\n\r\n3:\r\nthree\r\n\f"},
        // Anything else is text as a DOS text file reads: up to a Ctrl-Z.
        {"text", "Line one\r\nLine two\n\x1A" "after the end", "Line one\r\nLine two\r\n\f"},
        {"text ending in a form feed", "Page\r\n\f\r\n\r\n", "Page\r\n\f"},
    };
    for (const Case& c : cases) {
        std::string job, error;
        ASSERT_TRUE(compose(c.bytes, job, error)) << c.name << ": " << error;
        EXPECT_EQ(job, c.job) << c.name;
    }
}

TEST(Compose, AFileThatCannotBePrintedSaysWhyAndGivesNoJob) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // A second argument to library_file makes the stored count differ from the entries given. The
    // binary case passes its length, 5, to keep the zero bytes inside it.
    const Case cases[] = {
        {"library with fewer entries than counted", library_file({{"a"}, {"b"}}, 3), "damaged"},
        {"library cut inside an entry", library_file({{"a"}, {"b"}}).substr(0, 9), "damaged"},
        {"library counting more than 512", library_file({{"a"}}, 600), "damaged"},
        {"library cut before its count", kHead + '\x02', "cut short"},
        {"library without entries", library_file({}), "no entries"},
        {"empty block", block(nul("") + "\x1A"), "no text"},
        {"empty file", "", "no text"},
        {"binary file", std::string("MZ\0\0\x90", 5), "not a block file, a library or a text"},
    };
    for (const Case& c : cases) {
        // The job starts with old text so that a compose that fails without clearing it is
        // noticed.
        std::string job = "old", error;
        EXPECT_FALSE(compose(c.bytes, job, error)) << c.name;
        EXPECT_EQ(job, "") << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

// Every cut of good files and random bytes behind a library's or a block's
// head: a job that ends in its one form feed, or a message.
TEST(Compose, NoBytesBreakTheReader) {
    const std::string good[] = {library_file({{kLong, "b"}, {""}, {"c"}}), block(kLong + "\r\nx\r\n" + nul("") + "\x1A")};
    std::vector<std::string> inputs;
    // The cuts run from the empty string up to and including the whole file.
    for (const std::string& g : good)
        for (size_t n = 0; n <= g.size(); ++n) inputs.push_back(g.substr(0, n));
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::string b = i % 2 ? kHead : block("");
        // Adds 0 to 199 zero bytes. An odd-numbered input may stay as short as its two-byte head.
        b.resize(b.size() + rng() % 200);
        // Starts at 4 to leave the head alone. About one byte in four is drawn from NUL, 0x1A, CR
        // and LF, which plain random bytes would seldom hit.
        for (size_t k = 4; k < b.size(); ++k) b[k] = char(rng() % 4 == 0 ? "\0\x1A\r\n"[rng() % 4] : rng());
        // In half of the inputs that are long enough the third byte becomes 0, 1 or 2; otherwise
        // the odd-numbered ones would all keep zero there.
        if (b.size() >= 4 && rng() % 2) b[2] = char(rng() % 3);
        inputs.push_back(b);
    }
    for (const std::string& in : inputs) {
        std::string job, error;
        if (compose(in, job, error)) {
            // Must stop the test here, since back() on an empty string is undefined.
            ASSERT_FALSE(job.empty());
            EXPECT_EQ(job.back(), '\f');
            EXPECT_EQ(job.find('\f'), job.size() - 1);
            // Measures each row without its CR LF. In "Part\r\n\f" the rows start at 0 and 6; from
            // 6 no CR LF is found, and the break leaves the form feed unmeasured.
            for (size_t start = 0; start < job.size();) {
                const size_t end = job.find("\r\n", start);
                if (end == std::string::npos) break;
                EXPECT_LE(end - start, tarvspool::kFillWidth);
                start = end + 2;
            }
        } else {
            EXPECT_TRUE(job.empty());
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(Fill, BreaksAtTheLastBlankThatFitsAndCutsAWordTooLong) {
    using Rows = std::vector<std::string>;
    // Empty text gives one empty row, not none, which is how an empty paragraph keeps its line.
    EXPECT_EQ(fill("", 10), Rows{""});
    EXPECT_EQ(fill("exactly10!", 10), Rows{"exactly10!"});
    // All three blanks at the break are dropped. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ(fill("one two   three", 10), (Rows{"one two", "three"}));
    // Leading blanks are kept and count towards the width: two and "indented" make exactly 10.
    EXPECT_EQ(fill("  indented text here", 10), (Rows{"  indented", "text here"}));
    // The 16-letter word is cut at 10, and its remaining six letters share the next row with "qr".
    EXPECT_EQ(fill("abcdefghijklmnop qr", 10), (Rows{"abcdefghij", "klmnop qr"}));
    EXPECT_EQ(fill("             ", 10), Rows{"          "});
}

// The program as the form program runs it, on a drive with a launch block.
class Run : public test_support::TempDrive {
protected:
    // A member, not a local of SetUp, so that the block still exists while the test body runs.
    uint8_t launch[plat::kLaunchBlockSize] = {};

    void SetUp() override {
        TempDrive::SetUp();
        plat::Config cfg;
        cfg.paths[plat::lb::DOCPATH] = "C:\\DOCS\\";
        cfg.drives['C'] = root;
        // PRN leads to a file on the test's own drive, which printed() reads back.
        cfg.devices["PRN"] = "file:C:\\OUT\\PRN.TXT";
        std::string error;
        ASSERT_TRUE(plat::config_apply(cfg, error)) << error;
        plat::config_fill_block(cfg, launch);
        launch_set_block(launch);
        put("OUT/.keep", "");
    }
    // The launch block is let go before the fixture that holds it is destroyed, and the device
    // mappings are cleared so that none reaches the next test.
    void TearDown() override {
        launch_set_block(nullptr);
        plat::devices_unmap_all();
        TempDrive::TearDown();
    }
    std::string printed() const { return test_support::slurp(root + "/OUT/PRN.TXT"); }
};

TEST_F(Run, ABareNameIsFoundHereFirstThenInDocpathAndJobsAppend) {
    put("DOCS/SCRAP.KOD", library_file({{"from the library"}}));
    std::string error;
    ASSERT_EQ(tarvspool::run({"SCRAP.KOD"}, error), 0) << error;
    EXPECT_EQ(printed(), "1:\r\nfrom the library\r\n\f");
    put("SCRAP.KOD", "from the current directory\r\n");
    // The same name in lower case must now find the new file in the current directory, ahead of
    // the one in DOCPATH.
    ASSERT_EQ(tarvspool::run({"scrap.kod"}, error), 0) << error;
    EXPECT_EQ(printed(), "1:\r\nfrom the library\r\n\ffrom the current directory\r\n\f");
    // A path is taken as it is.
    put("DOCS/ROOF.KOD", block("Roof.\r\n" + nul("") + "\x1A"));
    ASSERT_EQ(tarvspool::run({"C:\\DOCS\\ROOF.KOD"}, error), 0) << error;
    // Only the last 8 characters, the length of this job, are compared, because the two earlier
    // jobs stand before it.
    EXPECT_EQ(printed().substr(printed().size() - 8), "Roof.\r\n\f");
}

TEST_F(Run, WhatCannotBePrintedEndsWithAMessageAndPrintsNothing) {
    put("DOCS/BAD.KOD", library_file({{"a"}}, 2));
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Code 1 is for a file that cannot be printed, 2 for a wrong number of arguments. For BAD.KOD
    // the message must give the full path where the bare name was found.
    const Case cases[] = {
        {{"GONE.KOD"}, 1, "GONE.KOD: not found in C:\\ nor in C:\\DOCS\\"},
        {{"C:\\DOCS\\GONE.KOD"}, 1, "C:\\DOCS\\GONE.KOD: not found"},
        {{"C:\\DOCS"}, 1, "C:\\DOCS"},
        {{"BAD.KOD"}, 1, "C:\\DOCS\\BAD.KOD: the library is damaged"},
        {{}, 2, "usage"},
        {{"A.KOD", "B.KOD"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(tarvspool::run(c.args, error), c.code) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_EQ(printed(), "");
}

TEST_F(Run, APrinterThatDoesNotTakeTheJobIsAFailure) {
    put("DOCS/NOTE.TXT", "note\r\n");
    std::string error;
    plat::devices_unmap_all();   // PRN set up nowhere
    EXPECT_EQ(tarvspool::run({"NOTE.TXT"}, error), 1);
    EXPECT_NE(error.find("PRN: the printer cannot be opened"), std::string::npos) << error;
    // The command false fails without reading its input, so the printer opens this time and the
    // error has to come from handing over the job.
    plat::devices_map("PRN", "pipe:false");
    EXPECT_EQ(tarvspool::run({"NOTE.TXT"}, error), 1);
    EXPECT_NE(error.find("PRN: the printer did not take the job"), std::string::npos) << error;
}

}  // namespace
