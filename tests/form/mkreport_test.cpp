// The report writer tool, and the data files the installation ships.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/product.h"
#include "form/report.h"
#include "platform/dosfs.h"
#include "tests/form/form_drive.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

using test_support::slurp;

namespace {

// Runs the mkreport program on text descriptions, loads the reports it writes with load_report,
// and then checks the data files that ship. env_dir picks the directories of the program and of
// the source tree; a variable that is set but empty counts as not set. Tool::run starts a separate
// process, so its work shows only in the exit code, the error text and the written file. value()
// reads the buffers that load_report filled in the test's own process, which FormDrive has to
// allocate first.
std::string env_dir(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
std::string bin_dir() { return env_dir("TARV_TEST_BIN", "build/bin"); }
// Without the variable: the tree this file is in.
std::string source_dir() {
    // Three steps up from tests/form/mkreport_test.cpp is the root of the tree.
    static const std::string here =
        fs::path(__FILE__).parent_path().parent_path().parent_path().string();
    return env_dir("TARV_SOURCE_DIR", here.c_str());
}

class Tool : public FormDrive {
protected:
    // Runs mkreport; its diagnostics go to `err`.
    int run(const std::vector<std::string>& args, std::string& err) {
        std::vector<std::string> argv = {bin_dir() + "/mkreport"};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string err_path = root + "/stderr.txt";
        const int code = test_support::run(argv, {}, "", err_path);
        err = slurp(err_path);
        return code;
    }
    // Returns a copy, so a value taken before the next load keeps its text.
    std::string value(const char* id) { return field_by_number(field_id_to_number(id))->value; }
};

TEST_F(Tool, WritesTheReportTheDescriptionGives) {
    std::ofstream(root + "/in.txt") << "# a comment\n"
                                       "\n"
                                       "A-1-1 = Harbor Savings Bank\n"
                                       "C-1-1 = The dwelling stands 18 feet\n"
                                       "    from the side line.\r\n"
                                       "A-1-3 = \"  Two Blanks  \"\n"
                                       "B-1-11 = 185000\n"
                                       "F-1-8 = 1200\n"
                                       "F-1-10 = \"12 typed\"\n"
                                       "B-1-1 = X\n"
                                       "client = 513\n"
                                       "appraiser = 2\n"
                                       "position = D-2-1\n";
    std::string err;
    ASSERT_EQ(run({root + "/in.txt", root + "/OUT.KOR"}, err), 0) << err;
    ASSERT_EQ(load_report("C:\\OUT.KOR"), load_ok);
    EXPECT_EQ(value("A-1-1"), "Harbor Savings Bank");
    // A line that starts with blanks continues the value before it: its indent and the carriage
    // return are dropped and one blank joins the parts.
    EXPECT_EQ(value("C-1-1"), "The dwelling stands 18 feet from the side line.");
    // Inside quotes the blanks at both ends belong to the value.
    EXPECT_EQ(value("A-1-3"), "  Two Blanks  ");
    // Numbers are right-aligned: the six digits of 185000 stand behind seven blanks. F-1-8 below
    // also gets two decimals.
    EXPECT_EQ(value("B-1-11"), "       185000");
    EXPECT_EQ(value("F-1-8"), "   1200.00");
    EXPECT_EQ(value("F-1-10"), "12 typed");
    EXPECT_EQ(value("B-1-1"), "X");
    EXPECT_EQ(value("A-1-2"), "");
    EXPECT_EQ(rpt.running_checksum % 255, rpt.loaded_header[127]);
    // The low byte comes first: 513 is 0x0201 and is stored as 01 02.
    EXPECT_EQ(rpt.loaded_header[12] | rpt.loaded_header[13] << 8, 513);
    EXPECT_EQ(rpt.loaded_header[14], 2);
    // D-2-1 is stored counted from zero: letter D, page 1, field 0. The explicit length 3 keeps
    // the closing NUL byte in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rpt.loaded_header + 18), 3),
              std::string("D\x01\x00", 3));
}

TEST_F(Tool, RefusesWhatIsNotAValidDescription) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"A-1-1 = ok\nZ-1-1 = where\n", "in.txt:2: Z-1-1: no such field id"},
        {"A-1-2 = 0123456789ABCDEF\n", "in.txt:1: A-1-2: the value has 16 characters"},
        {"B-1-1 = XY\n", "in.txt:1: B-1-1: the value has 2 characters"},
        {"B-1-21 = soon\n", "'soon' is not a number"},
        {"B-1-21 = 12345678\n", "does not fit in 4 characters"},
        {"A-1-1 = a\nA-1-1 = b\n", "in.txt:2: A-1-1: given twice"},
        {"client = 70000\n", "a number 0-65535 is needed"},
        {"position = A-9-1\n", "is no field id"},
        {"   dangling\n", "in.txt:1: a continued line without a value"},
        {"A-1-1 Harbor\n", "in.txt:1: expected 'field id = value'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Removed first, so that a report found afterwards can only come from this run.
        fs::remove(root + "/OUT.KOR");
        std::ofstream(root + "/in.txt") << c.text;
        std::string err;
        EXPECT_EQ(run({root + "/in.txt", root + "/OUT.KOR"}, err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(root + "/OUT.KOR"));
    }
    std::ofstream(root + "/in.txt") << "A-1-1 = x\n";
    std::string err;
    // Code 2 answers arguments that are refused, here a name too long for 8.3 and in.txt as the
    // third file. A description that cannot be read gives 1, like one with an error in it.
    EXPECT_EQ(run({root + "/in.txt", root + "/TOO-LONG-NAME.KOR"}, err), 2);
    EXPECT_EQ(run({root + "/in.txt", root + "/OUT.KOR", root + "/in.txt"}, err), 2);
    EXPECT_EQ(run({root + "/missing.txt", root + "/OUT.KOR"}, err), 1);
    EXPECT_NE(err.find("cannot be read"), std::string::npos);
}

