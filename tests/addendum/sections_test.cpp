// The addendum line pool and NAME.KOA: allocation to the pool's limit,
// loading missing, empty, damaged and full files, the DEFAULTS refill with
// its title flags, a byte-for-byte round trip, failed and killed saves that
// keep the old file whole, and the outside print program reading what is
// saved.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addendum/sections.h"
#include "platform/launch_block.h"
#include "platform/keyboard.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/file_limit.h"
#include "tools/tarvpage/tarvpage.h"

namespace {

namespace lb = plat::lb;
namespace fs = std::filesystem;

struct Rec {
    std::string text;
    uint8_t flags = 0;
    uint8_t extra = 0;
};
using Section = std::vector<Rec>;   // empty: the empty record

// An addendum file as the format lays it out (links chained 0, 1, 2 ...).
std::string koa(const std::vector<Section>& sections) {
    std::string out(1, '\2');
    for (const Section& s : sections) {
        if (s.empty()) {
            // The length byte counts the bytes after it: four of links, the text, its NUL, flags
            // and extra, which is the text's size + 7 and so at least 7. Here both links are -1
            // and there is no text. The explicit 8 keeps the NULs, at which a plain literal would
            // be cut.
            out += std::string("\x07\xff\xff\xff\xff\0\0\0", 8);
            continue;
        }
        for (size_t i = 0; i < s.size(); ++i) {
            // Links are 16 bits, low byte first, and number the records from 0 within each
            // section. The last record has next -1, stored as FF FF; that marks the section's end,
            // as no count is written.
            const int16_t prev = i == 0 ? -1 : int16_t(i - 1);
            const int16_t next = i + 1 == s.size() ? -1 : int16_t(i + 1);
            out += char(s[i].text.size() + 7);
            out += char(prev & 0xFF);
            out += char((prev >> 8) & 0xFF);
            out += char(next & 0xFF);
            out += char((next >> 8) & 0xFF);
            out += s[i].text;
            out += '\0';
            out += char(s[i].flags);
            out += char(s[i].extra);
        }
    }
    return out;
}

std::vector<Section> seven() { return std::vector<Section>(7); }

// The lines of a section as (text, flags).
std::vector<std::pair<std::string, int>> lines_of(int s) {
    std::vector<std::pair<std::string, int>> v;
    // g stops the walk after as many steps as the pool has lines, so a chain that loops makes a
    // test fail instead of hang. A head below 0 gives an empty list.
    for (int l = add.head[s], g = 0; l >= 0 && g < kPoolLines; l = add.line[size_t(l)].next, ++g)
        v.emplace_back(add.line[size_t(l)].text, add.line[size_t(l)].flags);
    return v;
}

class AddendaTest : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        fs::create_directories(host("KOR/DEF"));
        fs::create_directories(host("KOR/ADD"));
        set_field(lb::path_drive(lb::DEFPATH), "C:");
        set_field(lb::path_dir(lb::DEFPATH), "\\KOR\\DEF\\");
        set_field(lb::path_drive(lb::ADDPATH), "C:");
        set_field(lb::path_dir(lb::ADDPATH), "\\KOR\\ADD\\");
        // Tests that load a second time into a fresh pool repeat this call and the next one.
        alloc_addendum_pool();
        set_addenda_report("JONES.KOR");
    }
    void put(const std::string& rel, const std::string& bytes) {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the code under test opens it. An existing file is replaced.
        std::ofstream(host(rel), std::ios::binary) << bytes;
    }
    // A missing file comes back as an empty string, so tests that must tell the two apart use
    // exists().
    std::string get(const std::string& rel) {
        std::ifstream in(host(rel), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& rel) { return fs::exists(host(rel)); }
    void defaults(const std::vector<Section>& s) { put("KOR/DEF/DEFAULTS.KOA", koa(s)); }
};

TEST(AddendumName, ExtensionCutAndLastLetterMadeA) {
    char out[24];
    addendum_file_name("JONES.KOR", out, sizeof out);
    EXPECT_STREQ(out, "JONES.KOA");
    addendum_file_name("SMITH", out, sizeof out);
    EXPECT_STREQ(out, "SMITH.KOA");
}

