// The per-field handlers in kor as a whole program: the invoice page adds
// up as amounts are typed, a typed total recomputes what follows from it,
// the saved report holds the computed values, and page B passes over the
// prices its boxes do not ask for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "form/form.h"
#include "form/report.h"
#include "platform/dosfs.h"
#include "tests/support/program.h"

using test_support::kor_route;
using test_support::Screen;
using test_support::Session;

namespace {

class HandlersProgram : public test_support::ProgramTest {
protected:
    void TearDown() override {
        plat::dosfs_unmap_all();
        free_field_values();
    }
    Session session(const std::string& keys) {
        std::filesystem::remove(inst.host("C:\\DATA\\JONES.KOR"));
        Session s = inst.session("kor JONES.KOR", keys + " q");
        EXPECT_EQ(s.code, 0) << s.out << s.err;
        return s;
    }
    // Field f of the invoice page as saved.
    std::string saved(int f) {
        plat::dosfs_unmap_all();
        plat::dosfs_map_drive('C', inst.dir);
        alloc_field_values();
        if (load_report("C:\\DATA\\JONES.KOR") != 0) return "<not saved>";
        return form_pages[7].fields[f].value;
    }
    // The ten columns of an invoice amount on a screen.
    static std::string amount(const Screen& s, int row) { return s.row(row).substr(59, 10); }
};

// From a new report to the first detail line of the invoice (F-1-7).
constexpr const char* kToDetails = "F1 F Enter Enter Enter Enter Enter Enter ";

TEST_F(HandlersProgram, InvoiceAddsUpAsItIsTyped) {
    const Session s = session(
        std::string(kToDetails) +
        "\"Appraisal\" Enter \"100\" Enter \"Review\" Enter \"250.50\" Enter "
        // The third detail line is empty: Enter jumps to "Invoice Total:".
        "Enter "
        // Leaving the total unchanged, then the rate after "Tax @".
        "Enter \"10\" Enter "
        "F3 Y");
    EXPECT_NE(kor_route(s).find("F-1-11 F-1-17 F-1-18 F-1-19"), std::string::npos)
        << kor_route(s);
    const Screen* at_tax = nullptr;   // the last wait in the tax field
    for (const Screen& f : s.screens)
        if (f.row(0).rfind("F-1-19 ", 0) == 0 && f.row(24).rfind("Are", 0) != 0) at_tax = &f;
    ASSERT_NE(at_tax, nullptr);
    const Screen& last = *at_tax;
    EXPECT_EQ(amount(last, 14), "    350.50");   // total
    EXPECT_EQ(amount(last, 15), "     35.05");   // tax
    EXPECT_EQ(amount(last, 17), "    385.55");   // amount due
    // The report holds the computed values as shown.
    EXPECT_EQ(saved(16), "    350.50");
    EXPECT_EQ(saved(18), "     35.05");
    EXPECT_EQ(saved(20), "    385.55");
    EXPECT_EQ(saved(17), "10");
}

TEST_F(HandlersProgram, TypedTotalAndPaidAmountRecompute) {
    const Session s = session(
        std::string(kToDetails) +
        "\"Appraisal\" Enter \"100\" Enter Enter "
        // A total typed over the computed one, a rate, and an amount paid.
        "Ctrl-Y \"1000\" Enter \"7.5\" Enter Enter \"25\" Enter F3 Y");
    EXPECT_EQ(saved(16), "   1000.00");
    EXPECT_EQ(saved(18), "     75.00");
    EXPECT_EQ(saved(19), "     25.00");
    EXPECT_EQ(saved(20), "   1050.00");
}

TEST_F(HandlersProgram, UnchangedAmountChangesNothing) {
    // A total typed by hand stays when an amount is passed over unchanged,
    // and goes when an amount changes. From the tax rate, ten times Up goes
    // back to the first amount (F-1-8).
    std::string back;
    for (int i = 0; i < 10; ++i) back += "Up ";
    const std::string typed = std::string(kToDetails) +
                              "\"Fee\" Enter \"100\" Enter Enter Ctrl-Y \"900\" Enter " + back;
    Session s = session(typed + "Enter F3 Y");
    EXPECT_NE(kor_route(s).find("F-1-9 F-1-8 F-1-9"), std::string::npos) << kor_route(s);
    EXPECT_EQ(saved(16), "    900.00");
    s = session(typed + "Ctrl-Y \"250\" Enter F3 Y");
    EXPECT_EQ(saved(16), "    250.00");
}

TEST_F(HandlersProgram, EmptyDetailJumpsOnEnterNotOnTab) {
    const Session enter = session(std::string(kToDetails) + "Enter F3 Y");
    EXPECT_NE(kor_route(enter).find("F-1-7 F-1-17"), std::string::npos) << kor_route(enter);
    // Tab goes along the row to the amount.
    const Session tab = session(std::string(kToDetails) + "Tab Enter F3 Y");
    EXPECT_NE(kor_route(tab).find("F-1-7 F-1-8 F-1-9"), std::string::npos) << kor_route(tab);
    // A description with text goes on to its amount.
    const Session text = session(std::string(kToDetails) + "\"Fee\" Enter F3 Y");
    EXPECT_NE(kor_route(text).find("F-1-7 F-1-8"), std::string::npos) << kor_route(text);
}

TEST_F(HandlersProgram, PageBPassesOverUnaskedPrices) {
    struct Case {
        const char* keys;   // after F1 B, on the group "SUBJECT PROPERTY"
        const char* route;  // the fields visited from B-1-1 on
    };
    const Case cases[] = {
        // Box 1, not listed: past both prices.
        {"1", "B-1-1 B-1-6"},
        // Box 2, listed: the listing price, then past the contract price.
        {"2 Enter", "B-1-1 B-1-4 B-1-6"},
        // Box 3, under contract: the contract price only.
        {"3 Enter", "B-1-1 B-1-5 B-1-6"},
        // A price already written is not passed over.
        {"2 Enter Up \"395000\" Home Up Up 1", "B-1-1 B-1-4 B-1-6 B-1-5 B-1-4 B-1-1 B-1-5"},
        // Moving back is never skipped: Up from "According to".
        {"1 Up", "B-1-1 B-1-6 B-1-5"},
        // Tab and Shift-Tab keep to the row: nothing skipped, the group stays.
        {"Tab Shift-Tab Enter", "B-1-1 B-1-6"},
    };
    for (const Case& c : cases) {
        const Session s = session(std::string("F1 B ") + c.keys + " F3 Y");
        const std::string route = kor_route(s);
        // From the group to the question that F3 asks on the last field.
        const std::string want = c.route;
        const std::string last = want.substr(want.rfind(' ') + 1);
        const size_t from = route.find("B-1-1"), to = route.find('?');
        ASSERT_NE(to, std::string::npos) << c.keys << ": " << route;
        EXPECT_EQ(route.substr(from, to + 1 - from), want + " " + last + "?") << c.keys;
    }
}

}  // namespace
