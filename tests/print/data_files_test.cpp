// The data files for outside programs: every line of an empty report, the
// demonstration report's joined and computed lines, the photo data file,
// the cleaning of joined addresses, where the files go, and that a failed
// write leaves the old file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "print/data_files.h"
#include "print/state.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace lb = plat::lb;

// Fixture with one report in memory, named SMITH, and two directories on the temporary drive: DATA
// for ordinary reports and DEFAULT for the defaults report. A test fills fields with put, calls a
// writer and reads the result back as lines.
class DataFiles : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        set_field(lb::path_drive(lb::DATPATH), "C:");
        set_field(lb::path_dir(lb::DATPATH), "\\DATA\\");
        set_field(lb::path_drive(lb::DEFPATH), "C:");
        set_field(lb::path_dir(lb::DEFPATH), "\\DEFAULT\\");
        // The directories must exist on the host, as the writers do not create one:
        // FailedWriteLeavesTheOldFile counts on an error for a path that is missing.
        std::filesystem::create_directories(host("DATA"));
        std::filesystem::create_directories(host("DEFAULT"));
        st = PrintState{};
        st.report_base = "SMITH";
        rpt = ReportState{};
        alloc_field_values();
    }
    void TearDown() override {
        free_field_values();
        ScreenTest::TearDown();
    }
    // A failed ASSERT returns from put alone; the test that called it runs on with the failure
    // recorded.
    static void put(const char* id, const char* v) {
        ASSERT_TRUE(set_field_value(*field_by_number(field_id_to_number(id)), v)) << id;
    }
    // The file's lines, each with its CR LF checked and taken off.
    static std::vector<std::string> lines_of(const std::string& path) {
        // An empty line still counts as an entry, so the index stays the line number less one:
        // "a", CR LF, CR LF gives "a" and "".
        const std::string bytes = test_support::slurp(path);
        std::vector<std::string> out;
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t end = bytes.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "line " << out.size() + 1 << " has no CR LF";
            // The loop has to end here: npos + 2 wraps round to 1, and the search would start over
            // near the top of the file.
            if (end == std::string::npos) break;
            out.push_back(bytes.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }
    std::vector<std::string> print_file() const { return lines_of(host("DATA/SMITH.KOS")); }
    std::vector<std::string> photo_file() const { return lines_of(host("DATA/SMITH.KO!")); }
};

TEST_F(DataFiles, EmptyReportHoldsOnlyTheNumbers) {
    ASSERT_EQ(write_print_data(), 0);
    const auto l = print_file();
    ASSERT_EQ(l.size(), 195u);
    const std::map<int, std::string> filled = {
        {15, "0"}, {45, "0"}, {46, "0"}, {135, "      0.00"}};  // F-1-17: 10 wide, 2 decimals
    for (int n = 1; n <= 195; ++n) {
        const auto it = filled.find(n);
        EXPECT_EQ(l[size_t(n - 1)], it == filled.end() ? "" : it->second) << "line " << n;
    }
}