TEST_F(AddendaTest, PoolRunsOutAtItsLimitAndReusesAFreedLine) {
    std::vector<int> got;
    for (int i = 0; i < kPoolLines; ++i) {
        const int l = alloc_line();
        ASSERT_GE(l, 0) << i;
        add.line[size_t(l)].next = int16_t(l);   // in use: no longer free in shape
        got.push_back(l);
    }
    EXPECT_EQ(got.front(), 0);
    EXPECT_EQ(alloc_line(), -1);
    EXPECT_EQ(add.remaining_lines, 0);
    free_line(137);
    EXPECT_EQ(add.remaining_lines, 1);
    EXPECT_EQ(alloc_line(), 137);
    add.line[137].next = 137;
    EXPECT_EQ(alloc_line(), -1);
}

TEST_F(AddendaTest, ASectionHeadIsNeverHandedOutAndIsNotCountedFree) {
    add.head[3] = 0;   // a single empty line, free in shape but a head
    EXPECT_EQ(alloc_line(), 1);
    EXPECT_EQ(count_remaining_lines(), kPoolLines - 1);
}

TEST_F(AddendaTest, MissingFilesLeaveEverySectionOneEmptyLine) {
    EXPECT_EQ(load_addenda(), addenda_missing);
    for (int s = 0; s < kSectionCount; ++s) {
        EXPECT_EQ(lines_of(s), (std::vector<std::pair<std::string, int>>{{"", 0}})) << s;
        EXPECT_EQ(section_has_content(s), 0);
    }
    EXPECT_EQ(count_remaining_lines(), kPoolLines - kSectionCount);
}

TEST_F(AddendaTest, AnEmptyFileOrAMissingOneTakesTheDefaultsWithTitleFlags) {
    auto d = seven();
    // The title runs up to the first line with LINE_PARA_END, two lines here, and gets
    // LINE_COLOUR2 on loading. The two lines after it get LINE_DEFAULT without the colour.
    d[1] = {{"PRESENT IMPROVEMENTS", 0}, {"(title, second line)", LINE_PARA_END},
            {"Describe the improvements.", 0}, {"", 0}};
    defaults(d);
    for (const char* own : std::vector<const char*>{"", nullptr}) {
        alloc_addendum_pool();
        set_addenda_report("JONES.KOR");
        // The empty string writes a file of zero bytes and nullptr writes none; both must load
        // alike. The file is removed at the end of the round, or the second round would find the
        // one from the first.
        if (own) put("KOR/ADD/JONES.KOA", own);
        EXPECT_EQ(load_addenda(), addenda_missing);
        const auto l = lines_of(1);
        ASSERT_EQ(l.size(), 4u);
        EXPECT_EQ(l[0], std::make_pair(std::string("PRESENT IMPROVEMENTS"), LINE_DEFAULT | LINE_COLOUR2));
        EXPECT_EQ(l[1].second, LINE_DEFAULT | LINE_COLOUR2 | LINE_PARA_END);
        EXPECT_EQ(l[2].second, LINE_DEFAULT);
        EXPECT_EQ(l[3].second, LINE_DEFAULT | LINE_PARA_END);   // last line read in a refill
        EXPECT_EQ(lines_of(0).size(), 1u);
        // Default text alone is no content: the menu shows no '*'.
        EXPECT_EQ(section_has_content(1), 0);
        EXPECT_EQ(addendum_status("C-1-1"), 0);
        fs::remove(host("KOR/ADD/JONES.KOA"));
    }
}

TEST_F(AddendaTest, SectionsAreKeptApartAndAnEmptyOneGetsTheDefaults) {
    auto d = seven();
    d[2] = {{"WELL AND SEPTIC", LINE_PARA_END}};
    d[3] = {{"NOT THIS ONE", LINE_PARA_END}};
    defaults(d);
    auto own = seven();
    own[3] = {{"Comparable 2 is closer.", 0}, {"It sold in May.", LINE_PARA_END | LINE_PLUS, 9}};
    put("KOR/ADD/JONES.KOA", koa(own));
    EXPECT_EQ(load_addenda(), addenda_loaded);
    EXPECT_EQ(lines_of(2), (std::vector<std::pair<std::string, int>>{
                               {"WELL AND SEPTIC", LINE_DEFAULT | LINE_COLOUR2 | LINE_PARA_END}}));
    EXPECT_EQ(lines_of(3), (std::vector<std::pair<std::string, int>>{
                               {"Comparable 2 is closer.", 0},
                               {"It sold in May.", LINE_PARA_END | LINE_PLUS}}));
    EXPECT_EQ(add.line[size_t(add.line[size_t(add.head[3])].next)].extra, 9);
    // 1 stands for a section with text of its own, 0 for one without, where lines taken from
    // DEFAULTS do not count, and -1 for a name that belongs to no section.
    EXPECT_EQ(addendum_status("D-1-1"), 1);
    EXPECT_EQ(addendum_status("C-1-3"), 0);
    EXPECT_EQ(addendum_status("A-1-1"), -1);
    EXPECT_EQ(addendum_status("1"), -1);
}

