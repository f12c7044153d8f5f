// Macro substitution: every general macro, the defaults report's
// directories, the photo-page macros of the second pass, and the limits of
// the 127-byte result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "pak/macros.h"
#include "pak/notices.h"
#include "print/state.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace lb = plat::lb;

// Sets the directories, report, printers and form fields that macros read, and runs texts through
// both substitution passes.
class Macros : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        // TEMP also names the host's temporary directory: put back after.
        if (const char* t = std::getenv("TEMP")) saved_temp_ = t, had_temp_ = true;
        // The base set-up runs while TEMP still has its host value; it is unset only at the end,
        // so that &TEMP& starts out empty.
        ScreenTest::SetUp();
        const struct {
            int entry;
            const char* dir;
        } paths[] = {{lb::DATPATH, "\\DATA\\"},   {lb::DEFPATH, "\\DEFAULT\\"}, {lb::DOCPATH, "\\DOC\\"},
                     {lb::PIMPATH, "\\PIM\\"},    {lb::ADDPATH, "\\ADD\\"},     {lb::TEXTPATH, "\\TEXT\\"},
                     {lb::PAKPATH, "\\PAK\\"},    {lb::COMPATH, "\\COM\\"},     {lb::COPYPATH, "\\COPY\\"},
                     {lb::ARCPATH, "\\ARC\\"}};
        // Drive and directory are separate fields, and a path macro gives them joined. MASPATH is
        // not set in this table.
        for (const auto& p : paths) {
            set_field(lb::path_drive(p.entry), "C:");
            set_field(lb::path_dir(p.entry), p.dir);
        }
        st = PrintState{};
        st.report_base = "JONES";
        // Warnings quote this position, hence the "block 3, com 4" in the expected texts.
        st.cur_block = 3;
        st.cur_command = 4;
        printers = PrinterTables{};
        printers.count = 2;
        printers.pconfig[1].device = "LPT1";
        printers.pconfig[2].device = "C:\\OUT\\LASER.PRN";
        rpt = ReportState{};
        pak_notices = PakNotices{};
        alloc_field_values();
        ::unsetenv("TEMP");
    }
    void TearDown() override {
        // Releases the field values that SetUp allocated.
        free_field_values();
        // Tests may have set TEMP themselves, so the old value must overwrite theirs, or the
        // variable must go if there was none. This comes before the base class tears down.
        if (had_temp_) ::setenv("TEMP", saved_temp_.c_str(), 1);
        else ::unsetenv("TEMP");
        ScreenTest::TearDown();
    }
    std::string saved_temp_;
    bool had_temp_ = false;

    struct Result {
        // False both for a text without macros and for a failure; the text and the warnings tell
        // the two apart.
        bool returned;
        std::string text;
        std::vector<std::string> warnings;
    };
    Result expand(const std::string& src) {
        char out[kMacroBufSize];
        // A buffer full of x keeps an untouched result from passing as an empty one.
        std::memset(out, 'x', sizeof out);
        // Drops the warnings of earlier calls, so the result holds those of this call alone.
        pak_notices.kept.clear();
        const char* r = replace(src.c_str(), out, sizeof out);
        // A result that is not null must be the caller's own buffer, not storage inside replace.
        EXPECT_TRUE(r == nullptr || r == out);
        return {r != nullptr, out, pak_notices.kept};
    }
    // Photo pages count from 1 here but from 0 in page_index. The fields only need some text, as
    // the macros tested with this ask whether they are filled. The helper returns void because
    // ASSERT needs that.
    static void fill(int photo_page, std::initializer_list<int> fields) {
        const int page = page_index('H', photo_page - 1);
        ASSERT_GE(page, 0);
        for (int f : fields) ASSERT_TRUE(set_field_value(form_pages[page].fields[f], "x"));
    }
};

