// Alt-X in the line editor in-process: Insert, Append and Replace spliced
// at the cursor, and every failed load leaving the section as it was; the
// other report's name and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addendum/edit_buffer.h"
#include "addendum/extract.h"
#include "addendum/sections.h"
#include "form/report.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace lb = plat::lb;
namespace fs = std::filesystem;

// One stored line before koa() adds its links; flags marks a ruler or a paragraph end.
struct Rec {
    std::string text;
    uint8_t flags = 0;
};
using Lines = std::vector<std::pair<std::string, int>>;

// An addendum file of seven sections (links chained 0, 1, 2 ...).
std::string koa(const std::vector<std::vector<Rec>>& sections) {
    // The byte 2 comes once, then the seven sections follow with nothing between them, so where a
    // section starts depends on the length of the records before it.
    std::string out(1, '\2');
    for (size_t s = 0; s < 7; ++s) {
        if (s >= sections.size() || sections[s].empty()) {
            // An empty section still takes one record: count 7, both links -1, no text and flags
            // 0. The length 8 has to be given, because a string built from the bare literal would
            // stop at its first NUL.
            out += std::string("\x07\xff\xff\xff\xff\0\0\0", 8);
            continue;
        }
        const auto& recs = sections[s];
        for (size_t i = 0; i < recs.size(); ++i) {
            // Numbering restarts in each section. Three records get the prev/next pairs -1/1, 0/2
            // and 1/-1, each number written low byte first.
            const int16_t prev = i == 0 ? -1 : int16_t(i - 1);
            const int16_t next = i + 1 == recs.size() ? -1 : int16_t(i + 1);
            // The count covers what follows it: four link bytes, the text, its NUL, the flags and
            // a last NUL. "1234" gives 11 in a record of 12 bytes. It is a single byte, so a text
            // may not exceed 248 characters.
            out += char(recs[i].text.size() + 7);
            out += char(prev & 0xFF);
            out += char((prev >> 8) & 0xFF);
            out += char(next & 0xFF);
            out += char((next >> 8) & 0xFF);
            out += recs[i].text;
            out += '\0';
            out += char(recs[i].flags);
            out += '\0';
        }
    }
    return out;
}

Lines lines_of(int s) {
    Lines v;
    // The counter g stops the walk after kPoolLines steps, so a chain that a bad splice closed
    // into a circle fails the comparison instead of hanging the test.
    for (int l = add.head[s], g = 0; l >= 0 && g < kPoolLines; l = add.line[size_t(l)].next, ++g)
        v.emplace_back(add.line[size_t(l)].text, add.line[size_t(l)].flags);
    return v;
}

constexpr int kSection = 1;   // C. Present Improvements
constexpr uint8_t P = LINE_PARA_END;

class ExtractAddendum : public screen_test::ScreenTest {
protected:
    int one = -1, three = -1;   // the section's two lines

