// The printer file's slots and default settings, read with the PAK reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pak/pcd.h"
#include "print/state.h"
#include "tests/support/temp_drive.h"

namespace {

class Pcd : public test_support::TempDrive {
protected:
    void SetUp() override {
        TempDrive::SetUp();
        st = PrintState{};
        printers = PrinterTables{};
    }
    std::string load(const std::string& text) {
        put("T.PCD", text);
        PakError err;
        const int rc = loadpaper_from("C:\\T.PCD", err);
        EXPECT_EQ(rc != 0, err.failed());
        return err.failed() ? err.text() : "";
    }
};

std::string slots(const std::string& lines) { return "V 110787\n" + lines + "*\n"; }
const std::string kFiveSlots = "N 1 0 0 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\n";
std::string defaults(const std::string& t) { return slots(kFiveSlots) + t + "*\n"; }
const std::string kDefaults = "T F\nT 1\nT N\nT N\nT N\n";
std::string err(const std::string& msg, int line) {
    return msg + ". {L" + std::to_string(line) + " [C:\\T.PCD]}";
}

TEST_F(Pcd, SlotsAndTheNumberOfPrinters) {
    ASSERT_EQ(load(slots("N 2 1 5 3\nN 3 0 6 1\nN 0 0 0 0\nN 1 2 7 0\nN 0 0 0 0\n") + kDefaults + "*\n"), "");
    EXPECT_EQ(printers.count, 2);
    EXPECT_EQ(printers.pconfig[1].record, 2);
    EXPECT_EQ(printers.pconfig[1].feed, 1);
    EXPECT_EQ(printers.pconfig[1].paper, 5);
    EXPECT_EQ(printers.pconfig[1].kind, 3);
    EXPECT_EQ(printer_for_paper(6), 2);
    EXPECT_EQ(printer_for_paper(7), kNoPrinterMatch);  // slot 4 is never used
}

TEST_F(Pcd, DefaultSettingsAndTheirLocks) {
    ASSERT_EQ(load(defaults("T  L  d\nT L 7\nT q\nT l i\nT S\n")), "");
    EXPECT_EQ(st.stage_f, 'd');
    EXPECT_EQ(st.copies_key, '7');
    EXPECT_EQ(st.copies_f, 'L');
    EXPECT_EQ(st.queue_f, 'N');
    EXPECT_EQ(st.order_f, 'i');
    EXPECT_EQ(st.spawn_f, 'N');
    ASSERT_EQ(load(defaults("T D\nT 3\nT n\nT A\nT n\n")), "");
    EXPECT_EQ(st.stage_f, 'D');
    EXPECT_EQ(st.copies_f, 'N');
    EXPECT_EQ(st.queue_f, 'F');
    EXPECT_EQ(st.order_f, 'A');
    EXPECT_EQ(st.spawn_f, 'F');
}

TEST_F(Pcd, BadFiles) {
    struct Case {
        const char* what;
        std::string text;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"four slots", slots("N 1 0 0 0\nN 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\n"), err("Wrong line type", 6)},
        {"six slots", "V 110787\n" + kFiveSlots + "N 0 0 0 0\n", err("Expected end of data block", 7)},
        {"three numbers", slots("N 1 0 0\n"), err("Wrong number of number tokens", 2)},
        {"no version", kFiveSlots, err("Need version line", 1)},
        {"ends in slots", "V 110787\nN 1 0 0 0\n", err("Premature end of file", 2)},
        {"stage X", defaults("T X\nT 1\nT N\nT N\nT N\n"), err("Syntax bad", 8)},
        {"copies 0", defaults("T F\nT 0\nT N\nT N\nT N\n"), err("Number value out of range", 9)},
        {"lock alone", defaults("T F\nT L\nT N\nT N\nT N\n"), err("Premature end of line", 9)},
        {"queue X", defaults("T F\nT 1\nT X\nT N\nT N\n"), err("Syntax bad", 10)},
        {"order X", defaults("T F\nT 1\nT N\nT X\nT N\n"), err("Syntax bad", 11)},
        {"spawn X", defaults("T F\nT 1\nT N\nT N\nT X\n"), err("Syntax bad", 12)},
        {"six defaults", slots(kFiveSlots) + kDefaults + "T N\n", err("Expected end of data block", 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.text), c.want);
    }
    PakError e;
    EXPECT_EQ(loadpaper_from("C:\\NONE.PCD", e), 1);
    EXPECT_EQ(e.text(), "loadpaper() Paper file [C:\\NONE.PCD] not found");
}

}  // namespace
