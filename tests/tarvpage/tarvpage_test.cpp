// The outside print program: each page composed from data files that the
// print program's own writer made of the demonstration report, compared with
// the text it must give; the invoice adding up as the form adds it; the
// letter template's rules; the addendum file; and bad input, which gives a
// one-line message, a non-zero exit code and no output file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "print/data_files.h"
#include "print/state.h"
#include "tests/screen/screen_fixture.h"
#include "tools/tarvpage/tarvpage.h"

namespace {

namespace lb = plat::lb;
namespace fs = std::filesystem;

// Holds the form file, the letter template and the demonstration report that the fixture copies
// onto its drive C:. The path is taken relative to the built programs, so the tests do not depend
// on the current directory.
std::string data_dir() { return test_support::bin("../data"); }

// Expected pages are written with LF line ends and a "\f" line between pages.
std::string dos_text(const std::string& lf) {
    // Works in two passes: each LF becomes CR LF, then the CR LF right after a form feed is taken
    // out again, because a form feed starts a page and does not stand on a line of its own.
    // "a\n\f\nb\n" becomes "a\r\n\fb\r\n".
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    // The search must come after the line ends are converted, since it looks for the form feed
    // followed by CR LF.
    size_t at;
    while ((at = out.find("\f\r\n")) != std::string::npos) out.erase(at + 1, 2);
    return out;
}

// Every page within 80 columns and 60 lines, every line ending in CR LF.
void expect_well_formed(const std::string& text, const std::string& what) {
    // Walks the text line by line. A form feed is accepted where a line would start and sets the
    // line count back to zero; anywhere else it falls inside a line and fails the check for
    // control characters.
    size_t lines = 0, at = 0;
    while (at < text.size()) {
        if (text[at] == '\f') {
            lines = 0;
            ++at;
            continue;
        }
        // Stops the helper at the first line without CR LF, as there is no line end to step past.
        // A fatal failure here leaves the helper but not the test that called it.
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << what << ": a line without CR LF";
        // The width is counted in bytes without the CR LF, so a line of exactly 80 passes.
        EXPECT_LE(end - at, 80u) << what << ": " << text.substr(at, end - at);
        // Besides stray CR or LF bytes this rejects an escape or a form feed within a line, which
        // a printer would act on instead of printing.
        EXPECT_EQ(text.substr(at, end - at).find_first_of("\r\n\f\x1b"), std::string::npos) << what;
        // The count is raised before it is compared: the 60th line of a page passes and the 61st
        // fails.
        EXPECT_LE(++lines, 60u) << what;
        at = end + 2;
    }
}

// Ties the two halves of the tests together: the print program's own code, linked in, writes the
// data files through the globals st and rpt and the field values, and then the separate tarvpage
// program reads them from the same scratch drive. A change in the writer's format therefore shows
// up here as a failing page.
class Tarvpage : public screen_test::ScreenTest {
protected:
    // The base fixture goes first, because the drive and the settings used here come from it.
    // DATPATH is pointed at C:\DATA\, the directory in which the tests afterwards look for the
    // written files.
    void SetUp() override {
        ScreenTest::SetUp();
        set_field(lb::path_drive(lb::DATPATH), "C:");
        set_field(lb::path_dir(lb::DATPATH), "\\DATA\\");
        for (const char* d : {"DATA", "OUT", "TEXT"}) fs::create_directories(host(d));
        fs::copy_file(data_dir() + "/KOR.FRM", host("KOR.FRM"));
        fs::copy_file(data_dir() + "/LETTER.TXT", host("TEXT/LETTER.TXT"));
        // st and rpt are globals shared by the tests in this process, so they are put back to
        // their default state before the field values are allocated; otherwise a report loaded by
        // one test would show in the next.
        st = PrintState{};
        rpt = ReportState{};
        alloc_field_values();
    }
    // Undoes SetUp in reverse: the field values are freed before the base fixture takes down what
    // lies under them.
    void TearDown() override {
        free_field_values();
        ScreenTest::TearDown();
    }
    // The demonstration report's print data file and the photo data file of
    // one photo page, written by the print program's writer.
    void demo_files(int photo_page = 1) {
        // Overwriting is allowed so that a second call within a test does not throw because the
        // copy is already there.
        fs::copy_file(data_dir() + "/DEMO.KOR", host("DATA/DEMO.KOR"), fs::copy_options::overwrite_existing);
        ASSERT_EQ(load_report("C:\\DATA\\DEMO.KOR"), load_ok);
        // Reads a 16-bit number stored low byte first: the bytes 34 12 (hex) give 0x1234.
        const auto word = [](size_t at) { return uint16_t(rpt.loaded_header[at] | rpt.loaded_header[at + 1] << 8); };
        // Both numbers are taken from the header that load_report left in rpt, so this has to
        // follow the load and come before the two writers run.
        rpt.client_number = word(rh::kClient);
        rpt.appraiser_number = word(rh::kAppraiser);
        // The base name decides the names of the files written: DEMO gives DEMO.KOS for the print
        // data and DEMO.KO! for the photo page.
        st.report_base = "DEMO";
        ASSERT_EQ(write_print_data(), 0);
        ASSERT_EQ(write_photo_data(photo_page), 0);
    }
    // Sets a form field by its id, as if it had been filled in. The value reaches a data file only
    // with the next write_print_data().
    static void put(const char* id, const char* v) {
        ASSERT_TRUE(set_field_value(*field_by_number(field_id_to_number(id)), v)) << id;
    }
    // tarvpage with drive C: as its current directory, its stderr kept.
    int tarvpage(const std::vector<std::string>& args) {
        // The program's path goes in front as argument zero; callers pass just the words that
        // follow it. The result is compared as the exit code, and err() then gives the messages of
        // the latest run.
        std::vector<std::string> a{test_support::bin("tarvpage")};
        a.insert(a.end(), args.begin(), args.end());
        return test_support::run(a, {}, "", root + "/stderr", root + "/c");
    }
    std::string err() const { return test_support::slurp(root + "/stderr"); }
    std::string out(const char* name) const { return test_support::slurp(host(std::string("OUT/") + name)); }
};

// The figures hang together: 450.00 + 75.00 + 25.00 = 550.00, 5.5% of that is 30.25, and 550.00 +
// 30.25 - 100.00 = 480.25. DemoInvoiceAddsUp checks the same sums, so a changed amount in the
// demonstration report has to be carried through both.
const char* const kInvoice = R"(                           Morrow Appraisal Services
                     Real Estate Appraisers and Consultants
        27 Depot Road, P.O. Box 412, Falmouth, ME 04105   (207) 555-0148