TEST_F(Macros, GeneralMacros) {
    rpt.appraiser_number = 7;
    // Client number 0 expands to nothing, so its case gives just .PAK. 65535 checks that the
    // number is not printed as negative.
    rpt.client_number = 0;
    rpt.rappr_number = 65535;
    st.order_f = 'i';
    st.prtline = 66;
    // Four ampersands become two in the first pass and one in the second.
    const struct {
        std::string src, want;
    } cases[] = {
        {"&DATPATH&&FILE&.KOS", "C:\\DATA\\JONES.KOS"},
        {"&CLIENT&.PAK", ".PAK"},
        {"[&APPR&][&RAPPR&]", "[7][65535]"},
        {"&OUTDEV&", "LPT1"},
        {"&MASPATH&|&DEFPATH&|&DOCPATH&|&PIMPATH&", "C:\\KOR\\|C:\\DEFAULT\\|C:\\DOC\\|C:\\PIM\\"},
        {"&ADDPATH&|&TEXTPATH&|&PAKPATH&", "C:\\ADD\\|C:\\TEXT\\|C:\\PAK\\"},
        {"&COMPATH&|&COPYPATH&|&ARCPATH&", "C:\\COM\\|C:\\COPY\\|C:\\ARC\\"},
        {"&ORDER& &PRTLINE&", "I 66"},
        {"&PIC&&APIC&&PP3&", "NNFALSE"},
        {"[&TEMP&][&LTYPE&][&INA&]", "[][][]"},
        {"&&&&", "&"},
        {"K &DATPATH&&FILE&.TMP", "K C:\\DATA\\JONES.TMP"},
    };
    for (const auto& c : cases) {
        const Result r = expand(c.src);
        EXPECT_TRUE(r.returned) << c.src;
        EXPECT_EQ(r.text, c.want) << c.src;
        EXPECT_TRUE(r.warnings.empty()) << c.src;
    }
    // Names are matched in upper case only.
    EXPECT_TRUE(expand("&file&").warnings.size() == 1);

    ::setenv("TEMP", "C:\\TMP", 1);
    // A set output file comes before any printer's device. Once it is cleared, the selected
    // printer's device is used.
    st.output_file = "C:\\OUT\\X.TXT";
    EXPECT_EQ(expand("&TEMP& &OUTDEV&").text, "C:\\TMP C:\\OUT\\X.TXT");
    st.output_file.clear();
    st.current_printer = 2;
    EXPECT_EQ(expand("&OUTDEV&").text, "C:\\OUT\\LASER.PRN");
    rpt.client_number = 12;
    EXPECT_EQ(expand("KOR&CLIENT&.PAK").text, "KOR12.PAK");

    // With the current printer's record: its device, and the arguments of
    // its commands 10 and 11.
    printers.current.number = 4;
    printers.current.device = "LPT2";
    printers.current.commands[10] = "C\x1b*p";
    printers.current.commands[11] = "CInv";
    EXPECT_EQ(expand("&OUTDEV& [&LTYPE&] [&INA&]").text, "LPT2 [\x1b*p] [I]");
}

TEST_F(Macros, TheDefaultsReportUsesTheDefaultsDirectory) {
    // The first eight letters decide, in either case, so DEFAULTSX counts as the defaults report
    // and DEFAULT does not. A path changes only with &FILE& right behind it. For PIMPATH and
    // ADDPATH the file must also exist in the defaults directory, with KOP for the one and KOA for
    // the other.
    const struct {
        const char* report;
        const char* files;  // in DEFPATH besides the report
        std::string src, want;
    } cases[] = {
        {"DEFAULTS", "", "&DATPATH&&FILE&.KOS", "C:\\DEFAULT\\DEFAULTS.KOS"},
        {"defaults", "", "&DATPATH&&FILE&.KOS", "C:\\DEFAULT\\defaults.KOS"},
        {"DEFAULTSX", "", "&DATPATH&&FILE&", "C:\\DEFAULT\\DEFAULTSX"},
        {"DEFAULT", "", "&DATPATH&&FILE&", "C:\\DATA\\DEFAULT"},
        {"DEFAULTS", "", "&DATPATH&FILE", "C:\\DATA\\FILE"},
        {"DEFAULTS", "", "&DATPATH&&FILE", ""},  // the lone & fails
        {"DEFAULTS", "", "&PIMPATH&&FILE&.KOP", "C:\\PIM\\DEFAULTS.KOP"},
        {"DEFAULTS", "KOP", "&PIMPATH&&FILE&.KOP", "C:\\DEFAULT\\DEFAULTS.KOP"},
        {"DEFAULTS", "KOP", "&PIMPATH&", "C:\\PIM\\"},
        {"JONES", "KOP", "&PIMPATH&&FILE&.KOP", "C:\\PIM\\JONES.KOP"},
        {"DEFAULTS", "KOP", "&ADDPATH&&FILE&.KOA", "C:\\ADD\\DEFAULTS.KOA"},
        {"DEFAULTS", "KOA", "&ADDPATH&&FILE&.KOA", "C:\\DEFAULT\\DEFAULTS.KOA"},
    };
    for (const auto& c : cases) {
        // A file left by the case before would change the directory chosen, so each case starts
        // with an empty one.
        std::filesystem::remove_all(host("DEFAULT"));
        std::filesystem::create_directories(host("DEFAULT"));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the macro looks for it.
        if (*c.files) std::ofstream(host(std::string("DEFAULT/DEFAULTS.") + c.files)) << "x";
        st.report_base = c.report;
        EXPECT_EQ(expand(c.src).text, c.want) << c.report << " " << c.src;
    }
}