TEST_F(DataFiles, EveryFieldAtItsLine) {
    // Each field gets its own id as its value, so a field on a wrong line
    // shows which one it is.
    const std::map<int, std::string> single = {
        {1, "G-1-12"},  {2, "G-1-13"},  {3, "F-1-22"},  {4, "G-1-14"},  {5, "A-1-2"},
        {6, "A-1-5"},   {8, "A-1-4"},   {18, "F-1-4"},  {19, "F-1-5"},  {20, "F-1-6"},
        {47, "E-1-1"},  {48, "E-1-3"},  {51, "F-1-1"},  {62, "F-1-17"}, {63, "F-1-18"},
        {64, "F-1-19"}, {65, "F-1-20"}, {66, "F-1-21"}, {67, "F-1-23"}, {68, "F-1-24"},
        {69, "F-1-25"}, {70, "A-1-3"},  {91, "G-1-15"}, {92, "G-1-16"}, {93, "G-1-17"},
        {124, "F-1-2"}, {125, "F-1-3"}, {131, "G-1-3"}, {148, "E-1-2"}};
    std::map<int, std::string> expect = single;
    for (int f = 7; f <= 16; ++f) expect[52 + f - 7] = "F-1-" + std::to_string(f);
    for (int f = 1; f <= 11; ++f) expect[80 + f - 1] = "G-1-" + std::to_string(f);
    for (int f = 1; f <= 20; ++f) expect[176 + f - 1] = "I-1-" + std::to_string(f);
    for (const auto& [line, id] : expect) {
        const form_field* f = field_by_number(field_id_to_number(id.c_str()));
        // Checked before put, which dereferences the same lookup without a test of its own.
        ASSERT_NE(f, nullptr) << id;
        put(id.c_str(), id.c_str());
        // id refers to the map entry being assigned, so this must stay after its last use.
        // Assigning to a key that is already there does not disturb the loop over the map.
        expect[line] = f->value;  // as stored: a short field holds the start of its id
    }
    rpt.client_number = 40001;
    rpt.appraiser_number = 2;
    // The largest 16-bit value; a writer that took it as signed would print -1.
    rpt.rappr_number = 65535;
    ASSERT_EQ(write_print_data(), 0);
    const auto l = print_file();
    ASSERT_EQ(l.size(), 195u);
    for (const auto& [line, v] : expect) EXPECT_EQ(l[size_t(line - 1)], v) << "line " << line;
    EXPECT_EQ(l[14], "40001");
    EXPECT_EQ(l[44], "2");
    EXPECT_EQ(l[45], "65535");
}

// Lines 127-135 from the fields they join, as the outside programs get them.
TEST_F(DataFiles, JoinedAndComputedLines) {
    // A case lists just the fields it sets and the lines it cares about; the other lines are not
    // compared.
    struct Case {
        const char* what;
        std::map<std::string, std::string> fields;
        std::map<int, std::string> lines;
    };
    const Case cases[] = {
        {"an empty middle part of the client address",
         {{"G-1-4", "12 Oak Rd"}, {"G-1-5", ""}, {"G-1-6", "Springfield, IL 62701"}},
         {{132, "12 Oak Rd"}, {133, "Springfield, IL 62701"}}},
        {"an empty firm address 2",
         {{"G-1-14", "1 Main St"}, {"G-1-16", "Town, ST 11111"}, {"G-1-17", "555-0100"}},
         {{129, "1 Main St, Town, ST 11111"}, {130, "1 Main St, Town, ST 11111   555-0100"}}},
        {"blanks around the parts are dropped",
         {{"G-1-14", "  1 Main St  "}, {"G-1-15", " Box 4"}, {"G-1-16", "Town\t"}},
         {{129, "1 Main St, Box 4, Town"}}},
        {"only the phone",
         {{"G-1-17", "555-0100"}},
         {{129, ""}, {130, "555-0100"}}},
        {"commas the user typed at the ends",
         {{"G-1-4", ",12 Oak Rd,"}, {"G-1-5", ", Suite 2 ,"}, {"G-1-6", " , Town ,"}},
         {{132, "12 Oak Rd, Suite 2"}, {133, "Town"}}},
        {"the property address is joined as it stands",
         {{"A-1-5", " 5 Elm St "}, {"A-1-4", ""}},
         {{127, " 5 Elm St , "}, {128, " 5 Elm St , "}}},
        {"one invoice amount: no total on line 134",
         {{"F-1-8", "    450.00"}, {"F-1-17", "    450.00"}, {"F-1-19", "     24.75"}},
         {{134, ""}, {135, "    425.25"}}},
        {"two invoice amounts: the total's text",
         {{"F-1-8", "    450.00"}, {"F-1-16", "     10.00"}, {"F-1-17", "    460.00"}},
         {{134, "    460.00"}, {135, "    460.00"}}},
    };
    for (const Case& c : cases) {
        // Each case needs empty fields to start from; "only the phone" would otherwise still find
        // the firm address of the case before it.
        alloc_field_values();
        for (const auto& [id, v] : c.fields) put(id.c_str(), v.c_str());
        ASSERT_EQ(write_print_data(), 0) << c.what;
        const auto l = print_file();
        ASSERT_EQ(l.size(), 195u) << c.what;
        for (const auto& [line, v] : c.lines) EXPECT_EQ(l[size_t(line - 1)], v) << c.what << ", line " << line;
    }
}

