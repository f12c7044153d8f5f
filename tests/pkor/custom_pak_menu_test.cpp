// A custom PAK made in the single-page menu with Alt-B from two pages: it is
// offered in the main menu, loads again, and prints the same bytes as the
// two pages chosen by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pak/pak.h"
#include "pak/pcd.h"
#include "pkor/menus.h"
#include "pkor/print_menu.h"
#include "platform/clock.h"
#include "print/state.h"
#include "tests/screen/screen_fixture.h"

namespace {

class CustomPakMenu : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        set_field(plat::lb::path_drive(plat::lb::PAKPATH), "C:");
        set_field(plat::lb::path_dir(plat::lb::PAKPATH), "\\PAK\\");
        st = PrintState{};
        menus = PrintMenus{};
        pak = PakTable{};
        spage = {};
        st.report_base = "JONES";
        printer();
        menus.items[0] = {true, "Whole report", "C:\\PAK\\KOR-A.PAK", 1};
        menus.items[1] = {true, "Single page menu for above item A.", "", kSinglePageItem};
        plat::clock_use_fake(0, {2026, 12, 24, 4});
        // A hidden set-up block and three pages; each prints its letter.
        std::filesystem::create_directories(host("PAK"));
        std::ofstream(host("PAK/KOR-A.PAK"))
            << "V 110787\nT Pages to choose\nH Set-up\nN 0 1 0 0 0\nC 72\n*\n"
               "T Page 1\nN 1 1 0 0 0\nC \"a1\"\n*\nT Page 2\nN 2 1 0 0 0\nC 98\n*\n"
               "T Page 3\nN 3 1 0 0 0\nC 27 \"c3\" 13 10\n*\n";
    }
    void TearDown() override {
        plat::clock_use_real();
        ScreenTest::TearDown();
    }
    // One file printer in the printer file, whose record the jobs read;
    // the menus free the printer tables when they end.
    void printer() {
        std::filesystem::create_directories(host("PAK"));
        std::string pcd = "V 110787\nN 1 0 0 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\n*\n"
                          "T F\nT 1\nT N\nT N\nT N\n*\nT File\nT C:\\OUT.TXT\n";
        for (int c = 3; c <= 13; ++c) pcd += "C 0\n";
        pcd += "N 0 0 0 0\n*\n*\nT K0\nT K1\nT K2\nT K3\n*\nT Second\n*\nT Sheets\n*\nT Plain\n*\n";
        std::ofstream(host("PAK/TARV.PCD")) << pcd;
        PakError err;
        ASSERT_EQ(loadpaper_from("C:\\PAK\\TARV.PCD", err), 0) << err.text();
    }
    std::string printed() {
        const std::string bytes = test_support::slurp(host("OUT.TXT"));
        std::filesystem::remove(host("OUT.TXT"));
        return bytes;
    }
    static void main_menu() {
        char arg0[] = "pkor", arg1[] = "JONES.KOR";
        char* argv[] = {arg0, arg1, nullptr};
        print_menu(2, argv);
    }
};

TEST_F(CustomPakMenu, BuiltFromTwoPagesPrintsTheSameBytes) {
    // By hand: pages 1 and 3 in item A's single-page menu, one copy.
    st.selected_item = 'B';
    keys("\"a\" \"c\" \"1\" Esc");
    ASSERT_EQ(dopmenu2(), kMenuEsc);
    const std::string by_hand = printed();
    EXPECT_EQ(by_hand, "Ha1\x1b" "c3\r\n");

    // The same two pages saved with Alt-B as item C.
    keys("Alt-B Y \"Pages 1 and 3\" Enter Esc");
    ASSERT_EQ(dopmenu2(), kMenuEsc);
    EXPECT_EQ(printed(), "");
    const MenuItem& c = menus.items[2];
    ASSERT_TRUE(c.available);
    EXPECT_EQ(c.title, "[CUSTOM 12-24-126] Pages 1 and 3");
    EXPECT_EQ(c.pak_path, "C:\\PAK\\KOR-C.PAK");
    PakError err;
    ASSERT_EQ(loadpak(c.pak_path.c_str(), err), 0) << err.text();
    ASSERT_EQ(pak.count, 3);
    EXPECT_EQ(pak.blocks[2].title, "Page 3");

    // Offered in the main menu, and printed from there.
    printer();
    keys("\"C\" \"1\" F3 Y");
    main_menu();
    EXPECT_EQ(printed(), by_hand);
    // The next start finds it under item C's file name.
    menus = PrintMenus{};
    build_menu_items();
    EXPECT_EQ(menus.items[2].title, "[CUSTOM 12-24-126] Pages 1 and 3");
    EXPECT_EQ(menus.items[3].title, "Single page menu for above item C.");
}

TEST_F(CustomPakMenu, BuildingIntoItemAReopensItsSinglePageMenu) {
    // Ctrl-A: item A itself. Esc, pushed last, is read first: the menu
    // goes back to the main menu, whose Enter opens it again over the
    // custom PAK, which lists only the page kept.
    printer();
    keys("\"B\" Enter \"b\" Alt-B 0x0001 Y \"Only 2\" Enter Y F3 Y");
    main_menu();
    EXPECT_EQ(menus.items[0].title, "[CUSTOM 12-24-126] Only 2");
    const std::string file = test_support::slurp(host("PAK/KOR-A.PAK"));
    EXPECT_NE(file.find("T Page 2\r\n"), std::string::npos);
    EXPECT_EQ(file.find("T Page 1\r\n"), std::string::npos);
    EXPECT_EQ(spage[0].num_shown, 1);
}

}  // namespace
