// The print menus in-process: their texts at their rows, columns and colours,
// seen at the moment they wait for a key, and what their keys change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pak/pak.h"
#include "pak/pcd.h"
#include "pak/stateline.h"
#include "pkor/config_menu.h"
#include "pkor/menus.h"
#include "pkor/print_menu.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "print/state.h"
#include "tests/pkor/answers.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace k = plat::key;
using screen_test::attr_of;

using pkor_test::Answers;
using pkor_test::answer_with;
using pkor_test::Shot;
using pkor_test::shoot;

class PrintMenus : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        st = PrintState{};
        menus = ::PrintMenus{};
        printers = PrinterTables{};
        pak = PakTable{};
        spage = {};
        st.report_base = "JONES";
        three_printers();
        item('A', "Whole report", "C:\\PAK\\KOR-A.PAK", 2);
        item('B', "Single page menu for above item A.", "", kSinglePageItem);
        item('C', "Custom", "C:\\PAK\\KOR-C.PAK", kNoPrinterMatch);
    }
    // Slot 2 (item A's printer, the one with the pages' paper) prints to
    // the file OUT.TXT; slot k is of kind k. The menus free the printer
    // tables when they end.
    void three_printers() {
        std::filesystem::create_directories(root + "/c/PAK");
        std::string pcd = "V 110787\nN 1 0 1 1\nN 2 0 0 2\nN 3 0 1 3\nN 0 0 0 0\nN 0 0 0 0\n*\n"
                          "T F\nT 1\nT N\nT N\nT N\n*\n";
        const char* records[][2] = {{"Laser", "PRN"}, {"Dots", "C:\\OUT.TXT"}, {"File", "LPT3"}};
        for (const auto& r : records) {
            pcd += std::string("T ") + r[0] + "\nT " + r[1] + "\n";
            for (int c = 3; c <= 13; ++c) pcd += "C 0\n";
            pcd += "N 0 0 0 0\n*\n";
        }
        pcd += "*\nT K0\nT K1\nT K2\nT K3\n*\nT Second\n*\nT Sheets\n*\nT Plain\nT Letterhead\n*\n";
        std::ofstream(root + "/c/PAK/TARV.PCD") << pcd;
        PakError err;
        ASSERT_EQ(loadpaper_from("C:\\PAK\\TARV.PCD", err), 0) << err.text();
    }
    static void item(char letter, const char* title, const char* path, int printer) {
        MenuItem& m = menus.items[size_t(letter - 'A')];
        m.available = true;
        m.title = title;
        m.pak_path = path;
        m.printer = printer;
    }
    // A PAK of `pages` lettered pages (and a hidden one first) on drive C:
    // the hidden block prints H, page p the p-th small letter.
    void write_pak(const char* path, int pages, bool hidden = true) {
        std::filesystem::create_directories(root + "/c/PAK");
        std::ofstream out(root + "/c/" + path);
        out << "V 110787\nT Pages to choose\n";
        if (hidden) out << "H Set-up\nN 0 1 0 0 0\nC 72\n*\n";
        for (int p = 1; p <= pages; ++p)
            out << "T Page " << p << "\nN " << p << " 1 0 0 0\nC " << 96 + p << "\n*\n";
    }
    // What the jobs printed to the file printer OUT.TXT.
    std::string printed() const {
        std::ifstream in(root + "/c/OUT.TXT", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the main menu over `keys`; the screens at each key read.
    static std::vector<Shot> run_main(std::vector<uint16_t> keys) {
        Answers a{std::move(keys)};
        answer_with(a);
        char arg0[] = "pkor", arg1[] = "JONES.KOR";
        char* argv[] = {arg0, arg1, nullptr};
        print_menu(2, argv);
        return a.screens;
    }
};

TEST_F(PrintMenus, MainMenuTextsAtTheirPlacesAndColours) {
    const std::vector<Shot> s = run_main({k::F3, 'Y'});
    ASSERT_EQ(s.size(), 2u);
    const Shot& m = s[0];
    EXPECT_EQ(m.at(0, 23, 34), "*** MAIN PRINT-MENU [KOR Form] ***");
    EXPECT_EQ(m.at(0, 72, 7), "1.63.??");
    EXPECT_EQ(m.at(0, 0, 1), "\xDA");
    EXPECT_EQ(m.at(1, 5, 11), "C:\\OUT.TXT ");   // item A's printer: slot 2
    EXPECT_EQ(m.attr(1, 5), attr_of(5));
    EXPECT_EQ(m.at(1, 70, 5), "JONES");
    EXPECT_EQ(m.attr(1, 74), attr_of(5));
    EXPECT_EQ(m.at(3, 39, 10), "Order NORM");
    EXPECT_EQ(m.at(3, 57, 11), "Stage FINAL");
    EXPECT_EQ(m.at(3, 70, 8), "Copies 1");
    EXPECT_EQ(m.attr(3, 39), attr_of(8));
    EXPECT_EQ(m.at(4, 3, 23), "Print: A Whole report  ");
    EXPECT_EQ(m.attr(4, 3), attr_of(4));
    EXPECT_EQ(m.attr(4, 10), attr_of(5));
    EXPECT_EQ(m.at(5, 10, 36), "B Single page menu for above item A.");
    EXPECT_EQ(m.attr(5, 12), attr_of(1));
    EXPECT_EQ(m.at(6, 10, 8), "C Custom");
    // The printer of item A's first paper became current: its kind's prompt.
    EXPECT_EQ(m.at(14, 10, 57), "When printer ready, press RETURN to process selected PAK.");
    EXPECT_EQ(m.attr(14, 10), attr_of(6));
    EXPECT_EQ(m.at(15, 3, 58), "Enter: _        A-C Select PAK   RETURN Execute   ESC Exit");
    EXPECT_EQ(m.attr(15, 3), attr_of(6));
    EXPECT_EQ(m.at(15, 68, 10), "ALT-H HELP");
    EXPECT_EQ(m.attr(15, 68), attr_of(2));
    EXPECT_EQ(m.at(17, 3, 55), "CURRENT PRINTER CONFIGURATION (PRINTER / FEED / PAPER):");
    EXPECT_EQ(m.attr(17, 3), attr_of(4));
    EXPECT_EQ(m.at(18, 5, 7), "1 Laser");
    EXPECT_EQ(m.attr(18, 5), attr_of(1));
    EXPECT_EQ(m.at(19, 5, 6), "2 Dots");
    EXPECT_EQ(m.attr(19, 7), attr_of(5));
    EXPECT_EQ(m.crow, 15);
    EXPECT_EQ(m.ccol, 10);
    EXPECT_EQ(s[1].at(24, 0, 30), "Do you want to stop. Y/N <Y> _");
    EXPECT_EQ(screen_test::cells(12, 33, 16), "Exiting print...");
    EXPECT_EQ(plat::video_get(12, 33).attr, attr_of(8));
}

TEST_F(PrintMenus, MainMenuKeysChooseItemsAndPrinters) {
    // Down to B, Down to C (no printer), Alt-A three times, Up back to B,
    // Up wraps from A to C, a letter not offered beeps, Esc and no, Esc and yes.
    const int bells = plat::console_bell_count();
    const std::vector<Shot> s = run_main({k::Down, k::Down, k::alt('a'), k::alt('a'), k::alt('a'), k::Up,
                                          k::ctrl('e'), k::F5, 'e', k::Esc, 'N', k::Esc, 'Y'});
    ASSERT_EQ(s.size(), 13u);
    EXPECT_EQ(s[1].at(14, 10, 48), "Press RETURN for list of pages from above PAK A.");
    EXPECT_EQ(s[1].attr(5, 10), attr_of(5));
    EXPECT_EQ(s[2].at(14, 10, 52), "!!! No match up printer to this PAKs' first page !!!");
    EXPECT_EQ(s[2].attr(14, 10), attr_of(10));
    // Item C has no printer of its own: Alt-A goes 2, 3, 1, 2.
    const auto current = [](const Shot& x) {
        for (int r = 18; r <= 20; ++r)
            if (x.attr(r, 5) == attr_of(5)) return r - 17;
        return 0;
    };
    EXPECT_EQ(current(s[2]), 2);
    EXPECT_EQ(current(s[3]), 3);
    EXPECT_EQ(current(s[4]), 1);
    EXPECT_EQ(current(s[5]), 2);
    EXPECT_EQ(s[6].attr(5, 10), attr_of(5));    // Up: B
    EXPECT_EQ(s[7].attr(4, 10), attr_of(5));    // Ctrl-E: A
    EXPECT_EQ(s[8].attr(6, 10), attr_of(5));    // F5 wraps to C
    EXPECT_EQ(plat::console_bell_count() - bells, 1);
    EXPECT_EQ(s[10].at(24, 0, 30), "Do you want to stop. Y/N <Y> _");
    EXPECT_EQ(s[11].at(24, 0, 5), "     ");      // no: the menu again
}

TEST_F(PrintMenus, InformationLine) {
    struct Case {
        const char* what;
        void (*set)();
        int col;
        std::string text;   // "" when nothing may be there
        int len;
    };
    const std::vector<Case> cases = {
        {"stage draft", [] { st.stage_f = 'D'; }, 57, "Stage DRAFT", 11},
        {"stage locked", [] { st.stage_f = 'd'; }, 57, "", 11},
        {"order INV", [] { st.order_f = 'I'; }, 39, "Order INV ", 10},
        {"order ALT", [] { st.order_f = 'A'; }, 39, "Order ALT ", 10},
        {"order locked", [] { st.order_f = 'a'; }, 39, "", 10},
        {"queuing", [] { st.queue_f = 'N'; }, 51, "Q ON", 4},
        {"queuing locked on", [] { st.queue_f = 'n'; }, 51, "", 4},
        {"copies", [] { st.copies_key = '7'; }, 70, "Copies 7", 8},
        {"copies locked", [] { st.copies_f = 'L'; }, 70, "", 8},
        {"infinite", [] { st.infinite_copies = true; }, 12, "Inf copies", 10},
        {"checking off", [] { st.config_check = false; }, 24, "Config LOCKED", 13},
        {"test mark", [] { st.test_mark6 = true; }, 10, "X", 1},
        {"debug", [] { st.debug_mode = true; }, 1, "T", 1},
        {"debug resuming", [] { st.debug_mode = st.resuming = true; st.stateline = "J~A1"; }, 1, "T Run-J", 7},
    };
    for (const Case& c : cases) {
        st = PrintState{};
        put_text(3, 0, std::string(80, 'z').c_str(), 1);
        c.set();
        miscinfo(3);
        const std::string want = c.text.empty() ? std::string(size_t(c.len), ' ') : c.text;
        EXPECT_EQ(screen_test::cells(3, c.col, c.len), want) << c.what;
        if (!c.text.empty()) {
            EXPECT_EQ(plat::video_get(3, c.col).attr, attr_of(c.col < 10 ? 10 : 8)) << c.what;
        }
        EXPECT_EQ(screen_test::cells(3, 0, 1), "z") << c.what;
        EXPECT_EQ(screen_test::cells(3, 79, 1), "z") << c.what;
    }
}

TEST_F(PrintMenus, StatusLineWithTheOutputFileAndTheTrace) {
    st.current_printer = 1;
    st.output_file = "C:\\D.TXT";
    st.pak_trace = true;
    st.report_base = "SMITHSON";
    status_line();
    EXPECT_EQ(screen_test::cells(1, 0, 18), "     PRN  C:\\D.TXT");
    EXPECT_EQ(plat::video_get(1, 10).attr, attr_of(8));
    EXPECT_EQ(screen_test::cells(1, 67, 9), "SMITHSON ");
    EXPECT_EQ(screen_test::cells(0, 0, 9), "PAK TRACE");
    EXPECT_EQ(plat::video_get(0, 0).attr, attr_of(10));
}

TEST_F(PrintMenus, CopiesStatusRedrawsOnlyWhatChanged) {
    st.status_row2 = 15;
    menus.shown_copy = '1';
    menus.shown_total = '3';
    copies_status_line();
    EXPECT_EQ(screen_test::cells(15, 3, 62), "PRINTING COPY 1 OF 3   ......   Hit P anytime to stop printing");
    EXPECT_EQ(plat::video_get(15, 3).attr, attr_of(2));
    put_text(15, 3, "x", 1);
    copies_status('2', 0, 'C');
    EXPECT_EQ(screen_test::cells(15, 3, 25), "xRINTING COPY 2 OF 3 C ..");
    copies_status_line();
    EXPECT_EQ(screen_test::cells(15, 3, 25), "PRINTING COPY 2 OF 3 C ..");
}

TEST_F(PrintMenus, ConfigurationMenuChangesWhatIsNotLocked) {
    st.stage_f = 'f';   // locked: neither shown nor offered
    Answers a{{'s', 'c', 'x', '5', 'o', 'o', 'q', 'p', '4', '3', k::Esc}};
    answer_with(a);
    const int bells = plat::console_bell_count();
    EXPECT_EQ(config_menu(0), kMenuEsc);
    ASSERT_EQ(a.screens.size(), 11u);
    const Shot& m = a.screens[0];
    EXPECT_EQ(m.at(0, 18, 43), "*** CONFIGURATION PRINT-MENU [KOR Form] ***");
    EXPECT_EQ(m.at(3, 3, 15), "CURRENT PRINTER");
    EXPECT_EQ(m.at(4, 5, 7), "1 Laser");
    EXPECT_EQ(m.at(10, 57, 11), "           ");
    EXPECT_EQ(m.at(11, 3, 25), "MODIFY CONFIGUATION MENU:");
    EXPECT_EQ(m.attr(11, 3), attr_of(4));
    const std::vector<std::string> lines = {
        "ESC.......Exit this menu.", "P.........Change current selected printer.",
        "C.........Change default copies number.", "Q.........Toggle print queuing on/off.",
        "O.........Switch PAK page order (NORM, INV, ALT).", "", "_ Your choice?"};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(m.at(13 + int(i), 3, 50), lines[i] + std::string(50 - lines[i].size(), ' ')) << i;
    EXPECT_EQ(m.attr(13, 3), attr_of(1));
    EXPECT_EQ(m.attr(19, 3), attr_of(6));
    EXPECT_EQ(m.crow, 19);
    EXPECT_EQ(m.ccol, 3);
    // C asks for the copies; x beeps, 5 is taken.
    EXPECT_EQ(a.screens[2].at(11, 3, 20), "CHANGE COPIES NUMBER");
    EXPECT_EQ(a.screens[2].at(13, 3, 32), "_ Enter new copies number 1 to 9");
    EXPECT_EQ(a.screens[4].at(10, 70, 8), "Copies 5");
    EXPECT_EQ(a.screens[5].at(10, 39, 10), "Order INV ");
    EXPECT_EQ(a.screens[6].at(10, 39, 10), "Order ALT ");
    EXPECT_EQ(a.screens[7].at(10, 51, 4), "Q ON");
    // P: printer 4 does not exist and beeps; 3 is taken and checking goes off.
    EXPECT_EQ(a.screens[8].at(11, 3, 31), "CHANGE CURRENT PRINTER SELECTED");
    EXPECT_EQ(a.screens[8].at(13, 3, 36), "_ Enter number of printer to select.");
    EXPECT_EQ(a.screens[10].at(10, 24, 13), "Config LOCKED");
    EXPECT_EQ(a.screens[10].attr(6, 5), attr_of(5));
    EXPECT_EQ(st.current_printer, 3);
    EXPECT_FALSE(st.config_check);
    EXPECT_EQ(st.copies_key, '5');
    EXPECT_EQ(st.order_f, 'A');
    EXPECT_EQ(st.queue_f, 'N');
    EXPECT_EQ(st.stage_f, 'f');
    EXPECT_EQ(plat::console_bell_count() - bells, 3);   // s, x, 4
}

TEST_F(PrintMenus, ConfigurationFromTheMainMenuAndBack) {
    // S opens it; F3 there asks, and yes leaves the program; Alt-C puts
    // checking back on after a printer was chosen.
    std::vector<Shot> s = run_main({'S', 'p', '1', k::Esc, k::alt('c'), 'S', k::F3, 'Y'});
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[4].at(3, 24, 13), "Config LOCKED");
    EXPECT_EQ(s[4].at(14, 10, 37), "Press RETURN to process selected PAK.");
    EXPECT_EQ(s[5].at(3, 24, 13), "             ");
    EXPECT_EQ(s[7].at(24, 0, 30), "Do you want to stop. Y/N <Y> _");
    EXPECT_EQ(screen_test::cells(12, 33, 16), "Exiting print...");
}