TEST_F(DataFiles, DemoReport) {
    // The demonstration report is found relative to the directory this variable names, so the test
    // cannot run without it.
    const char* bin = std::getenv("TARV_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    std::filesystem::copy_file(std::string(bin) + "/../data/DEMO.KOR", host("DATA/DEMO.KOR"));
    ASSERT_EQ(load_report("C:\\DATA\\DEMO.KOR"), load_ok);
    const auto word = [](size_t at) { return uint16_t(rpt.loaded_header[at] | rpt.loaded_header[at + 1] << 8); };
    rpt.client_number = word(rh::kClient);
    rpt.appraiser_number = word(rh::kAppraiser);
    rpt.rappr_number = word(rh::kReviewer);
    // The output is named after report_base, not after the file that was loaded; without this it
    // would go to SMITH.KOS.
    st.report_base = "DEMO";
    ASSERT_EQ(write_print_data(), 0);
    const auto l = lines_of(host("DATA/DEMO.KOS"));
    ASSERT_EQ(l.size(), 195u);
    const std::map<int, std::string> expect = {
        {15, "12"},
        {45, "1"},
        {46, "0"},
        {127, "1418 Alder Brook Road, Falmouth, ME 04105, Cumberland County, Maine"},
        {128, "1418 Alder Brook Road, Falmouth, ME 04105, Cumberland County, Maine"},
        {129, "27 Depot Road, P.O. Box 412, Falmouth, ME 04105"},
        {130, "27 Depot Road, P.O. Box 412, Falmouth, ME 04105   (207) 555-0148"},
        {131, "Harbor Savings Bank"},
        {132, "400 Water Street, Suite 210"},
        {133, "Portland, ME 04101"},
        {134, "    550.00"},
        {135, "    519.75"},
    };
    for (const auto& [line, v] : expect) EXPECT_EQ(l[size_t(line - 1)], v) << "line " << line;
}

// Fills the firm, client and property fields and the captions of page 2, then checks all 135
// lines, so a value on a wrong line shows up twice: where it is and where it is missing.
TEST_F(DataFiles, PhotoPage) {
    put("G-1-12", "Firm");
    put("G-1-13", "Appraisers");
    put("A-1-2", "ORD-7");
    put("G-1-14", "1 Main St");
    put("G-1-16", "Town, ST 11111");
    put("G-1-17", "555-0100");
    put("A-1-3", "Borrower");
    put("A-1-5", "5 Elm St");
    put("A-1-4", "Maine");
    put("G-1-3", "Client");
    put("G-1-4", "12 Oak Rd");
    put("G-1-6", "Springfield");
    put("G-1-15", "");
    put("H-1-1", "page one");
    put("H-2-1", "FRONT");
    put("H-2-4", "X");  // a layout box: on no line
    for (int f = 8; f <= 43; ++f) put(("H-2-" + std::to_string(f)).c_str(), ("cap " + std::to_string(f)).c_str());

    ASSERT_EQ(write_photo_data(2), 0);
    const auto l = photo_file();
    ASSERT_EQ(l.size(), 135u);
    std::map<int, std::string> expect = {
        {1, "Firm"}, {2, "Appraisers"}, {3, "ORD-7"}, {4, "1 Main St"}, {5, "FRONT"},
        {42, "Borrower"}, {43, "5 Elm St"}, {46, "Maine"}, {48, "5 Elm St, Maine"},
        {49, "5 Elm St, Maine"}, {50, "Client"}, {51, "12 Oak Rd"}, {52, "Springfield"},
        {92, "Town, ST 11111"}, {93, "555-0100"},
        {129, "1 Main St, Town, ST 11111"}, {130, "1 Main St, Town, ST 11111     555-0100"}};
    for (int f = 8; f <= 43; ++f) expect[6 + f - 8] = "cap " + std::to_string(f);
    for (int n = 1; n <= 135; ++n) {
        const auto it = expect.find(n);
        EXPECT_EQ(l[size_t(n - 1)], it == expect.end() ? "" : it->second) << "line " << n;
    }
    // Every page writes the one file.
    ASSERT_EQ(write_photo_data(1), 0);
    EXPECT_EQ(photo_file()[4], "page one");
    // There is no page 4 to write, and the call reports it with 1.
    EXPECT_EQ(write_photo_data(4), 1);
}

TEST_F(DataFiles, WhereTheFilesGo) {
    // The letter completes the extension after KO. Only the whole name DEFAULTS, in capitals or
    // not, selects the DEFPATH directory; DEFAULT is an ordinary report. A base with a dot is cut
    // there, so A.B becomes A.KOS.
    const struct {
        const char* base;
        char letter;
        const char* path;
    } cases[] = {
        {"SMITH", 'S', "C:\\DATA\\SMITH.KOS"},
        {"SMITH", '!', "C:\\DATA\\SMITH.KO!"},
        {"DEFAULTS", 'S', "C:\\DEFAULT\\DEFAULTS.KOS"},
        {"defaults", '!', "C:\\DEFAULT\\defaults.KO!"},
        {"DEFAULT", 'S', "C:\\DATA\\DEFAULT.KOS"},
        {"A.B", 'S', "C:\\DATA\\A.KOS"},
    };
    for (const auto& c : cases) {
        st.report_base = c.base;
        EXPECT_EQ(data_file_path(c.letter), c.path) << c.base;
    }
    st.report_base = "DEFAULTS";
    // The writer itself has to follow the path that data_file_path gives, not just the function
    // called alone.
    ASSERT_EQ(write_print_data(), 0);
    EXPECT_TRUE(std::filesystem::exists(host("DEFAULT/DEFAULTS.KOS")));
    EXPECT_FALSE(std::filesystem::exists(host("DATA/DEFAULTS.KOS")));
}

TEST_F(DataFiles, FailedWriteLeavesTheOldFile) {
    // A read-only file stays as it was; a missing directory gets nothing.
    std::ofstream(host("DATA/SMITH.KOS"), std::ios::binary) << "old\r\n";
    ::chmod(host("DATA/SMITH.KOS").c_str(), 0444);
    // Makes the new contents differ from the old, so a write that went through would be seen.
    put("A-1-2", "new");
    EXPECT_EQ(write_print_data(), 1);
    EXPECT_EQ(test_support::slurp(host("DATA/SMITH.KOS")), "old\r\n");
    ::chmod(host("DATA/SMITH.KOS").c_str(), 0644);

    set_field(lb::path_dir(lb::DATPATH), "\\GONE\\");
    EXPECT_EQ(write_photo_data(1), 1);
    EXPECT_FALSE(std::filesystem::exists(host("GONE")));

    // No temporary is left beside a file written whole.
    set_field(lb::path_dir(lb::DATPATH), "\\DATA\\");
    ASSERT_EQ(write_print_data(), 0);
    // A temporary would show as a name that starts with a dot. The iterator leaves out the entries
    // "." and ".." itself, so they cannot trip the check.
    for (const auto& e : std::filesystem::directory_iterator(host("DATA")))
        EXPECT_EQ(e.path().filename().string()[0] != '.', true) << e.path();
}

}  // namespace
