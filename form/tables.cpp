// The thirteen pages of the form. The order of pages and of the fields in a
// page is the order of the values in a report file: change nothing here
// without a conversion row in report.cpp.
#include "form/form.h"

namespace {

// Holds each page as tables of plain records: fixed texts, fields with their labels, lines and
// wrap regions. The macros fill the records, page() ties four tables into one form_page, and
// form_pages sets the pages in order. Texts and fields are lists closed by an entry with kEnd, in
// the colour of a text and in the type of a field, while lines and wraps go with a count. Texts
// and lines are const; fields and wraps can be written to, and load_form_file sets up the fields
// of the custom page.
constexpr uint8_t kEnd = kListEnd;

// The form title, blank-padded so that it sits in the middle of row 0.
constexpr const char* kTitle = "          KORVALE           ";

// The colour comes before the string in the call but after it in form_text.
#define T(r, c, colour, s) form_text{r, c, s, colour}
#define TEND form_text{0, 0, nullptr, kEnd}
// label row, label col, label, type, row, col, len, fmt, region
#define F(lr, lc, label, type, r, c, len, fmt, region) \
    form_field{lr, lc, label, type, r, c, len, fmt, region, nullptr}
// page() passes no count of fields, so a walk along the list has only this type to stop it. Keep
// it last in each field table.
#define FEND form_field{0, 0, nullptr, kEnd, 0, 0, 0, 0, 0, nullptr}
// Opens each wraps table and so takes index 0. The first real region has index 1, and that is the
// number its TEXT field gives as region.
#define WORK wrap_region{0, 0, 0, 0, 0, 0, 0, 0, 0}

// ---- A-1 Subject --------------------------------------------------------
const form_text a1_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 32, 0, "*** SUBJECT ***"),
    TEND,
};
// A label and its value have separate places: the address label is on row 13, while its 71
// characters start on row 14 and fill columns 4 to 74.
form_field a1_fields[] = {
    F(5, 2, "Client:", TEXT, 5, 10, 52, 0x06, 0),
    F(7, 2, "Order #:", TEXT, 7, 11, 15, 0x06, 0),
    F(9, 2, "Borrower's Name:", TEXT, 9, 19, 35, 0x06, 0),
    F(11, 2, "State:", TEXT, 11, 9, 30, 0x06, 0),
    F(13, 2, "Property Address:", TEXT, 14, 4, 71, 0x06, 0),
    F(16, 2, "Effective Date of Appraisal:", TEXT, 16, 31, 22, 0x06, 0),
    F(18, 2, "Date Appraisal Prepared:", TEXT, 18, 27, 23, 0x06, 0),
    FEND,
};
const form_line a1_lines[] = {{3, 0, 20, 79}};
wrap_region a1_wraps[] = {WORK};