TEST_F(PrintMenus, SinglePageMenuOfThirtyPagesOnTwoScreens) {
    write_pak("PAK/KOR-A.PAK", 30);
    st.selected_item = 'B';
    Answers a{{'c', k::PgDn, 'b', 'e', k::PgDn, k::shift_fn(10), k::shift_fn(9), k::Esc}};
    answer_with(a);
    const int bells = plat::console_bell_count();
    EXPECT_EQ(dopmenu2(), kMenuEsc);
    ASSERT_EQ(a.screens.size(), 8u);
    const Shot& m = a.screens[0];
    EXPECT_EQ(m.at(0, 19, 41), "*** SINGLE PAGE PRINT-MENU [KOR Form] ***");
    EXPECT_EQ(m.at(4, 34, 12), "Whole report");
    // Two columns: A to M on the left, N to Z on the right.
    EXPECT_EQ(m.at(6, 2, 8), "A Page 1");
    EXPECT_EQ(m.at(18, 2, 9), "M Page 13");
    EXPECT_EQ(m.at(6, 42, 9), "N Page 14");
    EXPECT_EQ(m.at(18, 42, 9), "Z Page 26");
    EXPECT_EQ(m.attr(6, 2), attr_of(1));
    EXPECT_EQ(m.at(19, 19, 18), "Menu screen 1 of 2");
    EXPECT_EQ(m.at(19, 44, 24), "Selected:   0 out of  30");
    EXPECT_EQ(m.attr(19, 44), attr_of(8));
    EXPECT_EQ(m.at(22, 1, 56), "Enter: _  A-Z PgUp/Dn Select   RETURN Execute   ESC Exit");
    EXPECT_EQ(m.attr(22, 1), attr_of(6));
    EXPECT_EQ(m.at(22, 68, 10), "ALT-H HELP");
    EXPECT_EQ(m.crow, 22);
    EXPECT_EQ(m.ccol, 8);
    // c selected page 3.
    EXPECT_EQ(a.screens[1].attr(8, 4), attr_of(5));
    EXPECT_EQ(a.screens[1].at(19, 44, 24), "Selected:   1 out of  30");
    // The second screen: A to D, one letter to a row still in two columns.
    const Shot& p2 = a.screens[2];
    EXPECT_EQ(p2.at(19, 19, 18), "Menu screen 2 of 2");
    EXPECT_EQ(p2.at(6, 2, 9), "A Page 27");
    EXPECT_EQ(p2.at(7, 2, 9), "B Page 28");
    EXPECT_EQ(p2.at(6, 42, 9), "C Page 29");
    EXPECT_EQ(p2.at(7, 42, 9), "D Page 30");
    EXPECT_EQ(p2.at(22, 13, 1), "D");
    EXPECT_EQ(a.screens[3].attr(7, 4), attr_of(5));   // b: page 28
    EXPECT_EQ(a.screens[3].at(19, 44, 24), "Selected:   2 out of  30");
    // e is past D and beeps; PgDn goes back to the first screen.
    EXPECT_EQ(plat::console_bell_count() - bells, 1);
    EXPECT_EQ(a.screens[5].at(19, 19, 18), "Menu screen 1 of 2");
    EXPECT_EQ(a.screens[5].attr(8, 4), attr_of(5));
    EXPECT_EQ(a.screens[6].at(19, 44, 24), "Selected:  30 out of  30");
    EXPECT_EQ(a.screens[7].at(19, 44, 24), "Selected:   0 out of  30");
    // The hidden block is printed with any selection, and never lettered.
    EXPECT_EQ(spage[0].shown[0], 0);
    EXPECT_TRUE(spage[0].block[0]);
}

