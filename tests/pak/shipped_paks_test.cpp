// The print scripts and the printer file a new installation gets: each loads
// against the shipped printers, its titles fit the menus, and every command
// of every block expands for the demonstration report (and for the longest
// report names) within the 127-byte result, with the programs' command lines
// and the print program's restart inside the launcher's 124 characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "launch/launch.h"
#include "pak/commands.h"
#include "pak/macros.h"
#include "pak/notices.h"
#include "pak/pak.h"
#include "pak/pcd.h"
#include "print/printer_tables.h"
#include "screen/util.h"
#include "print/state.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace lb = plat::lb;
namespace fs = std::filesystem;

// What the print menus show of a title: the main menu's item, the page menu's
// entry in one column.
constexpr size_t kMenuTitle = 67;
constexpr size_t kPageTitle = 63;
// The stateline's longest form.
constexpr size_t kStatelineMax = 74;
// The text a command may expand to: the result buffer less its reserve.
constexpr size_t kExpandedMax = kMacroBufSize - 3;
// A DOS command tail: the arguments of a program run as a child.
constexpr size_t kTailMax = 125;

std::vector<std::string> shipped_paks() {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(TARV_DATA_DIR)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".PAK") == 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool takes_macros(char type) { return type && std::strchr("BDEIJKORSWZ{", type) != nullptr; }

class ShippedPaks : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The directories of a new installation's TARVRUN.INI.
        const struct {
            int entry;
            const char* dir;
        } paths[] = {{lb::MASPATH, "\\"},          {lb::DATPATH, "\\DATA\\"}, {lb::DEFPATH, "\\DEFAULT\\"},
                     {lb::DOCPATH, "\\DOCS\\"},    {lb::PIMPATH, "\\PICS\\"}, {lb::ADDPATH, "\\DATA\\"},
                     {lb::TEXTPATH, "\\TEXT\\"},   {lb::PAKPATH, "\\PAK\\"},  {lb::COMPATH, "\\BIN\\"},
                     {lb::COPYPATH, "\\TMP\\"},    {lb::ARCPATH, "\\ARC\\"}};
        for (const auto& p : paths) {
            set_field(lb::path_drive(p.entry), "C:");
            set_field(lb::path_dir(p.entry), p.dir);
        }
        for (const char* d : {"DATA", "DEFAULT", "PAK", "TMP", "TEXT", "OUT"}) fs::create_directories(host(d));
        fs::copy_file(std::string(TARV_DATA_DIR) + "/TARV.PCD", host("PAK/TARV.PCD"));
        for (const std::string& n : shipped_paks()) fs::copy_file(std::string(TARV_DATA_DIR) + "/" + n, host("PAK/" + n));

        st = PrintState{};
        printers = PrinterTables{};
        pak = PakTable{};
        restart = Restart{};
        rpt = ReportState{};
        pak_notices = PakNotices{};
        alloc_field_values();
        PakError e;
        ASSERT_EQ(loadpaper_from("C:\\PAK\\TARV.PCD", e), 0) << e.text();
        ASSERT_GE(printers.count, 1);
        ASSERT_EQ(loadpt(printers.pconfig[1].record, e), printers.pconfig[1].record) << e.text();

        const char* bin = std::getenv("TARV_TEST_BIN");
        ASSERT_NE(bin, nullptr);
        fs::copy_file(std::string(bin) + "/../data/DEMO.KOR", host("DATA/DEMO.KOR"));
        ASSERT_EQ(load_report("C:\\DATA\\DEMO.KOR"), load_ok);
    }
    void TearDown() override {
        pak = PakTable{};
        free_field_values();
        pak_notices = PakNotices{};
        ScreenTest::TearDown();
    }

    static std::string where(const std::string& pak_name, int b, size_t c) {
        return pak_name + " block " + std::to_string(b) + " (" + pak.blocks[size_t(b)].title + ") command " +
               std::to_string(c);
    }
};