// ---- B-1 Subject Sales History ------------------------------------------
const form_text b1_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 25, 0, "*** SUBJECT SALES HISTORY ***"),
    T(3, 7, 4, "Is not currently listed for sale."),
    T(7, 2, 1, "PRIOR SALES HISTORY OF SUBJECT PROPERTY"),
    T(8, 61, 4, "the subject"),
    T(9, 2, 4, "property"),
    T(9, 31, 4, "been transferred in the last twelve months."),
    T(9, 22, 4, "has not"),
    T(20, 2, 4, "MARKETING PERIOD FOR THE SUBJECT: The marketing time for the subject at a"),
    T(21, 2, 4, "price at or near the appraised value under current market conditions"),
    T(22, 2, 4, "is estimated to be"),
    TEND,
};
// The last number of a CHECK or MENU is the count of OPTION records right after it: 2 for SUBJECT
// PROPERTY, 1 for "has,". Change it whenever an OPTION is added or removed. An OPTION has no
// label; its words are in the texts or in a nearby field's label, as "has not" in column 22 for
// the mark in column 20. The sales go down one column before the next: two dates and two prices at
// column 7, then the same at 34 and at 60.
form_field b1_fields[] = {
    F(2, 2, "SUBJECT PROPERTY", CHECK, 3, 5, 1, 0x06, 2),
    F(0, 0, nullptr, OPTION, 4, 5, 1, 0x06, 0),
    F(0, 0, nullptr, OPTION, 5, 5, 1, 0x06, 0),
    F(4, 7, "Is currently listed for sale at $", TEXT, 4, 41, 22, 0x06, 0),
    F(5, 7, "Is currently under contract at $", TEXT, 5, 40, 21, 0x06, 0),
    F(8, 5, "According to", TEXT, 8, 18, 42, 0x06, 0),
    F(9, 14, "has,", CHECK, 9, 12, 1, 0x06, 1),
    F(0, 0, nullptr, OPTION, 9, 20, 1, 0x06, 0),
    F(11, 9, "DATE SOLD", TEXT, 12, 7, 13, 0x06, 0),
    F(11, 9, "DATE SOLD", TEXT, 13, 7, 13, 0x06, 0),
    F(15, 8, "SALES PRICE", NUMBER, 16, 7, 13, 0x06, 0),
    F(15, 8, "SALES PRICE", NUMBER, 17, 7, 13, 0x06, 0),
    F(11, 36, "DATE SOLD", TEXT, 12, 34, 13, 0x06, 0),
    F(11, 36, "DATE SOLD", TEXT, 13, 34, 13, 0x06, 0),
    F(15, 35, "SALES PRICE", NUMBER, 16, 34, 13, 0x06, 0),
    F(15, 35, "SALES PRICE", NUMBER, 17, 34, 13, 0x06, 0),
    F(11, 62, "DATE SOLD", TEXT, 12, 60, 13, 0x06, 0),
    F(11, 62, "DATE SOLD", TEXT, 13, 60, 13, 0x06, 0),
    F(15, 61, "SALES PRICE", NUMBER, 16, 60, 13, 0x06, 0),
    F(15, 61, "SALES PRICE", NUMBER, 17, 60, 13, 0x06, 0),
    F(22, 26, "months.", NUMBER, 22, 21, 4, 0x06, 0),
    FEND,
};
// The three dividers are kept with the frame; the page display draws none.
const form_line b1_lines[] = {{1, 0, 23, 79}, {7, 0, 1, 79}, {14, 26, 0, 10}, {14, 53, 0, 10}};
// The empty region is enough, as the 2 and the 1 in the CHECK records are not indexes into this
// table.
wrap_region b1_wraps[] = {WORK};

// ---- C-1 Site -----------------------------------------------------------
const form_text c1_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 34, 0, "*** SITE ***"),
    T(5, 2, 4, "If the PRESENT IMPROVEMENTS do not conform to zoning regulations,"),
    T(18, 2, 1, "Is there any"),
    TEND,
};
// "Is there any", a text on row 18, begins the question that the three labels on row 19 finish, so
// these move together.
form_field c1_fields[] = {
    F(6, 2, "please explain:", TEXT, 6, 19, 189, 0x06, 1),
    F(12, 2, "If WELL and/or SEPTIC are noted, are they common to the area?", TEXT, 13, 19, 40,
      0x06, 0),
    F(15, 2, "If uncommon or contaminated, comment:", TEXT, 16, 19, 56, 0x06, 0),
    F(19, 3, "EVIDENCE OF DAMPNESS", TEXT, 19, 24, 13, 0x06, 0),
    F(19, 38, "TERMITES", TEXT, 19, 47, 9, 0x06, 0),
    F(19, 57, "SETTLEMENT", TEXT, 19, 68, 10, 0x06, 0),
    FEND,
};
const form_line c1_lines[] = {{3, 0, 21, 79}};
// Region 1 repeats what its field says: length 189, row 6, column 19. The second part starts one
// row lower in the same column. The sizes add up to the length in two ways, 25 + 2 * 82 and 25 + 4
// * 41, so a new length needs new sizes here too.
wrap_region c1_wraps[] = {WORK, {189, 6, 19, 25, 25, 7, 19, 82, 41}};