TEST_F(PrintMenus, SinglePageMenuOfFewPagesInOneColumn) {
    write_pak("PAK/KOR-C.PAK", 3, false);
    item('D', "Single page menu for above item C.", "", kSinglePageItem);
    st.selected_item = 'D';
    Answers a{{'b', k::PgDn, k::F3, 'N', k::F3, 'Y'}};
    answer_with(a);
    EXPECT_EQ(dopmenu2(), kMenuF3);
    const Shot& m = a.screens[0];
    EXPECT_EQ(m.at(4, 37, 6), "Custom");
    EXPECT_EQ(m.at(6, 14, 8), "A Page 1");
    EXPECT_EQ(m.at(8, 14, 8), "C Page 3");
    EXPECT_EQ(m.at(19, 19, 11), "           ");
    EXPECT_EQ(m.at(22, 1, 48), "Enter: _  A-C Select   RETURN Execute   ESC Exit");
    // Item C has no printer of its own: the current one's kind prompt.
    EXPECT_EQ(m.at(21, 10, 60), "When file media ready, press RETURN to process selected PAK.");
    EXPECT_EQ(a.screens[1].attr(7, 14), attr_of(5));
    EXPECT_EQ(find_bi('B'), 1);
    EXPECT_EQ(st.spage_index, 1);
}