TEST_F(AddendaTest, DamagedFilesEndTheirSectionAndLeaveTheRestFresh) {
    auto own = seven();
    own[0] = {{"Opening words.", LINE_PARA_END}};
    own[1] = {{"First line", 0}, {"second line", LINE_PARA_END}};
    const std::string good = koa(own);
    // The opening byte and one record of 1 + 4 + 14 + 3 = 22 bytes put s1 at 23. A cut 12 bytes
    // later leaves 11 bytes behind a length byte of 17, so that record cannot be whole. A cut
    // exactly at s1 falls between two records and counts as loaded, with the later sections empty.
    const size_t s1 = koa({own[0]}).size();   // where section 1's first record starts
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        size_t section1_lines;
    } cases[] = {
        {"a length byte below 7", good.substr(0, s1) + std::string("\x03\xff\xff\x01", 4) + good.substr(s1), addenda_damaged, 1},
        {"a record longer than the file", good.substr(0, s1 + 12), addenda_damaged, 1},
        {"the file ends after section 0", good.substr(0, s1), addenda_loaded, 1},
    };
    for (const Case& c : cases) {
        alloc_addendum_pool();
        set_addenda_report("JONES.KOR");
        put("KOR/ADD/JONES.KOA", c.bytes);
        EXPECT_EQ(load_addenda(), c.result) << c.what;
        EXPECT_EQ(lines_of(0), (std::vector<std::pair<std::string, int>>{{"Opening words.", LINE_PARA_END}}))
            << c.what;
        for (int s = 1; s < kSectionCount; ++s)
            EXPECT_EQ(lines_of(s), (std::vector<std::pair<std::string, int>>{{"", 0}})) << c.what << s;
        EXPECT_EQ(add.damaged_section, c.result == addenda_damaged ? 1 : -1) << c.what;
        // A damaged file's bytes are kept before a save can replace them.
        if (c.result == addenda_damaged) {
            EXPECT_TRUE(add.kept_aside);
            EXPECT_EQ(get("KOR/ADD/JONES.KA$"), c.bytes) << c.what;
            // The copy is removed so that the last case, which must not make one, does not find
            // this one.
            fs::remove(host("KOR/ADD/JONES.KA$"));
        } else {
            EXPECT_FALSE(exists("KOR/ADD/JONES.KA$")) << c.what;
        }
    }
}

TEST_F(AddendaTest, OverlongTextIsCutTo78Characters) {
    auto own = seven();
    // The length byte is 120 + 7 = 127, and flags and extra lie behind all 120 characters. They
    // have to be read from there, not from behind the 78 that are kept.
    own[6] = {{std::string(120, 'x'), LINE_PARA_END, 4}};
    put("KOR/ADD/JONES.KOA", koa(own));
    EXPECT_EQ(load_addenda(), addenda_loaded);
    EXPECT_EQ(lines_of(6), (std::vector<std::pair<std::string, int>>{{std::string(78, 'x'), LINE_PARA_END}}));
    EXPECT_EQ(add.line[size_t(add.head[6])].extra, 4);
}

TEST_F(AddendaTest, AFullPoolStopsStoringButTheLaterSectionsStillLoad) {
    auto own = seven();
    // 450 lines are more than the pool has left once section 0 holds its one line. Section 1 takes
    // all the rest, so the text of section 5 is in the file but finds no line to go into.
    for (int i = 0; i < 450; ++i) own[1].push_back({"line " + std::to_string(i), 0});
    own[5] = {{"Approaches", LINE_PARA_END}};
    put("KOR/ADD/JONES.KOA", koa(own));
    load_addenda();
    EXPECT_EQ(lines_of(1).size(), size_t(kPoolLines - 1));   // section 0's head took one
    EXPECT_EQ(lines_of(5), (std::vector<std::pair<std::string, int>>{}));   // no line left for it
    // Freeing makes room: the text of section 5 comes back on the next load.
    alloc_addendum_pool();
    set_addenda_report("JONES.KOR");
    // koa() works out the links anew, so the 300th line becomes the proper end of the shortened
    // section.
    own[1].resize(300);
    put("KOR/ADD/JONES.KOA", koa(own));
    load_addenda();
    EXPECT_EQ(lines_of(5), (std::vector<std::pair<std::string, int>>{{"Approaches", LINE_PARA_END}}));
}