    // The three directories differ so that a path built from the wrong one shows in the results.
    // They are created here because an ofstream in put() does not create directories.
    void SetUp() override {
        ScreenTest::SetUp();
        for (int k : {lb::DATPATH, lb::DEFPATH, lb::ADDPATH}) set_field(lb::path_drive(k), "C:");
        set_field(lb::path_dir(lb::DATPATH), "\\DATA\\");
        set_field(lb::path_dir(lb::ADDPATH), "\\ADD\\");
        set_field(lb::path_dir(lb::DEFPATH), "\\DEFAULT\\");
        set_field(lb::kReportExt, "KOR");
        for (const char* d : {"DATA", "ADD", "DEFAULT"}) fs::create_directories(host(d));
        reset();
    }
    // The other report's files and this report's section afresh.
    void reset() {
        put("DATA/EARLIER.KOR", "a report");
        put("ADD/EARLIER.KOA", koa({{}, {{"1234", LINE_RULER}, {"Alpha beta", P}, {"Gamma", P}}}));
        alloc_addendum_pool();
        set_addenda_report("JONES.KOR");
        load_addenda();
        // The head line is wiped and used again, so add.head stays as load_addenda() left it. The
        // indices one and three hold only until the next reset(), which sets the pool up anew.
        add.line[size_t(add.head[kSection])] = addendum_line{};
        one = add.head[kSection];
        std::snprintf(add.line[size_t(one)].text, kLineTextSize, "one two");
        add.line[size_t(one)].flags = P;
        three = alloc_line();
        std::snprintf(add.line[size_t(three)].text, kLineTextSize, "three");
        add.line[size_t(three)].flags = P;
        // Both directions are linked by hand. The next of the second line is not set here, so the
        // chain ends there only if alloc_line() hands out a line without a successor; the first
        // test asserts this before each case.
        add.line[size_t(one)].next = int16_t(three);
        add.line[size_t(three)].prev = int16_t(one);
        tb.in_addendum = true;
    }
    void put(const std::string& rel, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the code under test opens the file.
        std::ofstream(host(rel), std::ios::binary) << bytes;
    }
    // Runs the keys with the screen logged at every wait; the log's text.
    std::string with_keys(const std::string& script) {
        // This only queues the keys; the call under test made afterwards reads them. The result is
        // the path of the log, to be passed to slurp() once that call has returned. The old log is
        // removed first so that a message from an earlier case cannot match.
        std::vector<plat::ScriptKey> parsed;
        std::string err;
        EXPECT_TRUE(plat::parse_key_script(script, parsed, err)) << err;
        const std::string log = root + "/screens.log";
        fs::remove(log);
        plat::headless_start(parsed, log);
        // A prompt that asks once more than the script answers then ends in an exception instead
        // of waiting for ever.
        plat::headless_throw_on_exhaustion(true);
        return log;
    }
    std::string slurp(const std::string& path) {
        // A log that cannot be opened reads as an empty string, so a search for a message in it
        // fails the test.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ExtractAddendum, InsertAppendAndReplaceSpliceTheOtherReportsText) {
    const Lines mine = {{"one two", P}, {"three", P}};
    struct Case {
        const char* answer;
        bool at_three;      // the cursor on the second line, else the first
        int column;
        Lines want;
        const char* current;   // the current line afterwards
        int column_after;
    };
    // Only Replace keeps the other report's ruler; Append and Insert bring in just "Alpha beta"
    // and "Gamma". The column decides what Insert does to "one two": 0 and 7 leave the line whole,
    // 4 cuts it into "one " and "two".
    const Case cases[] = {
        {"R", false, 3, {{"1234", LINE_RULER}, {"Alpha beta", P}, {"Gamma", P}}, "1234", 0},
        {"a", false, 3, {{"one two", P}, {"three", P}, {"Alpha beta", P}, {"Gamma", P}},
         "Alpha beta", 0},
        // At column 0 the text goes in front of the line and is where the cursor is.
        {"I", false, 0, {{"Alpha beta", P}, {"Gamma", P}, {"one two", P}, {"three", P}},
         "Alpha beta", 0},
        {"i", true, 0, {{"one two", P}, {"Alpha beta", P}, {"Gamma", P}, {"three", P}},
         "Alpha beta", 0},
        // Inside a line: split there, the paragraph end moves to the second half.
        {"I", false, 4, {{"one ", 0}, {"Alpha beta", P}, {"Gamma", P}, {"two", P}, {"three", P}},
         "one ", 4},
        // At the end of the text: in front of the line, the cursor stays.
        {"I", false, 7, {{"Alpha beta", P}, {"Gamma", P}, {"one two", P}, {"three", P}},
         "one two", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " at " + std::to_string(c.column));
        reset();
        ASSERT_EQ(lines_of(kSection), mine);
        const int before = count_remaining_lines();
        with_keys(std::string("\"earlier\" Enter \"") + c.answer + "\" Enter");
        // Both are passed by reference: they go in as the cursor's place and come back as its
        // place after the splice.
        int line = c.at_three ? three : one, column = c.column;
        EXPECT_EQ(extract_addendum_section(kSection, line, column), 1);
        EXPECT_EQ(lines_of(kSection), c.want);
        EXPECT_STREQ(add.line[size_t(line)].text, c.current);
        EXPECT_EQ(column, c.column_after);
        EXPECT_TRUE(tb.in_addendum);
        EXPECT_EQ(window_depth(), 0);
        // Lines of the other report's ruler are not lost from the pool.
        EXPECT_EQ(count_remaining_lines(), before - (int(c.want.size()) - 2)) << "lines leaked";
    }
}

TEST_F(ExtractAddendum, AFailedOrCancelledLoadLeavesTheSectionAsItWas) {
    const Lines mine = {{"one two", P}, {"three", P}};
    struct Case {
        const char* what;
        const char* keys;
        void (*prepare)(const std::string& koa_path);
        const char* message;   // on row 13, or nullptr
    };
    const Case cases[] = {
        {"Esc at I/A/R", "\"EARLIER\" Enter Esc", nullptr, nullptr},
        {"Esc at the name", "Esc", nullptr, nullptr},
        {"no addendum file", "\"EARLIER\" Enter \"R\" Enter Enter",
         [](const std::string& path) { fs::remove(path); },
         "Error...Addendum File not found!"},
        {"section cut short", "\"EARLIER\" Enter \"R\" Enter Enter",
         [](const std::string& path) {
             // The whole file is 80 bytes: 1, then 8 for section 0, 18 and 13 for the two lines,
             // and 40 for the five empty sections. Cutting 60 leaves 20, so the file ends inside
             // "Alpha beta".
             const std::string bytes = koa({{}, {{"Alpha beta", P}, {"Gamma", P}}});
             std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() - 60);
         },
         "Error...Incompatible or Bad Addendum!"},
        {"pool full", "\"EARLIER\" Enter \"R\" Enter Enter",
         [](const std::string&) {
             // Room for one of the three lines.
             int l = -1;
             // Every free line is taken and linked to itself, outside any section, then the last
             // one is given back. Replace would free two more lines, enough for all three, yet it
             // must be refused: the new text has to fit while the old is still there.
             for (int n; (n = alloc_line()) >= 0; l = n) add.line[size_t(n)].next = int16_t(n);
             free_line(l);
         },
         "Error...Not Enough Addendum Lines!"},
        {"append of nothing", "\"EARLIER\" Enter \"A\" Enter",
         [](const std::string& path) { std::ofstream(path, std::ios::binary) << koa({{}, {}}); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        // This follows reset(), which writes a good file that prepare spoils, and precedes the
        // count, since the full-pool case uses up lines itself.
        if (c.prepare) c.prepare(host("ADD/EARLIER.KOA"));
        const int before = count_remaining_lines();
        const std::string log = with_keys(c.keys);
        // Column 2 is inside the text, so a cursor that was moved or set to 0 by a failed load is
        // noticed.
        int line = one, column = 2;
        EXPECT_EQ(extract_addendum_section(kSection, line, column), 0);
        EXPECT_EQ(lines_of(kSection), mine);
        EXPECT_EQ(line, one);
        EXPECT_EQ(column, 2);
        EXPECT_EQ(count_remaining_lines(), before);
        EXPECT_TRUE(tb.in_addendum);
        EXPECT_EQ(window_depth(), 0);
        if (c.message) {
            EXPECT_NE(slurp(log).find(c.message), std::string::npos);
        }
    }
}

// Each of the three names uses one Enter to answer and one to dismiss the message, and the Esc
// then leaves. No key may remain, which shows that each refusal really waited.
TEST_F(ExtractAddendum, BadNamesAndMissingReportsAreAskedAgain) {
    // Each refusal waits for a key, then the name is asked again.
    const std::string log = with_keys(
        "\"..\\\\DATA\\\\EARLIER\" Enter Enter \"B:EARLIER\" Enter Enter \"NOSUCH\" Enter Enter Esc");
    int line = one, column = 0;
    EXPECT_EQ(extract_addendum_section(kSection, line, column), 0);
    EXPECT_EQ(plat::headless_keys_left(), 0u);
    const std::string screens = slurp(log);
    size_t invalid = 0;
    // The screen is logged at every wait, so one message can appear more than once; hence the test
    // asks for at least two hits, one for each bad name.
    for (size_t at = 0; (at = screens.find("Error...Invalid Response!", at)) != std::string::npos; ++at)
        ++invalid;
    EXPECT_GE(invalid, 2u);
    EXPECT_NE(screens.find("Error...File not found!"), std::string::npos);
}

TEST_F(ExtractAddendum, TheOtherReportIsAnEightThreeNameInItsDirectories) {
    struct Case {
        const char* typed;
        const char* report;   // nullptr: refused
        const char* addendum;
    };
    const Case cases[] = {
        {"earlier", "C:\\DATA\\EARLIER.KOR", "C:\\ADD\\EARLIER.KOA"},
        {"Earlier.txt", "C:\\DATA\\EARLIER.KOR", "C:\\ADD\\EARLIER.KOA"},
        {"defaults", "C:\\DEFAULT\\DEFAULTS.KOR", "C:\\ADD\\DEFAULTS.KOA"},
        {"B:OLD", nullptr, nullptr},
        {"\\DATA\\OLD", nullptr, nullptr},
        {"..\\..\\OLD", nullptr, nullptr},
        {"NINECHARS", nullptr, nullptr},
        {"CON", nullptr, nullptr},
        {"A B", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string report, addendum;
        const bool ok = extract_paths(c.typed, report, addendum);
        EXPECT_EQ(ok, c.report != nullptr) << c.typed;
        // A refused name has null expectations, and comparing a std::string with a null pointer is
        // undefined, so the row ends here.
        if (!ok || !c.report) continue;
        EXPECT_EQ(report, c.report) << c.typed;
        EXPECT_EQ(addendum, c.addendum) << c.typed;
    }
    // The DEFAULTS report's addendum lives beside it when it is there.
    put("DEFAULT/DEFAULTS.KOA", "x");
    std::string report, addendum;
    ASSERT_TRUE(extract_paths("DEFAULTS", report, addendum));
    EXPECT_EQ(addendum, "C:\\DEFAULT\\DEFAULTS.KOA");
}

}  // namespace

namespace {

class SectionValues : public screen_test::ScreenTest {
protected:
    // The field values are allocated after the base is set up and freed before it is torn down;
    // load_report() fills them in the tests.
    void SetUp() override {
        ScreenTest::SetUp();
        alloc_field_values();
    }
    void TearDown() override {
        free_field_values();
        ScreenTest::TearDown();
    }
    // A report of `version` whose value k (in the file's order) is "vk".
    void write_report(int version, int stored) {
        std::string bytes(kReportHeaderSize, '\0');
        bytes.replace(0, 4, "KOR:");
        bytes[rh::kVersion] = char(version);
        bytes += char(26);
        // Each value carries its own position, so a reader that is off by one field gets "v8"
        // where "v7" belongs. A stored count below kFieldCount gives a file that ends early.
        for (int k = 0; k < stored; ++k) bytes += "v" + std::to_string(k) + '\0';
        std::ofstream(host("OLD.KOR"), std::ios::binary) << bytes;
    }
};

TEST_F(SectionValues, AnOlderVersionReadsAsTheReportLoaderReadsIt) {
    std::vector<ConversionEntry> conv;
    ASSERT_TRUE(conversion_list(4, conv));
    // The counts in the conversion list add up to the fields version 4 lacks, so its file is
    // written with that many values fewer.
    int missing = 0;
    for (const ConversionEntry& e : conv) missing += e.count;
    for (int version : {kReportVersion, 4}) {
        SCOPED_TRACE(version);
        write_report(version, kFieldCount - (version == 4 ? missing : 0));
        ASSERT_EQ(load_report("C:\\OLD.KOR"), load_ok);
        for (char letter : {'A', 'B', 'C', 'F', 'I'}) {
            std::vector<std::string> values;
            ASSERT_TRUE(read_section_values("C:\\OLD.KOR", letter, values)) << letter;
            for (int n = 0; n < int(values.size()); ++n) {
                // The index counts from the first field of the report for every letter, not from
                // the start of the section. The loader's value is bounded by the field's length,
                // so "v123" in a field of 2 compares as "v1".
                const form_field* f = field_by_number(n);
                const std::string cut = values[size_t(n)].substr(0, size_t(f->len));
                EXPECT_EQ(cut, f->value) << letter << " field " << n;
            }
        }
    }
}

TEST_F(SectionValues, AShortOrForeignFileGivesNothing) {
    write_report(kReportVersion, field_number(page_index('C', 0), 2));   // ends inside section C
    std::vector<std::string> values;
    EXPECT_TRUE(read_section_values("C:\\OLD.KOR", 'A', values));
    EXPECT_FALSE(read_section_values("C:\\OLD.KOR", 'C', values));
    write_report(3, kFieldCount);   // a version without conversion
    EXPECT_FALSE(read_section_values("C:\\OLD.KOR", 'A', values));
    // Four bytes carry the right tag but end long before the header does.
    std::ofstream(host("OLD.KOR"), std::ios::binary) << "KOR:";
    EXPECT_FALSE(read_section_values("C:\\OLD.KOR", 'A', values));
}

}  // namespace