TEST_F(PrintMenus, SinglePageMenuWithoutPagesWarns) {
    write_pak("PAK/KOR-A.PAK", 0);
    st.selected_item = 'B';
    Answers a{{k::Enter}};
    answer_with(a);
    EXPECT_EQ(dopmenu2(), kMenuEsc);
    ASSERT_EQ(a.screens.size(), 1u);
    EXPECT_NE(a.screens[0].rows[11].find("No single pages to select from this PAK."), std::string::npos);
}

TEST_F(PrintMenus, BuildAPakNeedsASelectedPage) {
    write_pak("PAK/KOR-A.PAK", 2);
    st.selected_item = 'B';
    Answers a{{k::alt('b'), k::Enter, k::Esc}};
    answer_with(a);
    EXPECT_EQ(dopmenu2(), kMenuEsc);
    ASSERT_EQ(a.screens.size(), 3u);
    EXPECT_NE(a.screens[1].rows[11].find("You must have at least one page selected for BUILD"),
              std::string::npos);
}

TEST_F(PrintMenus, MainMenuPrintsTheCopiesAsked) {
    write_pak("PAK/KOR-A.PAK", 2);
    run_main({'3', k::F3, 'Y'});
    EXPECT_EQ(printed(), "HabHabHab");
    EXPECT_EQ(st.job_key, '3');
    EXPECT_EQ(st.main_copy, '3');
    // Enter prints the default copies, here changed in the configuration menu.
    std::filesystem::remove(root + "/c/OUT.TXT");
    three_printers();
    run_main({'S', 'c', '2', k::Esc, k::Enter, k::F3, 'Y'});
    EXPECT_EQ(printed(), "HabHab");
    EXPECT_EQ(st.job_key, '2');
    // An item without a PAK of its own prints nothing for a digit.
    const int bells = plat::console_bell_count();
    std::filesystem::remove(root + "/c/OUT.TXT");
    three_printers();
    run_main({k::Down, '2', k::alt_digit(0), k::F3, 'Y'});
    EXPECT_EQ(printed(), "");
    EXPECT_FALSE(st.infinite_copies);
    EXPECT_EQ(plat::console_bell_count() - bells, 2);
}