                                    INVOICE

  Bill to:                                    Invoice Date:  03/19/2024
  Ms. Laura Pelletier, Residential Lending    Invoice #:     24-0173
  Harbor Savings Bank                         Order Date:    03/08/2024
  400 Water Street, Suite 210
  Portland, ME 04101

  Client Reference or Case Number:  Loan 7730-2291
  Client Purchase Order Number:     PO 55180
  Order #:                          HSB-24-0173
  Borrower:                         Daniel R. and Maria L. Whitcomb
  Property:                         1418 Alder Brook Road, Falmouth, ME 04105,
                                    Cumberland County, Maine
  Report:                           Single-family appraisal with addendum

  Description                                                     Amount
  ----------------------------------------------------------------------
  Appraisal report, single-family dwelling                        450.00
  Addendum and photograph pages                                    75.00
  Mileage, 38 miles                                                25.00
                                                              ----------
                                        Invoice Total:            550.00
                                        Tax @ 5.5%:                30.25
                                        Less Amount Paid:         100.00
                                        Amount Due:               480.25

  Federal ID: 01-0456789
  Terms:      Net 30 days. Please show the invoice number with your payment.
  Thank you for the opportunity to serve you.
  Questions: Catherine Morrow, (207) 555-0148
)";

// Two runs must give this same page, one without a template argument and one that names
// LETTER.TXT, so a change of wording has to reach both. The property line stays whole here: 10
// columns of indent and 67 of text make 77.
const char* const kLetter = R"(                           Morrow Appraisal Services
                     Real Estate Appraisers and Consultants
        27 Depot Road, P.O. Box 412, Falmouth, ME 04105   (207) 555-0148




                                                      March 19, 2024

     Ms. Laura Pelletier, Residential Lending
     Harbor Savings Bank
     400 Water Street
     Suite 210
     Portland, ME 04101


     Re:  1418 Alder Brook Road, Falmouth, ME 04105, Cumberland County, Maine
          Single-family dwelling, Cape Cod style
          Borrower: Daniel R. and Maria L. Whitcomb
          Order #: HSB-24-0173


     Dear Ms. Pelletier:

     As you requested, I have inspected and appraised the property named
     above. The report of the appraisal, with its addenda and photographs,
     is enclosed.

     The property was appraised as it stands on the effective date of the
     appraisal. The value, the data it rests on and the reasoning that led
     to it are set out in the report, subject to the assumptions and
     limiting conditions stated there.

     Thank you for the opportunity to be of service. Please call me with
     any question about the report.

     Sincerely,



     Catherine J. Morrow
     Maine Certified Residential Appraiser CR-2841, expires 12/31/2025


     CJM/ab
     Enclosures
)";

