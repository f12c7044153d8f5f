// Alt-B: a custom PAK from the selected pages and the hidden blocks, in the
// PAK file's own order, every command written so that it reads back to the
// same bytes and masks; the dialogue, the new menu item, and a failed or
// refused write that leaves the old PAK as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pak/pak.h"
#include "pkor/build_pak.h"
#include "pkor/menus.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "print/state.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace lb = plat::lb;

// Block 0 hidden; ord 0, 1, 3, 2, 0; one command of every way of writing.
const char* const kPak =
    "V 071387\n"
    "T Test PAK\n"
    "H Setup\n"
    "N 0 1 0 1 1\n"
    "C 27 69\n"
    "*\n"
    "T Page one\n"
    "N 1 1 0 1 1\n"
    "C12 27 \"(s0p16.67h8.5v0s0b0T\" 27 \"&l1O\" 34 \"say \"\"hi\"\"\"\n"
    "P 1 4\n"
    "*\n"
    "T Page two\n"
    "N 3 2 7 1 2\n"
    "X 0 \"Done\"\n"
    "I \"Y\" \"C:\\DATA\\FILE.TXT\" \"LABEL\"\n"
    ": LABEL\n"
    "A 1 2 3 4 5 6 7\n"
    "G LABEL\n"
    "*\n"
    "T Page three\n"
    "N 2 1 0 1 1\n"
    "C.1 65\n"
    "S COPY A B\n"
    "*\n"
    "T Page four\n"
    "N 0 1 0 2 2\n"
    "{ Hello there\n"
    "D C:\\OUT\\X.PRN\n"
    "W C:\\BIN\\TOOL &FILE&\n"
    "*\n";

class BuildPak : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        set_field(lb::path_drive(lb::PAKPATH), "C:");
        set_field(lb::path_dir(lb::PAKPATH), "\\PAK\\");
        std::filesystem::create_directories(host("PAK"));
        st = PrintState{};
        st.status_row1 = 21;
        st.menu = 2;
        spage = {};
        pak = PakTable{};
        menus = PrintMenus{};
        menus.items[0] = {true, "Item A", "C:\\PAK\\KOR-A.PAK", 2};
        menus.items[1] = {true, "Single page menu for above item A.", "", kSinglePageItem};
        printers = PrinterTables{};
        printers.kind_count = 3;
        printers.feed_count = 2;
        plat::clock_use_fake(0, {2026, 12, 24, 4});
        std::ofstream(host("PAK/SOURCE.PAK"), std::ios::binary) << kPak;
    }
    void TearDown() override {
        plat::clock_use_real();
        ScreenTest::TearDown();
    }
    // Loads the source PAK in `order` and selects the blocks at these
    // positions of the loaded table, as the single-page menu marks them.
    void load(char order, std::initializer_list<int> selected) {
        st.order_f = order;
        PakError err;
        ASSERT_EQ(loadpak("C:\\PAK\\SOURCE.PAK", err), 0) << err.text();
        for (int b : selected) spage[0].selected[size_t(b)] = spage[0].block[size_t(b)] = true;
    }
    static std::vector<std::string> titles() {
        std::vector<std::string> t;
        for (int b = 0; b < pak.count; ++b) t.push_back(pak.blocks[size_t(b)].title);
        return t;
    }
    static std::string text_of(const std::string& title) {
        std::string text, why;
        EXPECT_TRUE(custom_pak_text(title, text, why)) << why;
        return text;
    }
};

TEST_F(BuildPak, BlocksInThePakFilesOwnOrder) {
    const struct {
        char order;
        std::vector<int> selected;       // positions in the loaded table
        std::vector<std::string> blocks;  // headers written
    } cases[] = {
        {'N', {2, 4}, {"H Setup", "T Page two", "T Page four"}},
        // INV reversed the table: positions 2 and 0 are pages two and four.
        {'I', {2, 0}, {"H Setup", "T Page two", "T Page four"}},
        // ALT: pages one, three, two; the ord-0 blocks are gone.
        {'A', {1, 2}, {"T Page three", "T Page two"}},
    };
    for (const auto& c : cases) {
        spage = {};
        st.order_f = c.order;
        PakError err;
        ASSERT_EQ(loadpak("C:\\PAK\\SOURCE.PAK", err), 0) << err.text();
        for (int b : c.selected) spage[0].block[size_t(b)] = true;
        const std::string text = text_of("T [CUSTOM 1-2-126] x");
        std::vector<std::string> headers;
        size_t at = 0;
        for (std::string line; at < text.size(); at = text.find('\n', at) + 1) {
            line = text.substr(at, text.find('\n', at) - at);
            if (line.rfind("T Page", 0) == 0 || line.rfind("H ", 0) == 0) headers.push_back(line);
        }
        EXPECT_EQ(headers, c.blocks) << c.order;
    }
    // Each block keeps its own N line under ALT.
    EXPECT_NE(text_of("T x").find("T Page three\nN 2 1 0 1 1\n"), std::string::npos);
}