TEST_F(PrintMenus, SinglePageMenuPrintsTheSelectedPagesWithTheHiddenOnes) {
    write_pak("PAK/KOR-A.PAK", 3);
    st.selected_item = 'B';
    Answers a{{'2', 'c', 'a', '2', 'a', k::Enter, k::Esc}};
    answer_with(a);
    EXPECT_EQ(dopmenu2(), kMenuEsc);
    // Nothing selected: nothing printed. Then pages A and C twice, then C
    // once with the default copies.
    EXPECT_EQ(printed(), "HacHacHc");
    EXPECT_EQ(st.job_key, '1');
    EXPECT_EQ(st.spage_copy, '1');
}

TEST_F(PrintMenus, ResumedSinglePageJobGoesOnAtItsCopyAndPage) {
    // A job of two copies of pages a and c stopped in its second copy at
    // block 2 (page b, not selected); the restarted program knows only its
    // stateline. It goes on with page c and ends: the place it is taken
    // from is taken once, not again at every page that is not printed.
    write_pak("PAK/KOR-A.PAK", 3);
    PakError err;
    ASSERT_EQ(loadpak("C:\\PAK\\KOR-A.PAK", err), 0) << err.text();
    layout_single_pages(0);
    spage[0].selected[1] = spage[0].selected[3] = true;
    st.menu = 2;
    st.selected_item = 'B';
    st.job_key = '2';
    st.spage_copy = '2';
    st.spage_block = 2;
    st.current_printer = 2;   // the file printer
    ASSERT_EQ(build_stateline('C', err), 0) << err.text();
    const std::string sl = st.stateline;
    spage = {};
    st = PrintState{};
    st.report_base = "JONES";
    StatelineFlags flags;
    ASSERT_EQ(get_stateline_data(sl.c_str(), flags, err), 0) << err.text();
    st.stateline = sl;
    st.resuming = true;
    st.selected_item = 'B';
    Answers a{{'2', k::Esc}};
    answer_with(a);
    EXPECT_EQ(dopmenu2(), kMenuEsc);
    EXPECT_EQ(printed(), "c");
    EXPECT_TRUE(spage[0].selected[1]);
    EXPECT_TRUE(spage[0].selected[3]);
}

}  // namespace