// The property wraps because its 14 columns of label and 67 of text make 81, one more than fits;
// "Maine" goes on under the value. A field with no value, such as the HOA dues, keeps its label
// with no blanks after it.
const char* const kCustom = R"(                           Morrow Appraisal Services
                     Real Estate Appraisers and Consultants
        27 Depot Road, P.O. Box 412, Falmouth, ME 04105   (207) 555-0148

                               SUPPLEMENTAL DATA

  Borrower:   Daniel R. and Maria L. Whitcomb
  Property:   1418 Alder Brook Road, Falmouth, ME 04105, Cumberland County,
              Maine
  Order #:    HSB-24-0173

  Lot Size (sq ft):           43560
  Zoning Classification:      RA Rural Residential
  Flood Zone:                 X
  FEMA Map / Panel No.:       23005C0417F
  Census Tract:               0131.00
  Tax Parcel Number:          Map 12 Lot 44
  Annual Taxes:               4182.60
  Year Built:                 1952
  Gross Living Area (sq ft):  1684
  Rooms / Bedrooms / Baths:   7 / 3 / 1.1
  Basement Finished %:        40
  Garage / Carport:           2-car attached
  Heating / Cooling:          Hot water, oil; no AC
  Condition:                  Average (C3)
  Quality of Construction:    Average (Q4)
  HOA Dues per Month:
  Site Value:                 95000
  Date of Inspection:         03/14/2024
  Lender Loan Number:         7730-2291
  Comparables Photographed:   [X]
)";

const char* const kPhotos = R"(                           Morrow Appraisal Services
                     Real Estate Appraisers and Consultants
       27 Depot Road, P.O. Box 412, Falmouth, ME 04105     (207) 555-0148

                              SUBJECT PHOTOGRAPHS

  Borrower:   Daniel R. and Maria L. Whitcomb
  Property:   1418 Alder Brook Road, Falmouth, ME 04105, Cumberland County,
              Maine
  Client:     Harbor Savings Bank
  Order #:    HSB-24-0173

  +------------------------------------------------+
  |                                                |  FRONT VIEW
  |                                                |  1418 Alder Brook Road
  |                                                |  Cape Cod, 1.5 stories
  |                                                |  Vinyl siding, asphalt
  |                                                |  roof replaced 2019
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  +------------------------------------------------+

  +------------------------------------------------+
  |                                                |  REAR VIEW
  |                                                |  Facing south
  |                                                |  Deck 12 x 16 ft
  |                                                |  Two-car garage at left
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  +------------------------------------------------+

  +------------------------------------------------+
  |                                                |  STREET SCENE
  |                                                |  Alder Brook Road
  |                                                |  Rural road, paved
  |                                                |  Mixed wooded lots
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  |                                                |
  +------------------------------------------------+



       27 Depot Road, P.O. Box 412, Falmouth, ME 04105     (207) 555-0148
)";

