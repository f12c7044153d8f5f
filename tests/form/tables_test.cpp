// The built-in form tables: their shape, and the numbering that the report
// file and the field ids rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "form/form.h"

namespace {

// Numbers run page by page in table order, so a page's first field number is the sum of the counts
// before it: page 7, letter F, starts at 7+21+6+1+1+3+3 = 42. Changing one count renumbers every
// later field.
TEST(FormTables, PagesAndFieldCountsInTableOrder) {
    const char letters[] = "ABCDDDEFGHHHI";
    const int counts[] = {7, 21, 6, 1, 1, 3, 3, 35, 17, 43, 43, 43, 20};
    int total = 0;
    for (int p = 0; p < kPageCount; ++p) {
        EXPECT_EQ(form_pages[p].letter, letters[p]) << "page " << p;
        EXPECT_EQ(page_field_count(p), counts[p]) << "page " << p;
        total += page_field_count(p);
    }
    EXPECT_EQ(total, kFieldCount);
    EXPECT_EQ(field_number(kCustomPage, 0), kCustomFirstField);
}

// An id is section letter, page within the section and field on that page, the last two counted
// from 1, while numbers count from 0 across the whole form. H-2-1 is 94, where H starts, plus the
// 43 fields of its first page: 137.
TEST(FormTables, FieldIdsAndNumbersBothWays) {
    struct Case {
        const char* id;
        int number;
    } cases[] = {
        {"A-1-1", 0},   {"A-1-7", 6},    {"B-1-1", 7},    {"B-1-21", 27},  {"C-1-1", 28},
        {"D-1-1", 34},  {"D-2-1", 35},   {"D-3-3", 38},   {"E-1-1", 39},   {"F-1-1", 42},
        {"F-1-21", 62}, {"F-1-35", 76},  {"G-1-2", 78},   {"G-1-17", 93},  {"H-1-1", 94},
        {"H-2-1", 137}, {"H-3-43", 222}, {"I-1-1", 223},  {"I-1-20", 242}, {"c-1-1", 28},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field_id_to_number(c.id), c.number) << c.id;
        char id[16];
        ASSERT_TRUE(field_number_to_id(c.number, id, sizeof id));
        std::string want = c.id;
        // Lower-case letters are accepted on input but ids come back in capitals; clearing bit
        // 0x20 turns the "c" of "c-1-1" into "C".
        want[0] = char(want[0] & ~0x20);
        EXPECT_EQ(id, want);
    }
    // Ids just outside the tables (A has 7 fields on one page, D three pages), zero parts,
    // trailing characters, empty parts and a number too large for an int must all give -1 and not
    // a neighbouring field.
    for (const char* bad : {"", "A", "A-1", "A-1-0", "A-0-1", "A-1-8", "A-2-1", "D-4-1", "J-1-1",
                            "A-1-1x", "A-1-1-1", "A--1-1", "-1-1", "A-1-99999999999"})
        EXPECT_EQ(field_id_to_number(bad), -1) << bad;
    for (int n = 0; n < kFieldCount; ++n) {
        char id[16];
        ASSERT_TRUE(field_number_to_id(n, id, sizeof id));
        EXPECT_EQ(field_id_to_number(id), n) << id;
    }
    // Number 222 is "H-3-43", which needs seven bytes with its NUL. When it does not fit, the
    // buffer must hold an empty string, not a cut id that could name another field.
    char small[4];
    EXPECT_FALSE(field_number_to_id(222, small, sizeof small));
    EXPECT_STREQ(small, "");
    char id[16];
    EXPECT_FALSE(field_number_to_id(kFieldCount, id, sizeof id));
    EXPECT_FALSE(field_number_to_id(-1, id, sizeof id));
}