TEST_F(ShippedPaks, EachLoadsAndFitsTheMenus) {
    const std::vector<std::string> names = shipped_paks();
    ASSERT_FALSE(names.empty());
    // B and D stay the page menus of A and C; C is the extra script until a
    // script of pages kept with Alt-B (which writes KOR-C.PAK) takes its place.
    for (const char* own : {"KOR-A.PAK", "KOR-Q.PAK", "KOR-X.PAK"})
        EXPECT_NE(std::count(names.begin(), names.end(), own), 0) << own;
    for (const char* none : {"KOR-B.PAK", "KOR-C.PAK", "KOR-D.PAK"})
        EXPECT_EQ(std::count(names.begin(), names.end(), none), 0) << none;

    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const std::string path = "C:\\PAK\\" + n;
        PakError e;
        ASSERT_EQ(loadpak(path.c_str(), e), 0) << e.text();
        std::string title;
        int printer = 0;
        ASSERT_EQ(read_pak_title(path.c_str(), title, printer, e), title_found) << e.text();
        EXPECT_LE(title.size(), kMenuTitle) << title;
        // The first page's paper is on a shipped printer, so the menu offers it.
        EXPECT_GE(printer, 1);
        EXPECT_LE(printer, printers.count);
        ASSERT_GE(pak.count, 1);
        for (int b = 0; b < pak.count; ++b) {
            const PakBlock& blk = pak.blocks[size_t(b)];
            EXPECT_LE(blk.title.size(), kPageTitle) << blk.title;
            EXPECT_FALSE(blk.commands.empty()) << blk.title;
            // Every page prints on every shipped printer: no paper check moves
            // the job to another one halfway.
            for (int k = 1; k <= printers.count; ++k) {
                EXPECT_EQ(blk.final_ptype, printers.pconfig[size_t(k)].paper) << blk.title;
                EXPECT_EQ(blk.draft_ptype, printers.pconfig[size_t(k)].paper) << blk.title;
            }
        }
    }
}

// Item A in the ALT page order prints the report as it is sent, as the
// extra script does; no page is left out of it.
TEST_F(ShippedPaks, ItemAInAltOrderIsTheReportAsSent) {
    const auto titles = [](const char* path, char order) {
        st.order_f = order;
        PakError e;
        EXPECT_EQ(loadpak(path, e), 0) << e.text();
        std::vector<std::string> out;
        for (int b = 0; b < kPakBlockRecords && !pak.blocks[size_t(b)].title.empty(); ++b)
            out.push_back(pak.blocks[size_t(b)].title);
        return out;
    };
    const std::vector<std::string> sent = titles("C:\\PAK\\KOR-X.PAK", 'N');
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(titles("C:\\PAK\\KOR-A.PAK", 'A'), sent);
    std::vector<std::string> form_order = titles("C:\\PAK\\KOR-A.PAK", 'N');
    std::sort(form_order.begin(), form_order.end());
    std::vector<std::string> sorted = sent;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(form_order, sorted);
}

TEST_F(ShippedPaks, EveryCommandExpandsWithinItsLimits) {
    // The demonstration report, the defaults report (its own directory) and
    // the longest names an 8.3 report can have.
    for (const char* base : {"DEMO", "DEFAULTS", "ABCDEFGH"}) {
        st.report_base = base;
        restart.name = std::string(base) + ".KOR";
        restart.saved_return = "C:\\BIN\\KOR " + restart.name;
        const std::string back = restart_command(std::string(kStatelineMax, 'J').c_str());
        for (const std::string& n : shipped_paks()) {
            PakError e;
            ASSERT_EQ(loadpak(("C:\\PAK\\" + n).c_str(), e), 0) << e.text();
            for (int b = 0; b < pak.count; ++b) {
                const std::vector<PakCommand>& cmds = pak.blocks[size_t(b)].commands;
                for (size_t c = 0; c < cmds.size(); ++c) {
                    const std::string& text = cmds[c].text;
                    SCOPED_TRACE(where(n, b, c) + " for " + base + ": " + text);
                    if (!takes_macros(text[0])) continue;
                    char out[kMacroBufSize];
                    pak_notices.kept.clear();
                    const char* r = replace(text.c_str(), out, sizeof out);
                    ASSERT_TRUE(pak_notices.kept.empty()) << pak_notices.kept.front();
                    if (text.find('&') != std::string::npos) {
                        ASSERT_EQ(r, out);
                    }
                    const std::string expanded = r ? out : text;
                    EXPECT_EQ(expanded.find('&'), std::string::npos) << expanded;
                    EXPECT_LE(expanded.size(), kExpandedMax) << expanded;
                    if (!std::strchr("ORWZ", text[0])) continue;
                    // The program's command line, and the restart that brings
                    // the print program back after it.
                    const std::string line = skip_blanks(expanded.c_str() + 1);
                    EXPECT_LE(line.size(), kMaxCommand) << line;
                    EXPECT_LE(back.size(), kMaxCommand) << back;
                    const size_t blank = line.find(' ');
                    if (blank != std::string::npos) {
                        EXPECT_LE(line.size() - blank - 1, kTailMax) << line;
                    }
                }
            }
        }
    }
}

}  // namespace