TEST_F(Macros, PhotoPages) {
    // Field 4 gives background 100, else field 5 gives 101, and anything else is 102. With 4
    // filled the foreground is 100 too. Otherwise the first filled of fields 1 to 3 picks it, from
    // 101 on with background 101 and from 104 on with 102. So {6, 2, 3} gives 102 and, through
    // field 2, 105. With none of the three filled it is empty.
    const struct {
        std::initializer_list<int> filled;
        const char* bg;
        const char* fg;
    } cases[] = {
        {{}, "102", ""},
        {{4, 5, 6, 1}, "100", "100"},
        {{5}, "101", ""},
        {{5, 1}, "101", "101"},
        {{5, 2}, "101", "102"},
        {{5, 3}, "101", "103"},
        {{6, 1}, "102", "104"},  // the second set
        {{6, 2, 3}, "102", "105"},
        {{6, 3}, "102", "106"},
        {{5, 6, 1}, "101", "101"},
        {{6}, "102", ""},
    };
    for (const auto& c : cases) {
        // fill only adds fields, so each case needs fresh values, or those of the last one would
        // still count.
        alloc_field_values();
        fill(2, c.filled);
        const Result r = expand("B&PHOTOBG2&F&PHOTOFG2&P&PHOTO2&");
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.text, std::string("B") + c.bg + "F" + c.fg + "PFALSE") << c.bg << " " << c.fg;
        // The other pages are empty.
        EXPECT_EQ(expand("&PHOTOBG1&&PHOTOFG3&").text, "102");
    }
    // A page with a photo whose data file cannot be written is FALSE.
    alloc_field_values();
    // The DATA directory is not created in this test, so the photo data file has nowhere to go.
    fill(1, {0, 4, 20});
    EXPECT_EQ(expand("&PHOTO1&").text, "FALSE");
    // Doubled ampersands reach the second pass as single ones; a lone
    // closing ampersand at the end fails the first.
    EXPECT_EQ(expand("&&PHOTOBG1&& &&PHOTOFG1&&").text, "100 100");
    EXPECT_EQ(expand("&&PHOTOBG1&").warnings.size(), 1u);
    char out[kMacroBufSize];
    // Null means that nothing was replaced, but the text is still copied to the buffer.
    EXPECT_EQ(hard_replace("plain", out, sizeof out), nullptr);
    EXPECT_STREQ(out, "plain");
    EXPECT_EQ(hard_replace("&PHOTOBG3&", out, sizeof out), out);
    EXPECT_STREQ(out, "102");
}