TEST_F(AddendaTest, SaveAndLoadRoundTripByteForByte) {
    defaults(seven());
    auto own = seven();
    own[0] = {{"Opening words.", LINE_PARA_END | LINE_COLOUR2, 0}};
    own[3] = {{"\xf9 T  R  D", LINE_RULER}, {"Comparable 2 is closer.", 0, 7},
              {"It sold in May.", LINE_PARA_END | LINE_PLUS}};
    own[6] = {{std::string(78, 'z'), LINE_PARA_END}};
    const std::string bytes = koa(own);
    put("KOR/ADD/JONES.KOA", bytes);
    load_addenda();
    // With the source file gone, what is read next can only come from save_addenda().
    fs::remove(host("KOR/ADD/JONES.KOA"));
    ASSERT_EQ(save_addenda(), 0);
    const std::string saved = get("KOR/ADD/JONES.KOA");
    // Links are written as they stand in memory; the rest is the same bytes.
    ASSERT_EQ(saved.size(), bytes.size());
    alloc_addendum_pool();
    set_addenda_report("JONES.KOR");
    load_addenda();
    ASSERT_EQ(save_addenda(), 0);
    // The first save writes pool indices as links, so only its size can be compared with the
    // source. A fresh pool hands out lines in the same order, and the second load and save must
    // then give identical bytes.
    EXPECT_EQ(get("KOR/ADD/JONES.KOA"), saved);
    EXPECT_EQ(lines_of(3).size(), 3u);
    EXPECT_EQ(lines_of(3)[1].first, "Comparable 2 is closer.");
}

TEST_F(AddendaTest, OnlyDefaultAndRulerLinesSaveAsEmptyAndNoContentLeavesNoFile) {
    auto d = seven();
    d[1] = {{"PRESENT IMPROVEMENTS", LINE_PARA_END}, {"Body of the default text.", LINE_PARA_END}};
    d[4] = {{"\xf9 T", LINE_RULER}};
    defaults(d);
    put("KOR/ADD/JONES.KOA", koa(seven()));   // an old file that must go
    load_addenda();
    // The save succeeds with nothing to write: default lines and rulers are not content, so the
    // old file is removed instead of being replaced by seven empty records.
    EXPECT_EQ(save_addenda(), 0);
    EXPECT_FALSE(exists("KOR/ADD/JONES.KOA"));
    // Looking for the first content line appended an empty line after the ruler.
    EXPECT_EQ(lines_of(4).size(), 2u);
    // Text of the user's own after the title: saved, defaults included.
    const int l = alloc_line();
    std::snprintf(add.line[size_t(l)].text, kLineTextSize, "Mine.");
    int last = add.head[1];
    while (add.line[size_t(last)].next >= 0) last = add.line[size_t(last)].next;
    add.line[size_t(last)].next = int16_t(l);
    add.line[size_t(l)].prev = int16_t(last);
    EXPECT_EQ(save_addenda(), 0);
    ASSERT_TRUE(exists("KOR/ADD/JONES.KOA"));
    // Counted from the end: the 5 characters of the text, then its NUL, flags and extra, then
    // sections 2 to 6 as five empty records of 8 bytes. This shows that the new line closes
    // section 1 and that section 4, with just its ruler, is written as empty.
    EXPECT_EQ(get("KOR/ADD/JONES.KOA").find("Mine."), get("KOR/ADD/JONES.KOA").size() - 5 - 3 - 8 * 5);
}

TEST_F(AddendaTest, TheDefaultsReportKeepsItsAddendumInDefpath) {
    auto own = seven();
    own[0] = {{"Default opening.", LINE_PARA_END}};
    put("KOR/DEF/DEFAULTS.KOA", koa(own));
    set_addenda_report("DEFAULTS.KOR");
    load_addenda();
    EXPECT_EQ(lines_of(0).front().first, "Default opening.");
    EXPECT_EQ(save_addenda(), 0);
    EXPECT_TRUE(exists("KOR/DEF/DEFAULTS.KOA"));
    EXPECT_FALSE(exists("KOR/ADD/DEFAULTS.KOA"));
}