// A section is found by its first page in the table, in either case. Pages within a section count
// from 0 here, unlike in ids: D starts at 3, so its page 2 is table page 5 and its page 3 does not
// exist.
TEST(FormTables, PageLookupBySection) {
    EXPECT_EQ(find_page('A'), 0);
    EXPECT_EQ(find_page('d'), 3);
    EXPECT_EQ(find_page('H'), 9);
    EXPECT_EQ(find_page('J'), -1);
    EXPECT_EQ(section_page_count('D'), 3);
    EXPECT_EQ(section_page_count('H'), 3);
    EXPECT_EQ(page_index('D', 2), 5);
    EXPECT_EQ(page_index('D', 3), -1);
    EXPECT_EQ(page_index('H', -1), -1);
    EXPECT_EQ(page_in_section_of(11), 2);
    EXPECT_EQ(page_in_section_of(12), 0);
}

// Faults a transcription could bring in, checked over every record.
TEST(FormTables, RecordsFitTheScreenAndTheirGroups) {
    for (int p = 0; p < kPageCount; ++p) {
        const form_page& pg = form_pages[p];
        int texts = 0;
        for (const form_text* t = pg.texts; t->attr != kListEnd; ++t, ++texts) {
            ASSERT_NE(t->content, nullptr);
            EXPECT_LE(t->row, 24);
            // Columns count from 0, so a text may end exactly at 80: ten characters starting at
            // column 70 just fit.
            EXPECT_LE(t->col + std::strlen(t->content), 80u) << "page " << p << " " << t->content;
        }
        EXPECT_GE(texts, 2) << "page " << p;
        // The title, padded so that KORVALE stands in the middle of row 0.
        const char* title = std::strstr(pg.texts[0].content, "KORVALE");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(pg.texts[0].row, 0);
        EXPECT_EQ(pg.texts[0].col + (title - pg.texts[0].content), 36);

        const int n = page_field_count(p);
        for (int i = 0; i < n; ++i) {
            const form_field& f = pg.fields[i];
            const int type = field_type(f);
            SCOPED_TRACE("page " + std::to_string(p) + " field " + std::to_string(i));
            if (type == UNDEFINED) continue;
            EXPECT_LE(f.row, 24);
            EXPECT_LT(f.col, 80);
            if (f.label_text) {
                EXPECT_LE(f.label_col + std::strlen(f.label_text), 80u);
            }
            if (type == OPTION) {
                // An option box belongs to the group head above it.
                int head = i - 1;
                while (head >= 0 && field_type(pg.fields[head]) == OPTION) --head;
                // A group without a head would leave -1 here; the assert stops the test before
                // that is used as an index.
                ASSERT_GE(head, 0);
                EXPECT_TRUE(field_type(pg.fields[head]) == CHECK ||
                            field_type(pg.fields[head]) == MENU);
                EXPECT_EQ(f.label_text, nullptr);
            }
            if (type == CHECK || type == MENU) {
                // Key sets 1, 2, 3 are "12", "123", "1234": one key per box.
                int boxes = 1;
                while (field_type(pg.fields[i + boxes]) == OPTION) ++boxes;
                // The head is itself the first box, so region 1 with keys "12" means the head plus
                // one OPTION record.
                EXPECT_EQ(boxes, f.region + 1);
                EXPECT_EQ(f.len, 1);
            }
            if (type == TEXT || type == NUMBER) {
                // For text and number fields, region is not a key set: 0 means a single line that
                // must fit the row, and anything else is an index into the page's wraps, whose
                // start and capacity must repeat the field's own.
                if (f.region == 0) {
                    EXPECT_LE(f.col + f.len, 80);
                } else {
                    ASSERT_LT(f.region, pg.wrap_count);
                    EXPECT_EQ(pg.wraps[f.region].cap, f.len);
                    EXPECT_EQ(pg.wraps[f.region].row, f.row);
                    EXPECT_EQ(pg.wraps[f.region].col, f.col);
                }
            }
        }
    }
}