TEST_F(BuildPak, EveryCommandReadsBackToTheSameBytes) {
    load('N', {1, 2, 3, 4});
    const std::string text = text_of("T [CUSTOM 12-24-126] All");
    EXPECT_EQ(text.rfind("V 071387\n\n  THIS CUSTOM PAK MADE BY BUILD-PAK FROM PRINT.\n\n"
                         "T [CUSTOM 12-24-126] All\n\nH Setup\nN 0 1 0 1 1\n", 0), 0u) << text;
    for (const char* line : {
             "\nC 27 69\n",
             // One printable run, the quote among it doubled.
             "\nC12 27 \"(s0p16.67h8.5v0s0b0T\" 27 \"&l1O\"\"say \"\"hi\"\"\"\n",
             "\nP 1 4\n",
             "\nX 0 68 111 110 101 \n",
             "\nI \"Y\" \"C:\\DATA\\FILE.TXT\" \"LABEL\"\n",
             "\n: LABEL\n",
             "\nA 1 2 3 4 5 6 7 0 \n",
             "\nG LABEL\n",
             "\nC.1 65\n",
             "\nS COPY A B\n",
             "\n{ Hello there\n",
             "\nW C:\\BIN\\TOOL &FILE&\n",
             "\nN 3 2 7 1 2\n",
             "\n*\n\nT Page two\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Read back by the PAK reader: the same blocks, commands and masks.
    const PakTable before = pak;
    std::ofstream(host("PAK/CUSTOM.PAK"), std::ios::binary) << text;
    PakError err;
    ASSERT_EQ(loadpak("C:\\PAK\\CUSTOM.PAK", err), 0) << err.text();
    ASSERT_EQ(pak.count, before.count);
    for (int b = 0; b < pak.count; ++b) {
        const PakBlock &x = before.blocks[size_t(b)], &y = pak.blocks[size_t(b)];
        EXPECT_EQ(y.title, x.title);
        EXPECT_EQ(y.hidden, x.hidden);
        EXPECT_EQ(std::vector<int16_t>({y.ord, y.rep, y.pagetype, y.draft_ptype, y.final_ptype}),
                  std::vector<int16_t>({x.ord, x.rep, x.pagetype, x.draft_ptype, x.final_ptype}));
        ASSERT_EQ(y.commands.size(), x.commands.size()) << x.title;
        for (size_t c = 0; c < x.commands.size(); ++c) {
            EXPECT_EQ(y.commands[c].text, x.commands[c].text) << x.title << " " << c;
            EXPECT_EQ(y.commands[c].kind_mask, x.commands[c].kind_mask) << x.title << " " << c;
            EXPECT_EQ(y.commands[c].feed_mask, x.commands[c].feed_mask) << x.title << " " << c;
        }
    }
}

TEST_F(BuildPak, LongPrinterStringsFitALine) {
    load('N', {1});
    // 100 printable bytes would be some 350 characters as numbers.
    pak.blocks[1].commands[0].text = "C" + std::string(100, 'x');
    const std::string text = text_of("T x");
    EXPECT_NE(text.find("\nC12 \"" + std::string(100, 'x') + "\"\n"), std::string::npos) << text;
    // An X message too long as numbers keeps its text in quotes.
    const std::string message = "Load the letterhead paper, then press a key";
    pak.blocks[1].commands[1].text = "X\xff" + message;
    EXPECT_NE(text_of("T x").find("\nX 0 \"" + message + "\"\n"), std::string::npos);
    pak.blocks[1].commands[1].text = "X\x03" + message;
    EXPECT_NE(text_of("T x").find("\nX 3 \"" + message + "\"\n"), std::string::npos);
    std::ofstream(host("PAK/CUSTOM.PAK"), std::ios::binary) << text_of("T x");
    PakError err;
    ASSERT_EQ(loadpak("C:\\PAK\\CUSTOM.PAK", err), 0) << err.text();
    EXPECT_EQ(pak.blocks[1].commands[1].text, "X\x03" + message);
    EXPECT_EQ(pak.blocks[1].commands[0].text, "C" + std::string(100, 'x'));

    // 40 bytes that are no characters do not fit: refused, with the page.
    pak.blocks[1].commands[0].text = "C" + std::string(40, '\xC8');
    std::string out, why;
    EXPECT_FALSE(custom_pak_text("T x", out, why));
    EXPECT_NE(why.find("command 1 of page \"Page one\""), std::string::npos) << why;
}

TEST_F(BuildPak, DialogueWritesTheFileAndTheMenuItem) {
    load('N', {2, 4});
    keys("Y \"Two pages\" Enter");
    build_a_pak();
    const std::string file = test_support::slurp(host("PAK/KOR-C.PAK"));
    EXPECT_EQ(file.find('\n'), file.find("\r\n") + 1);  // text lines as DOS writes them
    EXPECT_NE(file.find("T [CUSTOM 12-24-126] Two pages\r\n"), std::string::npos);
    const MenuItem& c = menus.items[2];
    EXPECT_TRUE(c.available);
    EXPECT_EQ(c.title, "[CUSTOM 12-24-126] Two pages");
    EXPECT_EQ(c.pak_path, "C:\\PAK\\KOR-C.PAK");
    EXPECT_EQ(c.printer, 2);  // item A's: its single-page menu was active
    EXPECT_EQ(menus.items[3].title, "Single page menu for above item C.");
    EXPECT_EQ(menus.items[3].printer, kSinglePageItem);
    // Loaded again: the hidden block and the two pages.
    PakError err;
    ASSERT_EQ(loadpak(c.pak_path.c_str(), err), 0) << err.text();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Setup", "Page two", "Page four"}));
}

TEST_F(BuildPak, TargetsAndTheirQuestions) {
    load('N', {1});
    // Ctrl-E makes item E the target; the path is shown before the question.
    keys("0x0005 Y \"ab\" Backspace \"c\" Enter");
    build_a_pak();
    EXPECT_EQ(menus.items[4].title, "[CUSTOM 12-24-126] ac");
    const std::string first = test_support::slurp(host("PAK/KOR-E.PAK"));
    ASSERT_FALSE(first.empty());

    // It is there now: N at the overwrite question keeps file and item.
    keys("0x0005 Y \"other\" Enter N");
    build_a_pak();
    EXPECT_EQ(screen_test::cells(22, 3, 36), "  (Y/N) Overwrite existing PAK file?");
    EXPECT_EQ(test_support::slurp(host("PAK/KOR-E.PAK")), first);
    EXPECT_EQ(menus.items[4].title, "[CUSTOM 12-24-126] ac");

    // Esc at the title and N at the first question write nothing.
    keys("Y \"t\" Esc");
    build_a_pak();
    keys("N");
    build_a_pak();
    EXPECT_FALSE(std::filesystem::exists(host("PAK/KOR-C.PAK")));
    EXPECT_FALSE(menus.items[2].available);

    // Into item A while its single-page menu is open: the menu's marks go
    // and the keys reopen it over the new PAK (Esc is read first).
    keys("0x0001 Y Enter");
    build_a_pak();
    EXPECT_EQ(menus.items[0].title, "[CUSTOM 12-24-126] ");
    EXPECT_FALSE(spage[0].block[1]);
    EXPECT_EQ(get_key(), plat::key::Esc);
    EXPECT_EQ(get_key(), plat::key::Enter);
}

TEST_F(BuildPak, TheTitleTakesFortyPrintableCharacters) {
    load('N', {1});
    keys(("Y \"" + std::string(45, 'q') + "\" 0x3B00 Enter").c_str());
    build_a_pak();
    EXPECT_EQ(menus.items[2].title, "[CUSTOM 12-24-126] " + std::string(40, 'q'));
}

TEST_F(BuildPak, AFailedWriteKeepsTheOldPak) {
    load('N', {1});
    const std::string old = "V 071387\r\nT Old\r\n";
    std::ofstream(host("PAK/KOR-C.PAK"), std::ios::binary) << old;
    ::chmod(host("PAK/KOR-C.PAK").c_str(), 0444);
    const auto build = [] {
        keys("Y Enter Y Enter");
        build_a_pak();
    };
    EXPECT_EXIT(build(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test_support::slurp(host("PAK/KOR-C.PAK")), old);
    ::chmod(host("PAK/KOR-C.PAK").c_str(), 0644);

    // A line too long for the reader: a warning, and nothing written.
    pak.blocks[1].commands[0].text = "C" + std::string(40, '\xC8');
    keys("Y Enter Y Enter");
    build_a_pak();
    EXPECT_EQ(test_support::slurp(host("PAK/KOR-C.PAK")), old);
    EXPECT_FALSE(menus.items[2].available);
}

TEST_F(BuildPak, KeyNeedsASelectedPage) {
    load('N', {});
    keys("Enter");
    build_pak_key();
    EXPECT_FALSE(menus.items[2].available);
    EXPECT_EQ(plat::headless_keys_left(), 0u);
}

}  // namespace