// What the keyboard saw at each read of a failed save's question, and what
// the test does before the next answer.
struct SaveQuestion {
    static inline std::vector<std::string> row23;
    static inline std::string answers;
    static inline void (*before_retry)() = nullptr;
    static uint16_t read() {
        row23.push_back(plat::screen_row(23));
        const char a = answers.empty() ? 'A' : answers[0];
        if (!answers.empty()) answers.erase(0, 1);
        if (a == 'R' && before_retry) before_retry();
        return uint16_t(a);
    }
    static void install(const std::string& keys, void (*fix)()) {
        row23.clear();
        answers = keys;
        before_retry = fix;
        plat::InputOps ops;
        ops.available = [] { return false; };
        ops.read = read;
        plat::input_install(ops);
    }
};

// A save that cannot be written (a read-only file or directory, a disk that
// fills up) keeps the old file byte for byte and asks; Retry tries again.
TEST_F(AddendaTest, AFailedSaveKeepsTheOldFileAndAsksAbortOrRetry) {
    auto own = seven();
    own[2] = {{"Old text.", LINE_PARA_END}};
    const std::string old = koa(own);
    static std::string file, dir;
    file = host("KOR/ADD/JONES.KOA");
    dir = host("KOR/ADD");
    struct Case {
        const char* what;
        void (*fail)();
        void (*fix)();
        bool needs_permissions;   // root writes into a read-only directory anyway
    } cases[] = {
        {"read-only file", [] { ::chmod(file.c_str(), 0444); }, [] { ::chmod(file.c_str(), 0644); }, false},
        {"read-only directory", [] { ::chmod(dir.c_str(), 0555); }, [] { ::chmod(dir.c_str(), 0755); }, true},
    };
    for (const Case& c : cases) {
        if (c.needs_permissions && ::geteuid() == 0) continue;
        alloc_addendum_pool();
        set_addenda_report("JONES.KOR");
        put("KOR/ADD/JONES.KOA", old);
        load_addenda();
        std::snprintf(add.line[size_t(add.head[2])].text, kLineTextSize, "New text.");
        c.fail();
        SaveQuestion::install("RA", nullptr);
        EXPECT_EQ(save_addenda(), 1) << c.what;
        EXPECT_EQ(get("KOR/ADD/JONES.KOA"), old) << c.what;
        ASSERT_EQ(SaveQuestion::row23.size(), 2u) << c.what;
        const std::string asked = "Error writing C:\\KOR\\ADD\\JONES.KOA:  A=Abort/R=Retry ";
        EXPECT_EQ(SaveQuestion::row23[0].substr(4, asked.size()), asked) << c.what;
        EXPECT_EQ(plat::screen_row(23), std::string(80, ' ')) << c.what;
        // Put right while the question waits: Retry saves.
        SaveQuestion::install("R", c.fix);
        EXPECT_EQ(save_addenda(), 0) << c.what;
        EXPECT_NE(get("KOR/ADD/JONES.KOA").find("New text."), std::string::npos) << c.what;
        EXPECT_EQ(fs::directory_iterator(host("KOR/ADD"))->path().filename(), "JONES.KOA") << c.what;
    }
    // A disk that fills up part way through.
    alloc_addendum_pool();
    set_addenda_report("JONES.KOR");
    put("KOR/ADD/JONES.KOA", old);
    load_addenda();
    for (int i = 0; i < 40; ++i) {
        const int l = alloc_line();
        ASSERT_GE(l, 0);
        std::snprintf(add.line[size_t(l)].text, kLineTextSize, "%s", std::string(70, 'n').c_str());
        int last = add.head[2];
        while (add.line[size_t(last)].next >= 0) last = add.line[size_t(last)].next;
        add.line[size_t(last)].next = int16_t(l);
        add.line[size_t(l)].prev = int16_t(last);
    }
    SaveQuestion::install("A", nullptr);
    {
        test_support::FileSizeLimit limit(old.size() + 100);
        EXPECT_EQ(save_addenda(), 1);
    }
    EXPECT_EQ(get("KOR/ADD/JONES.KOA"), old);
    EXPECT_EQ(SaveQuestion::row23.size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(host("KOR/ADD")), fs::directory_iterator()), 1);
    EXPECT_EQ(write_addenda(), 0);
    EXPECT_GT(get("KOR/ADD/JONES.KOA").size(), 40u * 70u);
}