// ---- D-1, D-2, D-3 Market Data Analysis -----------------------------------
const form_text d1_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 26, 0, "*** MARKET DATA ANALYSIS ***"),
    T(7, 2, 4, "If you used any comparable sales that required TOTAL GROSS ADJUSTMENTS over"),
    T(8, 2, 4, "25% or INDIVIDUAL ADJUSTMENTS exceeding 10%; explain WHY they were the best"),
    T(9, 2, 4, "comparable sales to utilize and WHY there are not better comparable sales in"),
    TEND,
};
// The label ends the sentence that the texts carry through rows 7 to 9.
form_field d1_fields[] = {
    F(10, 2, "the area.", TEXT, 10, 19, 328, 0x06, 1),
    FEND,
};
const form_line d1_lines[] = {{5, 0, 19, 79}};
// Both parts have equal sizes, and the length is a whole multiple of each: 4 * 82 and 8 * 41 both
// give 328.
wrap_region d1_wraps[] = {WORK, {328, 10, 19, 82, 41, 11, 19, 82, 41}};

const form_text d2_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 26, 0, "*** MARKET DATA ANALYSIS ***"),
    T(7, 2, 4, "If you used any comparable sales that were OVER SIX MONTHS OLD or NOT NEAR"),
    T(8, 2, 4,
      "THE SUBJECT,explain here WHY these were the \"best comparables available\" and"),
    TEND,
};
// The label has 75 characters from column 2 on, which leaves no room beside it, so the value
// starts on the next row.
form_field d2_fields[] = {
    F(9, 2, "WHY there are not more recent sales or nearer sales available in this area.", TEXT,
      10, 19, 328, 0x06, 1),
    FEND,
};
const form_line d2_lines[] = {{5, 0, 19, 79}};
// Equal to d1_wraps in its values, but a table of its own: wraps are not const, and a write to a
// shared one would reach both pages.
wrap_region d2_wraps[] = {WORK, {328, 10, 19, 82, 41, 11, 19, 82, 41}};

const form_text d3_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 26, 0, "*** MARKET DATA ANALYSIS ***"),
    T(10, 2, 4, "Were all three approaches to value used to reconcile the"),
    TEND,
};
form_field d3_fields[] = {
    F(7, 2, "Is the LAND to VALUE ratio noted in your cost approach for the area?", TEXT, 8, 19,
      32, 0x06, 0),
    F(11, 4, "market value?", TEXT, 11, 19, 36, 0x06, 0),
    F(13, 2, "If not, explain:", TEXT, 13, 19, 154, 0x06, 1),
    FEND,
};
const form_line d3_lines[] = {{5, 0, 18, 79}};
// The first part is the shorter one: 72 + 82 = 154, and likewise 31 + 3 * 41 = 154.
wrap_region d3_wraps[] = {WORK, {154, 13, 19, 72, 31, 14, 19, 82, 41}};

// ---- E-1 Certification ----------------------------------------------------
const form_text e1_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 26, 0, "*** MARKET DATA ANALYSIS ***"),
    TEND,
};
form_field e1_fields[] = {
    F(10, 2, "APPRAISER'S NAME:", TEXT, 10, 21, 39, 0x06, 0),
    F(11, 2, "Certification:", TEXT, 11, 21, 80, 0x06, 1),
    F(13, 2, "DATE:", TEXT, 13, 21, 19, 0x06, 0),
    FEND,
};
const form_line e1_lines[] = {{8, 0, 15, 79}};
// The 80 characters are two times 40, and the parts start on rows 11 and 12; the next field
// follows on row 13.
wrap_region e1_wraps[] = {WORK, {80, 11, 21, 80, 40, 12, 21, 80, 40}};