// PHOTOn& writes the page's photo data file: the one file holds the page
// asked for last.
TEST_F(Macros, PhotoWritesThePhotoDataFile) {
    // The photo file goes into the data path, whose directory must exist for &PHOTOn& to give
    // TRUE.
    std::filesystem::create_directories(host("DATA"));
    const std::string file = host("DATA/JONES.KO!");
    for (int n : {1, 2}) {
        const int page = page_index('H', n - 1);
        // Field 0 carries a text that shows which page was written, and field 4 makes the page
        // count as having a photo.
        ASSERT_TRUE(set_field_value(form_pages[page].fields[0], ("page " + std::to_string(n)).c_str()));
        fill(n, {4});
    }
    EXPECT_EQ(expand("&PHOTO1&").text, "TRUE");
    EXPECT_NE(test_support::slurp(file).find("\r\npage 1\r\n"), std::string::npos);
    // Macros are worked from left to right, so page 2 is written last. It replaces the file rather
    // than adding to it, which is why page 1 is gone.
    EXPECT_EQ(expand("&PHOTO1& &PHOTO2&").text, "TRUE TRUE");
    EXPECT_NE(test_support::slurp(file).find("\r\npage 2\r\n"), std::string::npos);
    EXPECT_EQ(test_support::slurp(file).find("page 1"), std::string::npos);
    // A page with nothing to print writes nothing.
    EXPECT_EQ(expand("&PHOTO3&").text, "FALSE");
    // A FALSE page leaves the earlier file as it was.
    EXPECT_NE(test_support::slurp(file).find("page 2"), std::string::npos);
}

TEST_F(Macros, FailuresWarnAndExpandNothing) {
    const std::string full(124, 'a');
    // &DATPATH& gives 8 characters: 116 + 8 = 124 passes both, 117 + 8 = 125 gets through the
    // first pass and fails the second, and 119 + 8 = 127 leaves no room for the closing zero in
    // 127 bytes. A warning names the pass that failed and quotes up to 35 characters of that
    // pass's input, so the second one shows A&B JONES. Failures empty the result, while a text
    // without macros is copied with no warning.
    const struct {
        const char* what;
        std::string src;
        bool returned;
        std::string text, warning;
    } cases[] = {
        {"no ampersand", "C 27 69", false, "C 27 69", ""},
        {"124 characters", full, false, full, ""},
        {"125 characters", full + "b", false, "", "replace() block 3, com 4 <" + full.substr(0, 35) + ">"},
        {"130 characters", std::string(130, 'c'), false, "", "replace() block 3, com 4 <" + std::string(35, 'c') + ">"},
        {"a lone ampersand", "S COPY A & B", false, "", "replace() block 3, com 4 <S COPY A & B>"},
        {"unknown name", "&NOSUCH& X", false, "", "hard_replace() block 3, com 4 <&NOSUCH& X>"},
        {"one & for the second pass", "A&&B &FILE&", false, "", "hard_replace() block 3, com 4 <A&B JONES>"},
        // A value may fill the first pass's result to its last byte, but the
        // second pass copies no more than 124 characters of it.
        {"a value to 124", std::string(116, 'd') + "&DATPATH&", true, std::string(116, 'd') + "C:\\DATA\\", ""},
        {"a value to 125", std::string(117, 'd') + "&DATPATH&", false, "",
         "hard_replace() block 3, com 4 <" + std::string(35, 'd') + ">"},
        {"a value past the end", std::string(119, 'd') + "&DATPATH&", false, "",
         "replace() block 3, com 4 <" + std::string(35, 'd') + ">"},
        {"copied text after a value", "&DATPATH&" + std::string(116, 'e'), true, "C:\\DATA\\" + std::string(116, 'e'), ""},
        {"copied text past its limit", "&DATPATH&" + std::string(117, 'e'), false, "",
         "replace() block 3, com 4 <&DATPATH&" + std::string(26, 'e') + ">"},
    };
    for (const auto& c : cases) {
        const Result r = expand(c.src);
        EXPECT_EQ(r.returned, c.returned) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
        // Without an expected warning the list must be empty; a list holding one empty string
        // would not match.
        EXPECT_EQ(r.warnings, c.warning.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.warning})
            << c.what;
    }
}

TEST_F(Macros, ABufferAbove127IsFatal) {
    pak_notices.error = [](const char* text) { throw std::runtime_error(text); };
    // One byte above the limit is enough for the error, even though the text itself is a single
    // letter.
    char out[128];
    try {
        replace("x", out, sizeof out);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "replace() hstr[] to small");
    }
    // Smaller buffers are allowed: JONES and its closing zero take 6 of the 8 bytes.
    char small[8];
    EXPECT_EQ(replace("&FILE&", small, sizeof small), small);
    EXPECT_STREQ(small, "JONES");
}

}  // namespace