// A save killed at any moment leaves the old file or the new one, whole.
TEST_F(AddendaTest, ASaveKilledAnywhereLeavesTheOldOrTheNewFile) {
    auto own = seven();
    for (int s = 0; s < kSectionCount; ++s)
        for (int i = 0; i < 50; ++i) own[size_t(s)].push_back({std::string(70, char('a' + s)) + std::to_string(i), 0});
    const std::string old = koa(own);
    put("KOR/ADD/JONES.KOA", old);
    load_addenda();
    for (int l = add.head[4]; l >= 0; l = add.line[size_t(l)].next) add.line[size_t(l)].text[0] = 'N';
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(addenda_file_bytes(bytes));
    const std::string fresh(bytes.begin(), bytes.end());
    ASSERT_NE(fresh, old);
    std::srand(29);
    int saw_old = 0, saw_new = 0;
    for (int round = 0; round < 200; ++round) {
        put("KOR/ADD/JONES.KOA", old);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) write_addenda();
        }
        usleep(useconds_t(std::rand() % 4000));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string now = get("KOR/ADD/JONES.KOA");
        ASSERT_TRUE(now == old || now == fresh) << "round " << round << ": " << now.size() << " bytes";
        ++(now == old ? saw_old : saw_new);
    }
    EXPECT_GT(saw_new, 0);
    // Temporaries a killed save left are cleared by the next one.
    ASSERT_EQ(write_addenda(), 0);
    EXPECT_EQ(get("KOR/ADD/JONES.KOA"), fresh);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(host("KOR/ADD"))) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"JONES.KOA"});
}

TEST_F(AddendaTest, ASingleSectionTakenFromAnotherReport) {
    auto d = seven();
    d[5] = {{"APPROACHES", LINE_PARA_END}};
    defaults(d);
    auto other = seven();
    other[4] = {{"From the other report.", 0}};
    other[5] = {{"Not wanted.", 0}};
    put("KOR/ADD/OTHER.KOA", koa(other));
    load_addenda();
    load_addenda(true, 4, "C:\\KOR\\ADD\\OTHER.KOA");
    // Only section 4 is taken over, and its last line gains LINE_PARA_END although the file has 0
    // there. Section 5 keeps its default text in spite of the other report's line.
    EXPECT_EQ(lines_of(4), (std::vector<std::pair<std::string, int>>{{"From the other report.", LINE_PARA_END}}));
    EXPECT_EQ(lines_of(5).front().first, "APPROACHES");
    // Taking a section again frees what it held: nothing leaks from the pool.
    load_addenda(true, 4, "C:\\KOR\\ADD\\OTHER.KOA");
    // That is one line for each of the seven sections. If the first copy of section 4 were not
    // given back, eight would be in use.
    EXPECT_EQ(count_remaining_lines(), kPoolLines - 7);
}

TEST_F(AddendaTest, TheOutsidePrintProgramReadsWhatIsSaved) {
    auto d = seven();
    d[1] = {{"PRESENT IMPROVEMENTS", LINE_PARA_END}};
    defaults(d);
    auto own = seven();
    own[1] = {{"The house was painted in 2025.", LINE_PARA_END}};
    own[3] = {{"\xf9 T", LINE_RULER}, {"Comparable 2 is closer.", 0}, {"It sold in May.", LINE_PARA_END}};
    put("KOR/ADD/JONES.KOA", koa(own));
    load_addenda();
    // The user's text comes after the DEFAULTS title in section 1.
    const int t = alloc_line();
    std::snprintf(add.line[size_t(t)].text, kLineTextSize, "PRESENT IMPROVEMENTS");
    add.line[size_t(t)].flags = LINE_DEFAULT | LINE_COLOUR2 | LINE_PARA_END;
    // The new line is linked to the old head in both directions before head[1] changes, because
    // head[1] is how the old head is found.
    add.line[size_t(t)].next = add.head[1];
    add.line[size_t(add.head[1])].prev = int16_t(t);
    add.head[1] = int16_t(t);
    ASSERT_EQ(save_addenda(), 0);
    std::string out, error;
    ASSERT_TRUE(tarvpage::addenda_pages(get("KOR/ADD/JONES.KOA"), "", out, error)) << error;
    // The default title is printed because the section also holds the user's text. The heading
    // over section 3 is not in the saved file and comes from the print program, while the ruler
    // line is left out.
    EXPECT_EQ(out,
              " PRESENT IMPROVEMENTS\r\n"
              " The house was painted in 2025.\r\n"
              "\r\n"
              " BETTER COMPARABLES COMMENTS\r\n"
              "\r\n"
              " Comparable 2 is closer.\r\n"
              " It sold in May.\r\n");
}

}  // namespace