// ---- F-1 Invoice ------------------------------------------------------------
const form_text f1_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 32, 0, "*** Invoice ***"),
    T(15, 50, 1, "%"),
    T(17, 39, 1, "Amount Due:"),
    TEND,
};
// One invoice row is two records, the text and then its amount, so the two kinds alternate in the
// page's order. The labels stay on row 8 whatever r is, so all five rows share one pair of
// headings. The text takes columns 11 to 55 and the amount 59 to 68.
#define DETAIL(r)                                                         \
    F(8, 11, "Detail item description", TEXT, r, 11, 45, 0x06, 0),       \
        F(8, 59, "Amount", NUMBER, r, 59, 10, 0x26, 0)
// A record with no label and no position of its own. Nine of them stand before the end mark and
// count in the order of fields like the others, so their number must stay.
#define SPARE F(0, 0, nullptr, UNDEFINED, 0, 0, 80, 0x08, 0)
// Two records share the label "Tax @": first the rate as TEXT, which ends just before the "%" in
// column 50, then the amount as NUMBER in column 59. The COMPUTED record has no label, since its
// words "Amount Due:" are a text on row 17. Mind fmt when copying a row: the tax amount and the
// amount due have 0x28, the other amounts 0x26.
form_field f1_fields[] = {
    F(2, 11, "Invoice Date:", TEXT, 2, 25, 18, 0x06, 0),
    F(2, 46, "Invoice #:", TEXT, 2, 57, 12, 0x06, 0),
    F(3, 11, "Order Date:", TEXT, 3, 25, 18, 0x06, 0),
    F(4, 11, "Client Reference or Case Number:", TEXT, 4, 44, 25, 0x06, 0),
    F(5, 11, "Client Purchase Order Number:", TEXT, 5, 44, 25, 0x06, 0),
    F(6, 11, "Report Desc.:", TEXT, 6, 25, 44, 0x06, 0),
    DETAIL(9),
    DETAIL(10),
    DETAIL(11),
    DETAIL(12),
    DETAIL(13),
    F(14, 39, "Invoice Total:", NUMBER, 14, 59, 10, 0x26, 0),
    F(15, 39, "Tax @", TEXT, 15, 45, 5, 0x36, 0),
    F(15, 39, "Tax @", NUMBER, 15, 59, 10, 0x28, 0),
    F(16, 39, "Less Amount Paid:", NUMBER, 16, 59, 10, 0x26, 0),
    F(0, 0, nullptr, COMPUTED, 17, 59, 10, 0x28, 0),
    F(18, 2, "Federal ID:", TEXT, 18, 14, 20, 0x06, 0),
    F(19, 2, "Terms:", TEXT, 19, 14, 64, 0x06, 0),
    F(20, 2, "Remark 1:", TEXT, 20, 14, 64, 0x06, 0),
    F(21, 2, "Remark 2:", TEXT, 21, 14, 64, 0x06, 0),
    F(22, 2, "Borrower:", TEXT, 22, 14, 64, 0x06, 0),
    SPARE, SPARE, SPARE, SPARE, SPARE, SPARE, SPARE, SPARE, SPARE,
    FEND,
};
#undef DETAIL
#undef SPARE
const form_line f1_lines[] = {{1, 0, 23, 79}};
wrap_region f1_wraps[] = {WORK};

