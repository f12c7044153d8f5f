// The block file pick list: paging through more than a page of names, the
// names it leaves out, the 8.3 rules while typing, the scrap file refused,
// names_only keeping every name in DOCPATH, and changing drive, directory
// and pattern; complete_file_name's paths and bounds.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addendum/pick_file.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/launch_block.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace lb = plat::lb;
namespace fs = std::filesystem;
using screen_test::cells;

// What the prompt showed when it waited for a key.
struct Shown {
    std::string title;                // row 9 inside the frame
    std::vector<std::string> names;   // rows 13-22: "NAME" or "NAME EXT"
    std::string input;                // the typed name, underscores cut
};

std::deque<uint16_t>& key_queue() {
    static std::deque<uint16_t> q;
    return q;
}
std::vector<Shown>& shown() {
    static std::vector<Shown> v;
    return v;
}

std::string trimmed(std::string s, char pad = ' ') {
    while (!s.empty() && (s.back() == pad || s.back() == ' ')) s.pop_back();
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

uint16_t read_key() {
    Shown s;
    s.title = trimmed(cells(9, 27, 24));
    for (int r = 13; r < 23; ++r) {
        std::string name = trimmed(cells(r, 33, 8));
        const std::string ext = trimmed(cells(r, 42, 3));
        if (!ext.empty()) name += " " + ext;
        if (!name.empty()) s.names.push_back(name);
    }
    s.input = trimmed(cells(11, 29, 20), '_');
    shown().push_back(s);
    if (key_queue().empty()) throw plat::ScriptExhausted{};
    const uint16_t k = key_queue().front();
    key_queue().pop_front();
    return k;
}

void type(const std::string& text) {
    for (char c : text) key_queue().push_back(uint16_t(static_cast<unsigned char>(c)));
}
void press(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) key_queue().push_back(k);
}

constexpr uint16_t kEnter = 13, kEsc = 27, kBackspace = 8, kPgUp = 0x4900, kPgDn = 0x5100;

class PickFileTest : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        fs::create_directories(host("DOCS"));
        set_field(lb::path_drive(lb::DOCPATH), "C:");
        set_field(lb::path_dir(lb::DOCPATH), "\\DOCS\\");
        key_queue().clear();
        shown().clear();
        plat::InputOps ops;
        ops.available = [] { return false; };
        ops.read = read_key;
        plat::input_install(ops);
    }
    void touch(const std::string& rel) { std::ofstream(host(rel)) << "x"; }
    void touch_d(const std::string& rel) { std::ofstream(root + "/d/" + rel) << "x"; }

    // Runs the prompt over the queued keys; the chosen path.
    std::string pick(bool names_only, const char* prompt = "Read Block Name:") {
        char out[80] = "unchanged";
        const int n = pick_file(out, sizeof out, prompt, names_only);
        EXPECT_TRUE(key_queue().empty()) << "keys left unread";
        EXPECT_EQ(n, int(std::string(out).size()));
        return out;
    }
    static std::vector<std::string> page(const std::string& first, int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "N%02d", std::stoi(first.substr(1)) + i);
            v.push_back(name);
        }
        return v;
    }
};

TEST_F(PickFileTest, PagesThroughMoreThanOnePageAndLeavesOutWhatCannotBeChosen) {
    for (int i = 0; i < 23; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "DOCS/N%02d.KOD", i);
        touch(name);
    }
    // Never listed: the scrap file, a field's documents, a name that is no
    // 8.3 name, a name of another extension, a directory.
    touch("DOCS/SCRAP.KOD");
    touch("DOCS/C-1-1.KOD");
    touch("DOCS/longername.kod");
    touch("DOCS/OTHER.TXT");
    fs::create_directories(host("DOCS/SUB.KOD"));
    const std::string screen_before = plat::screen_text();

    press({kPgDn, kPgDn, kPgDn, kPgUp, kEsc});
    EXPECT_EQ(pick(false), "");
    ASSERT_EQ(shown().size(), 5u);
    EXPECT_EQ(shown()[0].title, "C:\\DOCS\\*.KOD");
    EXPECT_EQ(shown()[0].names, page("N00", 10));
    EXPECT_EQ(shown()[1].names, page("N10", 10));
    EXPECT_EQ(shown()[2].names, page("N13", 10));
    EXPECT_EQ(shown()[3].names, page("N13", 10));
    EXPECT_EQ(shown()[4].names, page("N03", 10));
    EXPECT_EQ(plat::screen_text(), screen_before);
}

TEST_F(PickFileTest, TypingFollowsTheEightDotThreeRules) {
    struct Case {
        bool names_only;
        std::string keys;
        std::string input;
        int bells;
    } cases[] = {
        {true, "\\:.-", "", 4},
        {true, "abcdefghi", "ABCDEFGH", 1},
        {false, "ABCDEFGHI.JKLM", "ABCDEFGH.JKL", 2},
        {false, "...", "..", 1},
        {false, "..A\\\\B", "..\\B", 2},
        {false, "A:B:", "A:B", 1},
        {false, "AB:", "AB", 1},
        {false, "X-Y*?", "X-Y*", 1},
        {false, "ABC\bD", "ABD", 0},
        {false, "ABCDEFGH\bIJ", "ABCDEFGI", 1},
    };
    for (const Case& c : cases) {
        key_queue().clear();
        shown().clear();
        type(c.keys);
        press({kEsc});
        const int bells = plat::console_bell_count();
        pick(c.names_only);
        EXPECT_EQ(shown().back().input, c.input) << c.keys;
        EXPECT_EQ(plat::console_bell_count() - bells, c.bells) << c.keys;
    }
}