TEST(FormTables, NumberFieldsAndTheComputedTotal) {
    // Number 27 is B-1-21, the last field of page B: 7 fields on page A, then offset 20.
    const form_field* months = field_by_number(27);
    ASSERT_NE(months, nullptr);
    EXPECT_EQ(field_type(*months), NUMBER);
    EXPECT_EQ(months->len, 4);
    const form_field* due = field_by_number(field_id_to_number("F-1-21"));
    EXPECT_EQ(field_type(*due), COMPUTED);
    EXPECT_EQ(due->fmt, 0x28);
    EXPECT_EQ(due->label_text, nullptr);
    // The ten detail fields alternate description, amount, row by row.
    for (int k = 0; k < 5; ++k) {
        // Offsets 6 to 15 on page F: k = 4 gives description 14 and amount 15, both on row 13.
        const form_field& d = form_pages[7].fields[6 + 2 * k];
        const form_field& a = form_pages[7].fields[7 + 2 * k];
        EXPECT_EQ(field_type(d), TEXT);
        EXPECT_EQ(field_type(a), NUMBER);
        EXPECT_EQ(d.row, 9 + k);
        EXPECT_EQ(a.row, 9 + k);
        EXPECT_EQ(a.fmt, 0x26);
    }
    // F-1-21 is left out of this count because its type is COMPUTED.
    int numbers = 0;
    for (int n = 0; n < kFieldCount; ++n)
        if (field_type(*field_by_number(n)) == NUMBER) ++numbers;
    EXPECT_EQ(numbers, 7 + 5 + 3);  // page B; the five amounts, total, tax, paid
}

TEST(FormTables, PhotoPagesRepeatTheirRecordsWithTheirOwnValues) {
    // Buffers must exist first, since the value pointers are compared below.
    alloc_field_values();
    for (int p : {10, 11}) {
        EXPECT_EQ(form_pages[p].texts, form_pages[9].texts);
        EXPECT_EQ(form_pages[p].lines, form_pages[9].lines);
        EXPECT_NE(form_pages[p].fields, form_pages[9].fields);
        for (int i = 0; i < 43; ++i) {
            const form_field& a = form_pages[9].fields[i];
            const form_field& b = form_pages[p].fields[i];
            // Compares only the bytes ahead of value, the pointer that must differ between pages.
            EXPECT_EQ(std::memcmp(&a, &b, offsetof(form_field, value)), 0) << p << ":" << i;
            EXPECT_NE(a.value, b.value);
        }
    }
    const form_field* rows = form_pages[9].fields;
    const int photo_rows[] = {10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    // After seven leading fields come three runs of twelve, at offsets 7, 19 and 31, making 43.
    // The rows skip 12.
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(rows[7 + k].row, photo_rows[k]);
        EXPECT_EQ(rows[19 + k].col, 28);
        EXPECT_EQ(rows[31 + k].col, 55);
    }
    EXPECT_EQ(form_pages[8].line_count, 3);   // G: frame and two dividers
    EXPECT_EQ(form_pages[9].line_count, 4);   // H: frame and three
    free_field_values();
}

TEST(FormValues, BuffersHoldTheirLengthAndAreReleased) {
    alloc_field_values();
    for (int n = 0; n < kFieldCount; ++n) {
        form_field* f = field_by_number(n);
        ASSERT_NE(f->value, nullptr);
        EXPECT_STREQ(f->value, "");
        // Five characters too many: the call still succeeds and keeps only the first len of them.
        std::string longer(size_t(f->len) + 5, 'x');
        ASSERT_TRUE(set_field_value(*f, longer.c_str()));
        EXPECT_EQ(std::strlen(f->value), size_t(f->len));
    }
    alloc_field_values();  // again: old buffers go, new ones are empty
    EXPECT_STREQ(field_by_number(0)->value, "");
    free_field_values();
    EXPECT_EQ(field_by_number(0)->value, nullptr);
    // With the buffers released there is nowhere to store text, so setting a value must report
    // failure.
    EXPECT_FALSE(set_field_value(*field_by_number(0), "x"));
}

}  // namespace