// ---- G-1 Letter of Transmittal ----------------------------------------------
const form_text g1_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 25, 0, "*** LETTER OF TRANSMITTAL ***"),
    T(3, 2, 0, "LETTER OF TRANSMITTAL"),
    T(16, 2, 0, "STATIONERY HEADING & FOOTING TEXT"),
    TEND,
};
// The values all end in column 76 wherever they start: 15 + 62, 31 + 46 and 59 + 18 each make 77.
// Keep that sum when a start column moves.
form_field g1_fields[] = {
    F(3, 53, "Date:", TEXT, 3, 59, 18, 0x06, 0),
    F(4, 2, "Attention:", TEXT, 4, 15, 62, 0x06, 0),
    F(5, 2, "Client Name:", TEXT, 5, 15, 62, 0x06, 0),
    F(6, 2, "Client Addr:", TEXT, 6, 15, 62, 0x06, 0),
    F(7, 2, "Client Add2:", TEXT, 7, 15, 62, 0x06, 0),
    F(8, 2, "Client CSZ:", TEXT, 8, 15, 62, 0x06, 0),
    F(9, 2, "Salutation:", TEXT, 9, 15, 62, 0x06, 0),
    F(10, 2, "Closing:", TEXT, 10, 15, 62, 0x06, 0),
    F(11, 2, "Signature:", TEXT, 11, 15, 62, 0x06, 0),
    F(12, 2, "Initials:", TEXT, 12, 15, 62, 0x06, 0),
    F(14, 2, "Property Description (type):", TEXT, 14, 31, 46, 0x06, 0),
    F(17, 2, "Firm Name:", TEXT, 17, 15, 62, 0x06, 0),
    F(18, 2, "Firm Type:", TEXT, 18, 15, 62, 0x06, 0),
    F(19, 2, "Firm Addr:", TEXT, 19, 15, 62, 0x06, 0),
    F(20, 2, "Firm Add2:", TEXT, 20, 15, 62, 0x06, 0),
    F(21, 2, "Firm CSZ:", TEXT, 21, 15, 62, 0x06, 0),
    F(22, 2, "Firm Phone:", TEXT, 22, 15, 62, 0x06, 0),
    FEND,
};
// Rows 13 and 15, where the second and third entries lie, hold no text and no field.
const form_line g1_lines[] = {{2, 0, 23, 79}, {13, 0, 1, 79}, {15, 0, 1, 79}};
wrap_region g1_wraps[] = {WORK};

// ---- H-1, H-2, H-3 Extra Photo Pages ----------------------------------------
const form_text h_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 30, 0, "*** PAGE LAYOUT ***"),
    T(4, 24, 1, "1 Photo"),
    T(5, 24, 1, "2 Photos"),
    T(4, 50, 1, "3.5 x 5.0 inch photos"),
    T(6, 24, 1, "3 Photos"),
    T(5, 50, 1, "4.0 x 6.0 inch photos"),
    T(7, 24, 1, "Stationery"),
    TEND,
};
// Twelve records of 24 characters for one photo, from column c on. The rows are 10, 11 and 13 to
// 22; row 12 is left out. Each record names the same label position on row 9.
#define PHOTO(lc, label, c)                                                                \
    F(9, lc, label, TEXT, 10, c, 24, 0x06, 0), F(9, lc, label, TEXT, 11, c, 24, 0x06, 0),  \
        F(9, lc, label, TEXT, 13, c, 24, 0x06, 0), F(9, lc, label, TEXT, 14, c, 24, 0x06, 0), \
        F(9, lc, label, TEXT, 15, c, 24, 0x06, 0), F(9, lc, label, TEXT, 16, c, 24, 0x06, 0), \
        F(9, lc, label, TEXT, 17, c, 24, 0x06, 0), F(9, lc, label, TEXT, 18, c, 24, 0x06, 0), \
        F(9, lc, label, TEXT, 19, c, 24, 0x06, 0), F(9, lc, label, TEXT, 20, c, 24, 0x06, 0), \
        F(9, lc, label, TEXT, 21, c, 24, 0x06, 0), F(9, lc, label, TEXT, 22, c, 24, 0x06, 0)
// Seven records and three times twelve make 43 before the end mark. A MENU is itself the first
// choice, so Page Layout has four with its 3 OPTION records and Photo Size has two. Their words
// are in h_texts on the same rows, three columns to the right of the mark: 21 goes with 24, 47
// with 50. The braces belong to the macro, which stands as a whole initializer.
#define H_FIELDS                                             \
    {                                                        \
        F(2, 8, "Page Title:", TEXT, 2, 20, 50, 0x06, 0),    \
        F(4, 8, "Page Layout:", MENU, 4, 21, 1, 0x06, 3),    \
        F(0, 0, nullptr, OPTION, 5, 21, 1, 0x06, 0),         \
        F(0, 0, nullptr, OPTION, 6, 21, 1, 0x06, 0),         \
        F(0, 0, nullptr, OPTION, 7, 21, 1, 0x06, 0),         \
        F(4, 35, "Photo Size:", MENU, 4, 47, 1, 0x06, 1),    \
        F(0, 0, nullptr, OPTION, 5, 47, 1, 0x06, 0),         \
        PHOTO(10, "Photo 1", 1),                             \
        PHOTO(36, "Photo 2", 28),                            \
        PHOTO(63, "Photo 3", 55),                            \
        FEND,                                                \
    }