TEST_F(Tarvpage, EachPageOfTheDemoReport) {
    demo_files();
    // The capitals in LETTER show that the page name ignores case. The last two rows differ only
    // in the layout code: for this photo page, leaving it out must give the same result as 103.
    const struct {
        std::vector<std::string> args;
        const char* expect;
    } cases[] = {
        {{"invoice", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\INVOICE.TXT"}, kInvoice},
        {{"LETTER", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\LETTER.TXT"}, kLetter},
        {{"letter", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\LETTER.TXT", "C:\\TEXT\\LETTER.TXT"}, kLetter},
        {{"custom", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\CUSTOM.TXT"}, kCustom},
        {{"photo", "C:\\DATA\\DEMO.KO!", "C:\\OUT\\PHOTO.TXT", "103"}, kPhotos},
        {{"photo", "C:\\DATA\\DEMO.KO!", "C:\\OUT\\PHOTO.TXT"}, kPhotos},
    };
    for (const auto& c : cases) {
        const std::string what = c.args[0] + " " + (c.args.size() > 3 ? c.args[3] : "");
        ASSERT_EQ(tarvpage(c.args), 0) << what << ": " << err();
        EXPECT_EQ(err(), "") << what;
        // Cuts off the seven characters of "C:\OUT\" to get the name below the host's OUT
        // directory. Several cases write to the same name, so the page is read before the next
        // case runs.
        const std::string got = test_support::slurp(host("OUT/" + c.args[2].substr(7)));
        // Compares the bytes, line ends included, so trailing blanks count as a difference.
        EXPECT_EQ(got, dos_text(c.expect)) << what;
        expect_well_formed(got, what);
    }
}

// The amounts on the printed invoice add up as the form adds them: the
// details to the total, the rate to the tax, and total + tax - paid to the
// amount due.
TEST_F(Tarvpage, DemoInvoiceAddsUp) {
    demo_files();
    ASSERT_EQ(tarvpage({"invoice", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\INVOICE.TXT"}), 0) << err();
    std::istringstream in(out("INVOICE.TXT"));
    std::string row;
    // Totals start at values the invoice cannot show, or that the checks below refuse, so a line
    // that is missing from the page fails the test instead of passing as zero.
    double details = 0, total = -1, tax = -1, paid = 0, due = -1, rate = -1;
    int detail_rows = 0;
    bool in_details = false;
    while (std::getline(in, row)) {
        // getline stops at the LF and leaves the CR, which would otherwise keep a blank row from
        // counting as empty.
        if (!row.empty() && row.back() == '\r') row.pop_back();
        const size_t last = row.find_last_of(' ');
        // Takes whatever follows the last blank as the amount: "Invoice Total:   550.00" gives
        // 550. A row that ends in a word gives 0, which does no harm because only the rows chosen
        // below use it.
        const double amount = last == std::string::npos ? 0 : std::atof(row.c_str() + last + 1);
        // The rules of dashes bound the detail rows. The one under the column heads switches the
        // flag on, and the short one above the total switches it off, so the total is not added to
        // its own details.
        if (row.find("-----") != std::string::npos) {
            in_details = row.find("Description") == std::string::npos && !in_details;
            continue;
        }
        if (row.find("Invoice Total:") != std::string::npos) total = amount;
        else if (row.find("Tax @") != std::string::npos) {
            tax = amount;
            // Starts just past the five characters of "Tax @"; atof skips the blank and stops at
            // the percent sign, so "Tax @ 5.5%:" gives 5.5.
            rate = std::atof(row.c_str() + row.find("Tax @") + 5);
        } else if (row.find("Less Amount Paid:") != std::string::npos) paid = amount;
        else if (row.find("Amount Due:") != std::string::npos) due = amount;
        else if (in_details && !row.empty()) {
            details += amount;
            ++detail_rows;
        }
    }
    // Guards the sum below: if the layout changed and the rows were no longer recognised, the
    // count would show it directly.
    EXPECT_EQ(detail_rows, 3);
    EXPECT_DOUBLE_EQ(details, 550.0);
    EXPECT_DOUBLE_EQ(total, details);
    EXPECT_DOUBLE_EQ(rate, 5.5);
    // The rate is in percent, so total times rate is the tax in cents: 550 x 5.5 = 3025, rounded
    // and divided by 100 to 30.25. The margin of half a cent allows for binary fractions, not for
    // a wrong cent.
    EXPECT_NEAR(tax, std::round(total * rate) / 100, 0.005);
    EXPECT_DOUBLE_EQ(paid, 100.0);
    EXPECT_NEAR(due, total + tax - paid, 0.005);
}

// The layout code of PHOTOFGn: how many frames, how tall, or none at all.
TEST_F(Tarvpage, PhotoLayouts) {
    // Uses photo page 2, whose title and captions, COMPARABLE SALES and COMPARABLE 1, are looked
    // for below with each layout code.
    demo_files(2);
    const struct {
        const char* code;
        int frames;
        // Codes given a height must be drawn at just that height; 0 stands for frames that share
        // the room there is. The row for 100 has no frames, yet its title and captions must still
        // be printed.
        size_t rows;   // of each frame, its edges included; 0: as many as fit
    } cases[] = {
        {"101", 1, 21}, {"102", 2, 21}, {"103", 3, 0},
        {"104", 1, 24}, {"105", 2, 0}, {"106", 3, 0}, {"100", 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(tarvpage({"photo", "C:\\DATA\\DEMO.KO!", "C:\\OUT\\PHOTO.TXT", c.code}), 0) << c.code << err();
        const std::string text = out("PHOTO.TXT");
        expect_well_formed(text, c.code);
        std::istringstream in(text);
        std::string row;
        int edges = 0;
        size_t inner = 0;
        while (std::getline(in, row)) {
            // rfind with position 0 tests only the start of the row, so caption text further along
            // is not mistaken for an edge. A row can start with one of the two patterns but not
            // both.
            if (row.rfind("  +---", 0) == 0) ++edges;
            else if (row.rfind("  |", 0) == 0) ++inner;
        }
        // Each frame has a top and a bottom edge, so three frames give six; for code 100 the count
        // must be zero.
        EXPECT_EQ(edges, 2 * c.frames) << c.code;
        if (c.rows) {
            // The height includes the two edges, which are counted apart: two frames of 21 rows
            // leave 2 x 19 = 38 inner rows.
            EXPECT_EQ(inner, size_t(c.frames) * (c.rows - 2)) << c.code;
        } else if (c.frames) {
            // Frames that would not fit at their size share the page, each
            // still tall enough for its twelve caption rows.
            EXPECT_EQ(inner % size_t(c.frames), 0u) << c.code;
            EXPECT_GE(inner / size_t(c.frames), 12u) << c.code;
        }
        EXPECT_NE(text.find("COMPARABLE SALES"), std::string::npos) << c.code;
        // The captions of the first photo, on the stationery as plain text.
        EXPECT_NE(text.find("COMPARABLE 1"), std::string::npos) << c.code;
        EXPECT_NE(text.find("62 Hurricane Road"), std::string::npos) << c.code;
    }
    // An unknown code is refused, not replaced by a default layout, and the message has to name
    // it.
    EXPECT_NE(tarvpage({"photo", "C:\\DATA\\DEMO.KO!", "C:\\OUT\\PHOTO.TXT", "107"}), 0);
    EXPECT_NE(err().find("107"), std::string::npos);
}

// Outside bytes never reach the printer as control codes, and long values
// wrap within the page.
TEST_F(Tarvpage, ValuesAreKeptOnThePage) {
    // The escape and the form feed are each expected to come out as one blank. The form feed is
    // followed by a blank of its own, hence the two blanks before "Name" in the text looked for
    // below.
    put("G-1-12", "Firm\x1b(s3B\x0c Name");
    // A run of 71 characters with no blank gives the wrapping no word break to use. No line below
    // looks for it by content; the width check is what covers it.
    put("A-1-5", std::string(71, 'W').c_str());
    put("F-1-7", "Inspection");
    put("F-1-8", "    100.00");
    // A base name of its own, so the data goes to ODD.KOS. The demonstration report is not loaded
    // in this test, and the values come from the fields set above.
    st.report_base = "ODD";
    ASSERT_EQ(write_print_data(), 0);
    ASSERT_EQ(tarvpage({"invoice", "C:\\DATA\\ODD.KOS", "C:\\OUT\\INVOICE.TXT"}), 0) << err();
    const std::string text = out("INVOICE.TXT");
    expect_well_formed(text, "invoice");
    EXPECT_NE(text.find("Firm (s3B  Name"), std::string::npos);
    EXPECT_NE(text.find("Inspection"), std::string::npos);
}

// One template and what must come of it. When expect is nullptr, letter_pages must fail and its
// error must contain message; otherwise message is not looked at.
struct TemplateCase {
    const char* what;
    const char* templ;
    const char* expect;   // LF line ends; nullptr: broken
    const char* message = "";
};

TEST(TarvpageLetter, TemplateRules) {
    std::vector<std::string> lines(195);
    lines[79] = "March 1, 2024";      // DATE
    lines[81] = "  Harbor Bank  ";    // CLIENT, blanks around it dropped
    lines[83] = "";                   // CLIENT_ADDR2
    lines[0] = "Firm";
    // Some results need counting. A line made up only of fields that are all empty is dropped,
    // while "To: " keeps its text and loses the blank. "Firm" is centred in 80 columns by (80 - 4)
    // / 2 = 38 blanks. The long line reaches column 76 with "llll"; " mmmm" would make it 81, so
    // it goes on below, under the same three blanks. Line numbers in messages count from one.
    const TemplateCase cases[] = {
        {"fields, notes and an empty line of fields", "; a note\n{DATE}\n{CLIENT}\n{CLIENT_ADDR2}\nTo: {CLIENT_ADDR2}\n",
         "March 1, 2024\nHarbor Bank\nTo:\n"},
        {"names ignore case and blanks; LINE n", "{ client } {line 1}\n", "Harbor Bank Firm\n"},
        {"braces", "{{DATE}} {DATE}\n", "{DATE}} March 1, 2024\n"},
        {"centred", "{CENTER}{FIRM_NAME}\n", "                                      Firm\n"},
        {"a new page", "one\n{PAGE}\ntwo\n", "one\n\ftwo\n"},
        {"CR LF and tabs", "\tx\r\n", "        x\n"},
        {"a line grown too long goes on under its indent",
         "   {DATE} aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn\n",
         "   March 1, 2024 aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll\n   mmmm nnnn\n"},
        {"an unknown name", "ok\n{DATE}\n{CLIENT_FAX}\n", nullptr, "T.TXT line 3: unknown field {CLIENT_FAX}"},
        {"a brace not closed", "{DATE\n", nullptr, "T.TXT line 1: '{' without its '}'"},
        {"LINE out of range", "{LINE 196}\n", nullptr, "unknown field {LINE 196}"},
        {"only notes", "; nothing\n", nullptr, "T.TXT: the template holds no letter text"},
    };
    for (const TemplateCase& c : cases) {
        std::string out, error;
        // Calls the composing function directly, without the program or any files; "T.TXT" is just
        // the name to be used in messages.
        const bool ok = tarvpage::letter_pages(lines, c.templ, "T.TXT", out, error);
        if (c.expect) {
            ASSERT_TRUE(ok) << c.what << ": " << error;
            EXPECT_EQ(out, dos_text(c.expect)) << c.what;
        } else {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        }
    }
    // A long letter goes on to a second page after 60 lines.
    std::string templ;
    for (int i = 0; i < 70; ++i) templ += "line " + std::to_string(i) + "\n";
    std::string out, error;
    ASSERT_TRUE(tarvpage::letter_pages(lines, templ, "T.TXT", out, error));
    EXPECT_EQ(out.find('\f'), out.find("line 60") - 1);
}

// One record of an addendum file.
std::string record(const std::string& text, int16_t next, uint8_t flags) {
    std::string r(1, char(text.size() + 7));
    r += "\xff\xff";
    r += char(next & 0xFF);
    r += char((next >> 8) & 0xFF);
    r += text;
    r += '\0';
    r += char(flags);
    r += '\0';
    return r;
}
// A section still needs one record to close it, so an unused section is a record without text
// whose next is -1.
const std::string kEmptySection = record("", -1, 0);

TEST_F(Tarvpage, Addenda) {
    // Section 1 only the DEFAULTS title (nothing of the user's), section 2
    // a title, a ruler and text, section 7 text without a title.
    std::string koa(1, '\2');
    // The sections have no numbers in the file; their order alone tells them apart, and seven must
    // be present. This title, flagged 0x09, is not to be printed, while the one flagged 0x0B in
    // section 2 is.
    koa += record("BEGINNING", -1, 0x08 | 0x01);
    koa += record("PRESENT IMPROVEMENTS:", 1, 0x08 | 0x02 | 0x01);
    // The ruler belongs to the section but must leave no line in the output.
    koa += record("L   T   T", 2, 0x10);
    koa += record("The porch was added in 1990.", 3, 0x01);
    // Closes section 2 with an empty record, which must not print as a blank line: the case for
    // section 2 alone ends right after its text.
    koa += record("", -1, 0);
    // Sections 3 to 6 are empty and must leave neither a title nor a gap between sections 2 and 7.
    for (int s = 3; s <= 6; ++s) koa += kEmptySection;
    koa += record("Closing remarks.", -1, 0x01);
    std::ofstream(host("DATA/DEMO.KOA"), std::ios::binary) << koa;

    // Each digit picks a section, and an empty string here stands for no argument, which prints
    // them all. Section 7 has no title of its own and gets ENDING ADDENDA. One blank line parts
    // two printed sections, and section 1, with nothing to print, gives an empty file and still
    // exit code 0.
    const struct {
        const char* sections;
        const char* expect;
    } cases[] = {
        {"", " PRESENT IMPROVEMENTS:\n The porch was added in 1990.\n\n ENDING ADDENDA\n\n Closing remarks.\n"},
        {"2", " PRESENT IMPROVEMENTS:\n The porch was added in 1990.\n"},
        {"17", " ENDING ADDENDA\n\n Closing remarks.\n"},
        {"1", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"addenda", "C:\\DATA\\DEMO.KOA", "C:\\OUT\\ADD.TXT"};
        if (*c.sections) args.push_back(c.sections);
        ASSERT_EQ(tarvpage(args), 0) << c.sections << ": " << err();
        EXPECT_EQ(out("ADD.TXT"), dos_text(c.expect)) << c.sections;
    }
    // Many lines run on to further pages.
    std::string lines(1, '\2');
    // Puts 130 lines into the first section. Every record but the last has 1 as its next value,
    // and the last one closes the section with -1.
    for (int i = 0; i < 130; ++i) lines += record("text " + std::to_string(i), i == 129 ? -1 : 1, 1);
    // Six empty sections bring the file to the seven it must have.
    for (int s = 1; s < 7; ++s) lines += kEmptySection;
    std::ofstream(host("DATA/LONG.KOA"), std::ios::binary) << lines;
    ASSERT_EQ(tarvpage({"addenda", "C:\\DATA\\LONG.KOA", "C:\\OUT\\ADD.TXT"}), 0) << err();
    const std::string text = out("ADD.TXT");
    expect_well_formed(text, "long addenda");
    // At 60 lines a page, 130 lines make pages of 60, 60 and 10, so there are two form feeds
    // between them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);

    // A report without addenda has no addendum file: nothing to print.
    std::ofstream(host("OUT/ADD.TXT")) << "the last report's addenda";
    // Unlike a missing print data file, this counts as success. The old output must still be
    // replaced, by an empty file and not by none, so that the last report's addenda are not
    // printed again.
    ASSERT_EQ(tarvpage({"addenda", "C:\\DATA\\NONE.KOA", "C:\\OUT\\ADD.TXT"}), 0) << err();
    EXPECT_EQ(out("ADD.TXT"), "");
    EXPECT_TRUE(fs::exists(host("OUT/ADD.TXT")));
}

// Bad input: a one-line message on stderr, exit code 1 (2 for a wrong
// command line), and the output of an earlier run gone.
TEST_F(Tarvpage, BadInput) {
    demo_files();
    const std::string kos = test_support::slurp(host("DATA/DEMO.KOS"));
    size_t cut = 0;
    // Moves cut to just past the 120th CR LF. It relies on the file having that many lines: a
    // failed find would wrap round to the start of the text.
    for (int n = 0; n < 120; ++n) cut = kos.find("\r\n", cut) + 2;
    std::ofstream(host("DATA/CUT.KOS"), std::ios::binary) << kos.substr(0, cut);
    // Takes off only the final CR LF, so the text of the last line is complete and the missing
    // line end is the one thing wrong.
    std::ofstream(host("DATA/NOEND.KOS"), std::ios::binary) << kos.substr(0, kos.size() - 2);
    // Opening a FIFO for reading normally waits for a writer, and there is none here. A program
    // that did not look at the kind of file first could hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(host("DATA/FIFO.KOS").c_str(), 0600), 0);
    fs::create_directories(host("DATA/DIR.KOS"));
    std::string koa(1, '\2');
    koa += record("Some text", -1, 1);
    // One whole section is followed by the first five bytes of the same record: its length byte
    // promises 16 more and only 4 are there. The error must therefore name section 2.
    std::ofstream(host("DATA/CUT.KOA"), std::ios::binary) << koa + koa.substr(1, 5);
    std::ofstream(host("TEXT/BAD.TXT")) << "{DATE}\n{NOSUCH}\n";

    // A data file of the wrong kind is told by its line count, 135 for photos against 195 for
    // print data. The rows with code 2 are wrong command lines: an argument too few or too many,
    // or an unknown page name.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"invoice", "C:\\DATA\\GONE.KOS", "C:\\OUT\\P.TXT"}, 1, "C:\\DATA\\GONE.KOS: not found"},
        {{"invoice", "C:\\DATA\\CUT.KOS", "C:\\OUT\\P.TXT"}, 1, "C:\\DATA\\CUT.KOS: 120 lines, a print data file has 195"},
        {{"custom", "C:\\DATA\\NOEND.KOS", "C:\\OUT\\P.TXT"}, 1, "the last line has no line end"},
        {{"invoice", "C:\\DATA\\FIFO.KOS", "C:\\OUT\\P.TXT"}, 1, "not a regular file"},
        {{"invoice", "C:\\DATA\\DIR.KOS", "C:\\OUT\\P.TXT"}, 1, "a directory"},
        {{"invoice", "C:\\DATA\\DEMO.KO!", "C:\\OUT\\P.TXT"}, 1, "135 lines, a print data file has 195"},
        {{"photo", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\P.TXT"}, 1, "195 lines, a photo data file has 135"},
        {{"letter", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\P.TXT", "C:\\TEXT\\NONE.TXT"}, 1,
         "the letter template C:\\TEXT\\NONE.TXT: not found"},
        {{"letter", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\P.TXT", "C:\\TEXT\\BAD.TXT"}, 1,
         "C:\\TEXT\\BAD.TXT line 2: unknown field {NOSUCH}"},
        {{"addenda", "C:\\DATA\\CUT.KOA", "C:\\OUT\\P.TXT"}, 1, "cut short in section 2"},
        {{"addenda", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\P.TXT", "8"}, 1, "not digits 1 to 7"},
        {{"invoice", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\"}, 1, "cannot write"},
        {{"invoice", "C:\\DATA\\DEMO.KOS", "C:\\DATA\\DEMO.KOS"}, 1, "the output would replace the input"},
        {{"invoice", "C:\\DATA\\DEMO.KOS"}, 2, "usage:"},
        {{"print", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\P.TXT"}, 2, "usage:"},
        {{"invoice", "C:\\DATA\\DEMO.KOS", "C:\\OUT\\P.TXT", "extra"}, 2, "usage:"},
    };
    for (const auto& c : cases) {
        const std::string what = c.args[0] + " " + c.args[1];
        // Puts an old page in place before each run, so that its absence afterwards shows the
        // program removed it and not that it was never there.
        std::ofstream(host("OUT/P.TXT")) << "the last report's page";
        EXPECT_EQ(tarvpage(c.args), c.code) << what;
        const std::string e = err();
        EXPECT_EQ(e.rfind("tarvpage: ", 0), 0u) << what << ": " << e;
        EXPECT_NE(e.find(c.message), std::string::npos) << what << ": " << e;
        // Exactly one line end means the message takes one line, the usage text included.
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << what << ": " << e;
        // Wrong command lines are left out, as are the cases that name another output. The code is
        // tested first because one of the usage cases has no third argument to read.
        if (c.code == 1 && c.args[2] == "C:\\OUT\\P.TXT") {
            EXPECT_FALSE(fs::exists(host("OUT/P.TXT"))) << what;
        }
    }
    // The input named as the output is never removed.
    EXPECT_EQ(test_support::slurp(host("DATA/DEMO.KOS")), kos);
}

// Host paths, which need not be 8.3 names.
TEST_F(Tarvpage, HostPaths) {
    demo_files();
    // The name has blanks and is far longer than eight characters, and the path has no drive
    // letter.
    const std::string page = root + "/the invoice page.txt";
    ASSERT_EQ(tarvpage({"invoice", host("DATA/DEMO.KOS"), page}), 0) << err();
    EXPECT_EQ(test_support::slurp(page), dos_text(kInvoice));
    // The page written by the first run is still there, so this run also shows that a failure
    // removes old output under a host path, as it does under a DOS one. The message must give the
    // path as it was typed.
    ASSERT_EQ(tarvpage({"invoice", root + "/missing.kos", page}), 1);
    EXPECT_NE(err().find(root + "/missing.kos"), std::string::npos) << err();
    EXPECT_FALSE(fs::exists(page));
}

}  // namespace
