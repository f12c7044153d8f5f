// The report as the print program loads it: the document numbers only from a
// sound header, and its saved position kept when the print program saves.
#include <gtest/gtest.h>

#include <string>

#include "form/form.h"
#include "form/report.h"
#include "pkor/shell.h"
#include "tests/screen/screen_fixture.h"

namespace {

// Leaves one saved report, R.KOR, on the C: drive, with known numbers and a known position, for
// the tests to load.
class PrintReport : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        alloc_field_values();
        new_report();
        set_field_value(*field_by_number(0), "subject");
        rpt.client_number = 7;
        rpt.appraiser_number = 8;
        rpt.rappr_number = 9;
        rpt.current_letter = 'C';
        rpt.page_in_section = 1;
        rpt.current_field = 3;
        // The letter, page and field set above go into the file with the numbers. ASSERT stops
        // SetUp here if the file was not written.
        ASSERT_EQ(save_report("C:\\R.KOR"), save_ok);
        rpt.current_letter = 0;  // as the print program has it
    }
    void TearDown() override {
        free_field_values();
        ScreenTest::TearDown();
    }
    std::string bytes() const { return test_support::slurp(host("R.KOR")); }
};

TEST_F(PrintReport, NumbersOnlyFromASoundHeader) {
    ASSERT_TRUE(load_print_report("C:\\R.KOR"));
    EXPECT_EQ(rpt.client_number, 7);
    EXPECT_EQ(rpt.appraiser_number, 8);
    EXPECT_EQ(rpt.rappr_number, 9);

    std::string b = bytes();
    // One more than the stored byte no longer matches the header. The load still succeeds, but 7,
    // 8 and 9 must come back as 0.
    b[rh::kChecksum] = char(b[rh::kChecksum] + 1);
    std::ofstream(host("R.KOR"), std::ios::binary) << b;
    ASSERT_TRUE(load_print_report("C:\\R.KOR"));
    EXPECT_EQ(rpt.client_number, 0);
    EXPECT_EQ(rpt.appraiser_number, 0);
    EXPECT_EQ(rpt.rappr_number, 0);
}

TEST_F(PrintReport, SavingKeepsTheSavedPosition) {
    const std::string before = bytes();
    ASSERT_TRUE(load_print_report("C:\\R.KOR"));
    // A second name leaves R.KOR alone.
    ASSERT_EQ(save_report("C:\\R2.KOR"), save_ok);
    const std::string after = test_support::slurp(host("R2.KOR"));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(rh::kLetter, 3), before.substr(rh::kLetter, 3));
    // Equal slices alone would also pass if both files held a zero letter, so the 'C' from SetUp
    // is checked by itself.
    EXPECT_EQ(after[rh::kLetter], 'C');
}

}  // namespace