// Each page has its own records: the values differ.
form_field h1_fields[] = H_FIELDS;
form_field h2_fields[] = H_FIELDS;
form_field h3_fields[] = H_FIELDS;
#undef H_FIELDS
#undef PHOTO
// Columns 26 and 53 fall in the gaps between the photos, which take columns 1 to 24, 28 to 51 and
// 55 to 78. All three H pages use this table and h_texts, so a change shows on each.
const form_line h_lines[] = {{1, 0, 23, 79}, {8, 0, 1, 79}, {8, 26, 0, 16}, {8, 53, 0, 16}};
wrap_region h1_wraps[] = {WORK};
wrap_region h2_wraps[] = {WORK};
wrap_region h3_wraps[] = {WORK};

// ---- I-1 Custom -------------------------------------------------------------
const form_text i1_texts[] = {
    T(0, 26, 0, kTitle),
    T(1, 33, 0, "*** Custom ***"),
    TEND,
};
// Label and value share row 3 + k, so the 20 records fill rows 3 to 22. They start UNDEFINED and
// without a label, and load_form_file may give them another type, length and label.
#define C(k) F(3 + k, 2, nullptr, UNDEFINED, 3 + k, 28, kCustomLen, 0x06, 0)
// Custom fields are reached by number, from 0 to kCustomFields - 1, so at least that many records
// must stand before the end mark.
form_field i1_fields[] = {
    C(0),  C(1),  C(2),  C(3),  C(4),  C(5),  C(6),  C(7),  C(8),  C(9),
    C(10), C(11), C(12), C(13), C(14), C(15), C(16), C(17), C(18), C(19),
    FEND,
};
#undef C
const form_line i1_lines[] = {{2, 0, 23, 79}};
wrap_region i1_wraps[] = {WORK};

#undef T
#undef TEND
#undef F
#undef FEND
#undef WORK

// Lines and wraps come in as references to arrays, so the compiler takes L and W from the tables
// themselves: 4 for b1_lines, 2 for c1_wraps. Texts and fields come as pointers and lose their
// size.
template <size_t L, size_t W>
constexpr form_page page(char letter, const form_text* texts, form_field* fields,
                         const form_line (&lines)[L], wrap_region (&wraps)[W]) {
    // Each count goes into one byte, so 255 entries is the limit for either table.
    return form_page{letter, texts, fields, lines, wraps, uint8_t(L), uint8_t(W)};
}

}  // namespace

// The index tells pages apart, not the letter: D stands at 3, 4 and 5, H at 9, 10 and 11. An entry
// too many does not compile, but one too few does and leaves a page of null pointers at the end.
form_page form_pages[kPageCount] = {
    page('A', a1_texts, a1_fields, a1_lines, a1_wraps),
    page('B', b1_texts, b1_fields, b1_lines, b1_wraps),
    page('C', c1_texts, c1_fields, c1_lines, c1_wraps),
    page('D', d1_texts, d1_fields, d1_lines, d1_wraps),
    page('D', d2_texts, d2_fields, d2_lines, d2_wraps),
    page('D', d3_texts, d3_fields, d3_lines, d3_wraps),
    page('E', e1_texts, e1_fields, e1_lines, e1_wraps),
    page('F', f1_texts, f1_fields, f1_lines, f1_wraps),
    page('G', g1_texts, g1_fields, g1_lines, g1_wraps),
    page('H', h_texts, h1_fields, h_lines, h1_wraps),
    page('H', h_texts, h2_fields, h_lines, h2_wraps),
    page('H', h_texts, h3_fields, h_lines, h3_wraps),
    page('I', i1_texts, i1_fields, i1_lines, i1_wraps),
};