// The lengths of the custom values come from the third argument: 43560 is aligned in the 12 places
// of Lot Size, and ABCD is refused because Flood Zone holds 3.
TEST_F(Tool, CustomPageFileShapesTheCustomValues) {
    std::ofstream(root + "/KOR.FRM") << "\"Lot Size\",12,NUMBER\n\"Flood Zone\",3\n";
    std::ofstream(root + "/in.txt") << "I-1-1 = 43560\nI-1-2 = AE\n";
    std::string err;
    ASSERT_EQ(run({root + "/in.txt", root + "/OUT.KOR", root + "/KOR.FRM"}, err), 0) << err;
    ASSERT_EQ(load_report("C:\\OUT.KOR"), load_ok);
    EXPECT_EQ(value("I-1-1"), "       43560");
    EXPECT_EQ(value("I-1-2"), "AE");
    std::ofstream(root + "/in.txt") << "I-1-2 = ABCD\n";
    EXPECT_EQ(run({root + "/in.txt", root + "/OUT2.KOR", root + "/KOR.FRM"}, err), 1);
    EXPECT_NE(err.find("the field holds 3"), std::string::npos) << err;
}

// What the installation ships: the custom page, the product information
// and the two reports built at build time.
TEST_F(Tool, ShippedDataFiles) {
    fs::copy_file(source_dir() + "/data/KOR.FRM", root + "/KOR.FRM");
    load_form_file();
    for (int k = 0; k < kCustomFields; ++k) {
        const form_field& f = form_pages[kCustomPage].fields[k];
        EXPECT_NE(field_type(f), UNDEFINED) << "custom field " << k;
        EXPECT_GT(std::strlen(custom_label(k)), 0u) << "custom field " << k;
    }

    fs::copy_file(source_dir() + "/data/KOR_MAP.FMI", root + "/KOR_MAP.FMI");
    char before[16];
    std::strcpy(before, prod.release_version);
    // A marker that the shipped file has to replace; it would stay if the file were not accepted.
    std::strcpy(prod.release_version, "1.63.??");
    read_product_info();
    EXPECT_STRNE(prod.release_version, "1.63.??");
    // prod is shared by the whole test program, so the old version goes back. The check above is
    // an EXPECT, which lets this line run even when it fails.
    std::strcpy(prod.release_version, before);

    const std::string data = bin_dir() + "/../data";
    // The built reports lie in the data directory beside the program's; drive D: makes them
    // reachable under DOS names.
    plat::dosfs_map_drive('D', data);
    ASSERT_EQ(load_report("D:\\DEMO.KOR"), load_ok);
    EXPECT_EQ(rpt.running_checksum % 255, rpt.loaded_header[127]);
    EXPECT_EQ(rpt.loaded_header[18], 'A');
    for (int p = 0; p < kPageCount; ++p) {
        int filled = 0;
        // Each page's list is closed by a list-end entry, which is not a field and whose value
        // must not be looked at.
        for (const form_field* f = form_pages[p].fields; !is_list_end(*f); ++f)
            if (f->value[0]) ++filled;
        EXPECT_GT(filled, 0) << "page " << p << " of DEMO.KOR is empty";
    }
    ASSERT_EQ(load_report("D:\\DEFAULTS.KOR"), load_ok);
    EXPECT_EQ(rpt.running_checksum % 255, rpt.loaded_header[127]);
    EXPECT_FALSE(value("G-1-12").empty());
}

}  // namespace