TEST_F(PickFileTest, NamesOnlyGivesANameOfDocpathAndRefusesTheScrapFile) {
    fs::create_directories(host("DOCS/DATA"));
    touch("DOCS/KEEP.KOD");
    int bells = plat::console_bell_count();
    type("scrap");
    press({kEnter});
    type("DATA");
    press({kEnter});
    EXPECT_EQ(pick(true, "Write Block Name:"), "C:\\DOCS\\DATA.KOD");
    EXPECT_EQ(plat::console_bell_count() - bells, 1);
    // After the refusal the input was emptied.
    EXPECT_EQ(shown()[shown().size() - 5].input, "");

    // Reading refuses the scrap file however it is named.
    for (const char* name : {"SCRAP", "SCRAP.KOD", "..\\DOCS\\SCRAP", "C:\\DOCS\\SCRAP.TXT"}) {
        key_queue().clear();
        bells = plat::console_bell_count();
        type(name);
        press({kEnter, kEsc});
        EXPECT_EQ(pick(false), "") << name;
        EXPECT_EQ(plat::console_bell_count() - bells, 1) << name;
    }
    // Enter on nothing chooses nothing.
    key_queue().clear();
    press({kEnter});
    EXPECT_EQ(pick(true), "");
}

TEST_F(PickFileTest, ADriveADirectoryOrAPatternChangesTheList) {
    fs::create_directories(host("TMP"));
    fs::create_directories(host("DOCS/SUB"));
    touch("TMP/A.KOD");
    touch("TMP/B.TXD");
    touch("TMP/C.TXT");
    touch("DOCS/LETTER.KOD");
    touch("DOCS/NOTES.ABD");
    touch("DOCS/SUB/INNER.KOD");
    touch_d("X.KOD");

    type("C:\\TMP\\");
    press({kEnter});
    type("new");
    press({kEnter});
    EXPECT_EQ(pick(false), "C:\\TMP\\NEW.KOD");
    EXPECT_EQ(shown().back().title, "C:\\TMP\\*.??D");
    EXPECT_EQ(shown().back().names, (std::vector<std::string>{"A KOD", "B TXD"}));

    struct Case {
        std::string typed, title;
        std::vector<std::string> names;
    } cases[] = {
        {"*", "C:\\DOCS\\*.??D", {"LETTER KOD", "NOTES ABD"}},
        {"SUB", "C:\\DOCS\\SUB\\*.??D", {"INNER KOD"}},
        {"..\\", "C:\\*.??D", {}},
        {"D:", "D:\\*.??D", {"X KOD"}},
    };
    for (const Case& c : cases) {
        key_queue().clear();
        shown().clear();
        type(c.typed);
        press({kEnter, kEsc});
        EXPECT_EQ(pick(false), "") << c.typed;
        EXPECT_EQ(shown().back().title, c.title) << c.typed;
        EXPECT_EQ(shown().back().names, c.names) << c.typed;
    }

    // A directory that is not there is refused and the list stays.
    key_queue().clear();
    shown().clear();
    const int bells = plat::console_bell_count();
    type("C:\\GONE\\");
    press({kEnter});
    type("LETTER");
    press({kEnter});
    EXPECT_EQ(pick(false), "C:\\DOCS\\LETTER.KOD");
    EXPECT_EQ(plat::console_bell_count() - bells, 1);
}

TEST_F(PickFileTest, CompleteFileName) {
    struct Case {
        const char* base;
        const char* typed;
        const char* path;
    } cases[] = {
        {"", "", ""},
        {"", "LETTER", "C:\\DOCS\\LETTER.KOD"},
        {"C:\\DOCS\\*.KOD", "LETTER.TXT", "C:\\DOCS\\LETTER.KOD"},
        {"C:\\DOCS\\*.KOD", "LETTER.ABD", "C:\\DOCS\\LETTER.ABD"},
        {"C:\\TMP\\*.??D", "LETTER", "C:\\TMP\\LETTER.KOD"},
        {"C:\\DOCS\\*.KOD", "*", "C:\\DOCS\\*.KOD"},
        {"", "*", "C:\\DOCS\\*.??D"},
        {"", "C:\\TMP\\", "C:\\TMP\\*.??D"},
        {"C:\\DOCS\\*.KOD", "..\\OLD\\X", "C:\\DOCS\\..\\OLD\\X.KOD"},
        {"D:\\A\\*.KOD", "\\B\\X", "D:\\B\\X.KOD"},
        {"", "B:.", "B:.\\*.??D"},
    };
    for (const Case& c : cases) {
        char out[80] = "unchanged";
        complete_file_name(out, sizeof out, c.base, c.typed);
        EXPECT_STREQ(out, c.path) << c.base << " + " << c.typed;
    }
    // A path that does not fit is not cut to a different name.
    char small[12] = "unchanged";
    complete_file_name(small, sizeof small, "", "LETTER");
    EXPECT_STREQ(small, "");
    touch("DOCS/LETTER.KOD");
    type("LETTER");
    press({kEnter});
    char tiny[10] = "unchanged";
    EXPECT_EQ(pick_file(tiny, sizeof tiny, "Read Block Name:", false), 0);
    EXPECT_STREQ(tiny, "");
}

}  // namespace
