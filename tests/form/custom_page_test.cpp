// The custom page as KOR.FRM (or CUSTOM.FRM) defines it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "form/form.h"
#include "platform/dosfs.h"
#include "tests/form/form_drive.h"

namespace fs = std::filesystem;

namespace {

// Feeds small form files to load_form_file and reads back the fields it makes of page kCustomPage.
// put writes a file to the temporary drive, load_form_file turns it into entries of the global
// form_pages, and field() looks at them there. As form_pages outlives a test, each load has to
// undo the one before it, and the teardown of FormDrive loads once more without a file.
class CustomPage : public FormDrive {
protected:
    const form_field& field(int k) { return form_pages[kCustomPage].fields[k]; }
};

struct Expect {
    int k;
    int type;
    int len;
    // The fourth item of a line stands above the low four bits: 2 gives 0x26 and 3 gives 0x36,
    // while 4 is not taken and leaves 0x06.
    int fmt;
    const char* label;  // nullptr: none
};

TEST_F(CustomPage, LinesOfTheFile) {
    struct Case {
        std::string file;
        Expect e;
    };
    // A length of 0 or above 50 becomes 50, and 49.9 is cut to 49. An unknown type such as DATE
    // falls back to TEXT but the line keeps its other items.
    const Case cases[] = {
        {"\"Lot Size\",12,NUMBER,2\n", {0, NUMBER, 12, 0x26, "Lot Size"}},
        {"\"Owner\"\n", {0, TEXT, 50, 0x06, "Owner"}},
        {"\"Frontage\",80\n", {0, TEXT, 50, 0x06, "Frontage"}},
        {"\"Frontage\",50\n", {0, TEXT, 50, 0x06, "Frontage"}},
        {"\"Frontage\",49.9\n", {0, TEXT, 49, 0x06, "Frontage"}},
        {"\"Tiny\",1,hot_box\n", {0, HOT_BOX, 1, 0x06, "Tiny"}},
        {"\"None\",0,NUMBER\n", {0, NUMBER, 50, 0x06, "None"}},
        {"\"Right\",20, RightText ,3\r\n", {0, RIGHTTEXT, 20, 0x36, "Right"}},
        {"\"Date\",10,DATE,2\n", {0, TEXT, 10, 0x26, "Date"}},
        {"\"Four\",10,NUMBER,4\n", {0, NUMBER, 10, 0x06, "Four"}},
        {"\"Unclosed,12,NUMBER\n", {0, TEXT, 50, 0x06, "Unclosed,12,NUMBER"}},
        {"\"Spaced\" ,12,NUMBER\n", {0, TEXT, 50, 0x06, "Spaced"}},
        {"\"A label longer than twenty-five\",5\n", {0, TEXT, 5, 0x06, "A label longer than twent"}},
        {"\n\"Zoning\"\n", {1, TEXT, 50, 0x06, "Zoning"}},
        {"\n\"Zoning\"\n", {0, UNDEFINED, 50, 0x06, nullptr}},
        {"; a comment line\n\"Flood Zone\",3\n", {1, TEXT, 3, 0x06, "Flood Zone"}},
        // A long line is cut, never read in pieces that move the lines after it.
        {"\"Long\"," + std::string(120, '9') + "\n\"Next\",7\n",
         {1, TEXT, 7, 0x06, "Next"}},
        {"\"Ctrl-Z ends a text file\",7\n\x1a\"Hidden\",3\n", {1, UNDEFINED, 50, 0x06, nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        put("KOR.FRM", c.file);
        load_form_file();
        const form_field& f = field(c.e.k);
        EXPECT_EQ(field_type(f), c.e.type);
        EXPECT_EQ(f.len, c.e.len);
        EXPECT_EQ(f.fmt, c.e.fmt);
        if (c.e.label) {
            EXPECT_STREQ(f.label_text, c.e.label);
        } else {
            EXPECT_EQ(f.label_text, nullptr);
        }
        // Blank and comment lines use up a field too, so the second line of a file is k = 1, on
        // row 4.
        EXPECT_EQ(f.row, 3 + c.e.k);
        EXPECT_EQ(f.col, 28);
    }
}

TEST_F(CustomPage, AtMostTwentyFieldsAndKorFrmFirst) {
    std::string thirty;
    for (int k = 0; k < 30; ++k) thirty += "\"Field " + std::to_string(k) + "\",9\n";
    put("CUSTOM.FRM", thirty);
    load_form_file();
    for (int k = 0; k < kCustomFields; ++k) {
        EXPECT_EQ(field(k).len, 9);
        EXPECT_EQ(custom_label(k), "Field " + std::to_string(k));
    }
    // The lines past the last custom field must leave the list end in place, as loops over a page
    // stop there.
    EXPECT_TRUE(is_list_end(field(kCustomFields)));

    put("kor.frm", "\"Only this one\"\n");  // names match without regard to case
    load_form_file();
    EXPECT_STREQ(field(0).label_text, "Only this one");
    // The second field of the load before must not survive a file with one line.
    EXPECT_EQ(field_type(field(1)), UNDEFINED);

    fs::remove(root + "/kor.frm");
    fs::remove(root + "/CUSTOM.FRM");
    load_form_file();
    for (int k = 0; k < kCustomFields; ++k) EXPECT_EQ(field_type(field(k)), UNDEFINED);
}

}  // namespace
