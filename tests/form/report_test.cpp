// Report files: layout, checksum, conversion, damaged and foreign files, and
// saves that never destroy the old report.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "launch/launch.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/launch_block.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using Bytes = std::string;

namespace {

// Saves and opens reports on a temporary drive and compares the raw bytes, the field values and
// the shared record `rpt`. A typical test fills the fields, calls save_report, takes the bytes
// with file(), changes them with put() and calls open_report, whose result tells how the load
// went, whether the checksum held and whether the saved position counts. SetUp attaches a launch
// block and allocates the value buffers before new_report. `rpt`, the buffers and the attached
// block belong to the whole process, so TearDown resets them for the next test.
constexpr const char* kReport = "C:\\DATA\\JONES.KOR";

class ReportFile : public test_support::TempDrive {
protected:
    std::string block_path;
    // Writable view of the attached block; set_zero_text changes the text through it while the
    // block is in use.
    uint8_t* block = nullptr;

    void SetUp() override {
        TempDrive::SetUp();
        fs::create_directories(root + "/DATA");

        std::string err;
        block_path = plat::launch_block_create("/tmp", err);
        ASSERT_FALSE(block_path.empty()) << err;
        block = plat::launch_block_open(block_path, err);
        ASSERT_NE(block, nullptr) << err;
        block[plat::lb::kMarker] = plat::kLogonMarker;
        block[plat::lb::kModuleCode] = plat::kKorModuleCode;
        // The extension that the tested reports carry; the fourth byte is its NUL.
        std::memcpy(block + plat::lb::kHeadSize + plat::lb::kReportExt, "KOR", 4);
        set_zero_text("0");
        ::setenv("TARV_BLOCK", block_path.c_str(), 1);
        attach_launch_block(plat::kKorModuleCode);

        // No keys are queued, and a wait for one throws instead of hanging the test.
        plat::headless_start({});
        plat::headless_throw_on_exhaustion(true);
        alloc_field_values();
        rpt = {};
        // Comes last because it needs the buffers to write to and the block's zero text for the
        // computed field.
        new_report();
    }
    void TearDown() override {
        rpt = {};
        free_field_values();
        launch_detach();
        ::unsetenv("TARV_BLOCK");
        plat::launch_block_remove(block_path);
        TempDrive::TearDown();
    }

    // The text must be shorter than the 16 bytes cleared here, so that a NUL is left behind it. A
    // change takes effect at the next new_report, without a new attach.
    void set_zero_text(const char* text) {
        uint8_t* z = block + plat::lb::kHeadSize + plat::lb::kZeroText;
        std::memset(z, 0, 16);
        std::memcpy(z, text, std::strlen(text));
    }
    std::string host(const char* name = "JONES.KOR") const { return root + "/DATA/" + name; }
    // Reads through the host path and in binary, past the DOS names, so the tests see the bytes as
    // stored. A file that does not exist gives an empty string.
    Bytes file(const char* name = "JONES.KOR") const {
        std::ifstream in(host(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void put(const Bytes& bytes, const char* name = "JONES.KOR") const {
        std::ofstream(host(name), std::ios::binary | std::ios::trunc) << bytes;
    }

    // A distinct value for every field, some with bytes above 0x7F.
    static std::string value_for(int n, char flavour) {
        // The long tail fills the wider fields to their length. Field 3 with 'N' starts with N3,
        // the byte 0x82 and " value of field 3", then runs on in d's; a field of one character
        // gets just the N.
        std::string v = std::string(1, flavour) + std::to_string(n) + "\x82 value of field " +
                        std::to_string(n) + std::string(400, char('a' + n % 26));
        return v.substr(0, size_t(field_by_number(n)->len));
    }
    static void fill(char flavour) {
        for (int n = 0; n < kFieldCount; ++n)
            set_field_value(*field_by_number(n), value_for(n, flavour).c_str());
    }
    // Copies the texts, so the result can still be compared after the buffers are filled again or
    // allocated anew.
    static std::vector<std::string> values() {
        std::vector<std::string> v;
        for (int n = 0; n < kFieldCount; ++n) v.push_back(field_by_number(n)->value);
        return v;
    }
    // Works the checksum out apart from checksum_add, so that a mistake in one of them shows.
    // int8_t makes the remainder signed: 0xFF is -1 and takes one off the sum, which wraps at 256.
    static uint8_t sum_of(const Bytes& bytes, size_t from) {
        uint8_t s = 0;
        for (size_t i = from; i < bytes.size(); ++i) s = uint8_t(s + int8_t(bytes[i]) % 8);
        return s;
    }
    // A file in the given version's layout with the given values.
    static Bytes report_file(int version, const std::vector<std::string>& vals,
                             const char* sig = "KOR:") {
        // The layout the tests count on: signature at 0, version at 6, the three numbers at 12 to
        // 17, position at 18 to 20, stateline at 33 to 107, carried bytes at 108 to 126, checksum
        // at 127, Ctrl-Z at 128 and the values from 129 on.
        Bytes b(128, '\0');
        std::memcpy(b.data(), sig, std::strlen(sig));
        b[6] = char(version);
        b += '\x1a';
        // Even an empty value has its NUL. Values carry no number or length, so a field is found
        // only by counting the NULs before it.
        for (const auto& v : vals) b += v + '\0';
        // The sum starts behind the Ctrl-Z, so a test can change header bytes such as the position
        // and the checksum still holds.
        b[127] = char(sum_of(b, 129) % 255);
        return b;
    }
};

TEST_F(ReportFile, RoundTripKeepsValuesPositionNumbersAndCarriedHeader) {
    fill('N');
    const auto saved = values();
    rpt.current_letter = 'C';
    rpt.page_in_section = 0;
    rpt.current_field = 3;
    rpt.client_number = 7;
    // 300 and 65535 need both bytes of a number: 300 is 0x012C and lies in the file as 2C 01.
    rpt.appraiser_number = 300;
    rpt.rappr_number = 65535;
    std::strcpy(rpt.report_stateline, "K~A1~0101");
    // Bytes from 108 on travel in loaded_header from a load to the next save and must come out
    // unchanged, with the two at 125 and 126.
    std::memcpy(rpt.loaded_header + 108, "CARRIED TEXT", 13);
    rpt.loaded_header[125] = 0x34;
    rpt.loaded_header[126] = 0x12;

    ASSERT_EQ(save_report(kReport), save_ok);
    EXPECT_EQ(plat::screen_row(24), std::string(80, ' '));  // the shell shows what it likes
    const Bytes b = file();
    ASSERT_EQ(long(b.size()), report_size());
    EXPECT_EQ(b.substr(0, 8), Bytes("KOR:\0\0\x05\0", 8));
    EXPECT_EQ(b.substr(12, 9), Bytes("\x07\x00\x2c\x01\xff\xff" "C\x00\x03", 9));
    EXPECT_EQ(b.substr(33, 10), Bytes("K~A1~0101\0", 10));
    EXPECT_EQ(b.substr(108, 13), Bytes("CARRIED TEXT\0", 13));
    EXPECT_EQ(b.substr(125, 2), "\x34\x12");
    EXPECT_EQ(uint8_t(b[127]), sum_of(b, 129) % 255);
    EXPECT_EQ(b[128], '\x1a');

    alloc_field_values();
    // Cleared together with the buffers, so that what is compared below has come from the file.
    rpt.client_number = rpt.appraiser_number = rpt.rappr_number = 0;
    const ReportOpen r = open_report(kReport);
    ASSERT_EQ(r.load, load_ok);
    EXPECT_TRUE(r.checksum_ok);
    EXPECT_TRUE(r.position);
    EXPECT_EQ(report_open_message(r, kReport), "");
    EXPECT_EQ(values(), saved);
    EXPECT_EQ(rpt.running_checksum % 255, uint8_t(b[127]));
    EXPECT_EQ(rpt.client_number, 7);
    EXPECT_EQ(rpt.appraiser_number, 300);
    EXPECT_EQ(rpt.rappr_number, 65535);
    EXPECT_EQ(rpt.resume_flag, 1);
    // Letter and page come back in the resume fields, while the field index goes to entry_field.
    EXPECT_EQ(rpt.resume_letter, 'C');
    EXPECT_EQ(rpt.resume_page, 0);
    EXPECT_EQ(rpt.entry_field, 3);
    char stateline[80];
    header_stateline(stateline, sizeof stateline);
    EXPECT_STREQ(stateline, "K~A1~0101");

    // A program that does not know the position (the print program) saves
    // the loaded one again; kor's empty stateline clears the old one.
    rpt.current_letter = 0;
    rpt.report_stateline[0] = 0;
    ASSERT_EQ(save_report(kReport), save_ok);
    const Bytes again = file();
    EXPECT_EQ(again.substr(18, 3), Bytes("C\x00\x03", 3));
    EXPECT_EQ(again[33], '\0');
    EXPECT_EQ(again.substr(108, 19), b.substr(108, 19));
}

TEST_F(ReportFile, OneChangedValueByteBreaksTheChecksum) {
    fill('N');
    rpt.current_letter = 'B';
    rpt.current_field = 2;
    rpt.client_number = 9;
    ASSERT_EQ(save_report(kReport), save_ok);
    Bytes b = file();
    // The 'N' it replaces counted 78 % 8 = 6 and 'M' counts 5, so the sum no longer agrees with
    // byte 127.
    b[129] = 'M';  // first byte of the first value
    put(b);
    const ReportOpen r = open_report(kReport);
    ASSERT_EQ(r.load, load_ok);
    // A wrong checksum does not throw the values away, but the position and the numbers of the
    // header are not taken over: the client number 9 in the file comes out as 0.
    EXPECT_FALSE(r.checksum_ok);
    EXPECT_FALSE(r.position);
    EXPECT_EQ(field_by_number(0)->value[0], 'M');
    EXPECT_NE(rpt.running_checksum % 255, uint8_t(b[127]));
    EXPECT_EQ(rpt.resume_flag, 0);
    EXPECT_EQ(rpt.client_number, 0);
}

TEST_F(ReportFile, ChecksumAddsSignedRemaindersAndStoresModulo255) {
    struct Case {
        Bytes bytes;
        // The sum before the modulo, as one byte. 0x87 is -121, whose remainder by 8 is -1, kept
        // as 255; 300 times 'G' adds 2100, which wraps to 52.
        uint8_t sum;
    } cases[] = {
        {"A", 1}, {"AB", 3}, {Bytes("\x80", 1), 0}, {"\xff", 255}, {"\xf9", 249},
        {"\x87", 255}, {Bytes(8, '\x07'), 56}, {Bytes(300, 'G'), uint8_t(300 * 7)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checksum_add(0, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.sum)
            << c.bytes.substr(0, 4);

    // A sum of 255 is stored as 0, and the file still opens as sound.
    set_zero_text("");
    // With an empty zero text the computed field is empty as well, so the one byte 0xFF set next
    // is all that counts and the sum is exactly 255.
    new_report();
    set_field_value(*field_by_number(0), "\xff");
    rpt.current_letter = 'A';
    rpt.current_field = 0;
    ASSERT_EQ(save_report(kReport), save_ok);
    EXPECT_EQ(file()[127], '\0');
    ASSERT_TRUE(open_report(kReport).checksum_ok);
    EXPECT_EQ(rpt.resume_flag, 1);
}

TEST_F(ReportFile, VersionFourConvertsWithTheNewFieldsEmpty) {
    std::vector<ConversionEntry> list;
    ASSERT_TRUE(conversion_list(4, list));
    std::vector<std::pair<int, int>> got;
    for (auto e : list) got.push_back({e.position, e.count});
    // Each pair gives a place in the present numbering and how many new fields stand there.
    // Together they make 27, and 243 fields less 27 leave the 216 values of version 4.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{
                       {16, 1}, {18, 1}, {20, 1}, {22, 1}, {24, 1}, {26, 2}, {223, 20}}));
    // Version 5 is the present layout and needs no list; the other versions cannot be converted.
    for (int v : {0, 1, 2, 3, 5, 6, 255}) EXPECT_FALSE(conversion_list(v, list)) << v;

    std::vector<int> fresh = {16, 18, 20, 22, 24, 26, 27};
    for (int n = 223; n < 243; ++n) fresh.push_back(n);
    // Value i of the old file belongs in field old_to_new[i]: 0 to 15 keep their number, and value
    // 16 goes to field 17 because 16 is new.
    std::vector<int> old_to_new;
    for (int n = 0; n < kFieldCount; ++n)
        if (std::find(fresh.begin(), fresh.end(), n) == fresh.end()) old_to_new.push_back(n);
    ASSERT_EQ(old_to_new.size(), 216u);
    std::vector<std::string> old_values;
    for (int n : old_to_new) old_values.push_back(value_for(n, 'V'));

    fill('Z');  // stale values must not survive
    put(report_file(4, old_values));
    ASSERT_EQ(open_report(kReport).load, load_ok);
    for (int n = 0; n < kFieldCount; ++n) {
        const bool is_new = std::find(fresh.begin(), fresh.end(), n) != fresh.end();
        EXPECT_EQ(field_by_number(n)->value, is_new ? std::string() : value_for(n, 'V')) << n;
    }
    rpt.current_letter = 'A';
    ASSERT_EQ(save_report(kReport), save_ok);
    const Bytes b = file();
    // A converted report is saved in the present layout, so the load below takes it without a
    // conversion.
    EXPECT_EQ(b[6], '\x05');
    EXPECT_EQ(long(b.size()), report_size());
    const auto converted = values();
    alloc_field_values();
    ASSERT_EQ(load_report(kReport), load_ok);
    EXPECT_EQ(values(), converted);
}

TEST_F(ReportFile, OldVersionIsRefusedWithTheMaintMessage) {
    // Signature and checksum are right here, so the refusal goes by the 3 in the version byte.
    put(report_file(3, std::vector<std::string>(200, "x")));
    fill('Z');
    const ReportOpen r = open_report(kReport);
    EXPECT_EQ(r.load, load_old_version);
    EXPECT_EQ(report_open_message(r, kReport), "First Run Maint to Convert Old KOR File.");
    EXPECT_STREQ(field_by_number(0)->value, "");  // nothing of it is used
    // The message is handed to the caller to show; opening the report draws nothing itself.
    EXPECT_EQ(plat::screen_row(23), std::string(80, ' '));
}

TEST_F(ReportFile, MissingShortOrForeignFilesStartANewReportSilently) {
    // One copy is 65 bytes. The case below uses two, 130 bytes, to get past the 128-byte header,
    // since the files shorter than that count as empty.
    const Bytes letter = "Dear Sir,\r\nplease find enclosed the appraisal of 12 Elm Street.\r\n";
    struct Case {
        const char* what;
        bool file;
        Bytes bytes;
        ReportLoad load;
    } cases[] = {
        {"missing", false, "", load_missing},
        {"empty", true, "", load_empty},
        {"cut after the signature", true, "KOR", load_empty},
        {"cut in the header", true, report_file(5, {}).substr(0, 60), load_empty},
        {"one byte short of a header", true, report_file(5, {}).substr(0, 127), load_empty},
        {"another form", true, report_file(5, std::vector<std::string>(243, "p"), "PKR:"),
         load_foreign},
        {"a longer code", true, report_file(5, std::vector<std::string>(243, "p"), "KORX"),
         load_foreign},
        {"text", true, letter + letter, load_foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(host());
        if (c.file) put(c.bytes);
        // Values that show whether opening cleared the buffers; without them the checks for empty
        // fields could pass on what was there before.
        fill('Z');
        rpt.resume_flag = 0;
        const ReportOpen r = open_report(kReport);
        EXPECT_EQ(r.load, c.load);
        EXPECT_TRUE(report_starts_new(r.load));
        EXPECT_EQ(report_open_message(r, kReport), "");
        for (int n = 0; n < kFieldCount; ++n) {
            // A new report writes the zero text into its computed field, so that one need not be
            // empty.
            if (field_type(*field_by_number(n)) != COMPUTED) {
                EXPECT_STREQ(field_by_number(n)->value, "") << n;
            }
        }
        EXPECT_EQ(rpt.resume_flag, 0);
        // The header in memory is a new one of version 5, not the bytes of the file that was
        // turned down.
        EXPECT_EQ(Bytes(reinterpret_cast<char*>(rpt.loaded_header), 8), Bytes("KOR:\0\0\x05\0", 8));
        EXPECT_FALSE(fs::exists(host("JONES.KO$")));
        // The new report replaces the file without copying it aside.
        ASSERT_EQ(save_report(kReport), save_ok);
        EXPECT_FALSE(fs::exists(host("JONES.KO$")));
    }
}

TEST_F(ReportFile, ValuesAreReadWithinTheirLength) {
    std::vector<std::string> vals(243, "");
    // The 25 characters too many are read up to their NUL and dropped, so field 2 still starts at
    // the right place.
    vals[1] = std::string(40, 'L');  // A-1-2 holds 15
    vals[2] = "next";
    vals[242] = "last";
    const Bytes b = report_file(5, vals);
    put(b);
    ASSERT_EQ(open_report(kReport).load, load_ok);
    EXPECT_EQ(field_by_number(1)->value, std::string(15, 'L'));
    EXPECT_STREQ(field_by_number(2)->value, "next");
    EXPECT_STREQ(field_by_number(242)->value, "last");
    // Every byte read counts, so the file's own checksum still matches.
    EXPECT_EQ(rpt.running_checksum % 255, uint8_t(b[127]));
}

TEST_F(ReportFile, EmptyReportSizeFollowsTheZeroText) {
    struct Case {
        const char* zero;
        // The zero text "0" is shown as a number with two decimals and N/A as it stands, both
        // right-aligned in 10 places; an empty text leaves the field empty.
        const char* due;
    } cases[] = {{"0", "      0.00"}, {"", ""}, {"N/A", "       N/A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zero);
        set_zero_text(c.zero);
        new_report();
        EXPECT_STREQ(field_by_number(field_id_to_number("F-1-21"))->value, c.due);
        // 129 bytes up to the Ctrl-Z and one NUL for each of 243 fields make 372; the 10
        // characters of F-1-21, the one filled field, bring it to 382.
        EXPECT_EQ(report_size(), long(129 + 243 + std::strlen(c.due)));
        ASSERT_EQ(save_report(kReport), save_ok);
        EXPECT_EQ(long(file().size()), report_size());
    }
}

TEST_F(ReportFile, SavedPositionCountsOnlyWhenPageAndFieldExist) {
    struct Case {
        char letter;
        // Both count from zero, so D with page 2 is the third page of section D. The field byte is
        // signed: 0xFF is -1, which is accepted here, while 0xFE is -2 and is not.
        uint8_t page, field;
        bool accepted;
    } cases[] = {
        // A-1 has seven fields: index 7 is the page's end, not a field.
        {'C', 0, 3, true},     {'A', 0, 6, true},  {'A', 0, 7, false}, {'A', 0, 8, false},
        {'D', 2, 2, true},     {'D', 3, 0, false}, {'E', 0, 0xFF, true}, {'E', 0, 0xFE, false},
        {'B', 0, 20, true},    {'F', 0, 0, false}, {'a', 0, 0, false}, {'\0', 0, 0, false},
    };
    ASSERT_EQ(save_report(kReport), save_ok);
    const Bytes good = file();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + "-" + std::to_string(c.page) + "-" +
                     std::to_string(c.field));
        // Bytes 18 to 20 lie before the summed range, so the checksum holds in each case and only
        // the position decides.
        Bytes b = good;
        b[18] = c.letter;
        b[19] = char(c.page);
        b[20] = char(c.field);
        put(b);
        // Cleared so that the flag of the case before cannot pass for this one's.
        rpt.resume_flag = 0;
        rpt.entry_field = -1;
        const ReportOpen r = open_report(kReport);
        ASSERT_TRUE(r.checksum_ok);
        EXPECT_EQ(r.position, c.accepted);
        EXPECT_EQ(rpt.resume_flag, c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(rpt.resume_letter, c.letter);
            EXPECT_EQ(rpt.resume_page, c.page);
            EXPECT_EQ(rpt.entry_field, int(int8_t(c.field)));
        }
    }
}

TEST_F(ReportFile, StatelineIsReadAndWrittenWithinItsBytes) {
    rpt.report_stateline[0] = 0;
    // With its NUL this text needs 76 bytes, one more than the header has. It is then stored as
    // empty, not cut to fit.
    std::memset(rpt.report_stateline, 'S', 75);  // too long to be stored
    rpt.report_stateline[75] = 0;
    ASSERT_EQ(save_report(kReport), save_ok);
    Bytes b = file();
    EXPECT_EQ(b.substr(33, 75), Bytes(75, '\0'));
    b.replace(33, 75, Bytes(75, 'T'));  // no NUL inside its 75 bytes
    put(b);
    ASSERT_EQ(load_report(kReport), load_ok);
    char out[100];
    header_stateline(out, sizeof out);
    // 74 of the 75 bytes are taken, as many as a stateline with its NUL could have held.
    EXPECT_EQ(std::string(out), std::string(74, 'T'));
    char small[5];
    // The caller's room counts as well: 5 bytes hold four characters and the NUL.
    header_stateline(small, sizeof small);
    EXPECT_STREQ(small, "TTTT");
}

TEST_F(ReportFile, DamagedReportKeepsWhatWasReadAndGoesAsideBeforeTheSave) {
    fill('N');
    const auto saved = values();
    rpt.current_letter = 'C';
    rpt.current_field = 1;
    ASSERT_EQ(save_report(kReport), save_ok);
    const Bytes whole = file();
    const int cut_field = 30;
    size_t cut = 129;
    // Each whole value takes its length and one NUL, so the sum ends at the offset where field 30
    // starts.
    for (int n = 0; n < cut_field; ++n) cut += saved[size_t(n)].size() + 1;
    cut += 5;  // into the value of field 30

    struct Case {
        const char* what;
        Bytes bytes;
        int kept;  // fields read whole
    } cases[] = {
        {"cut in the values", whole.substr(0, cut), cut_field},
        {"a header only", whole.substr(0, 128), 0},
        {"a header and Ctrl-Z only", whole.substr(0, 129), 0},
        {"no Ctrl-Z", whole.substr(0, 128) + "x" + whole.substr(129), 0},
    };
    // The last case still has all its values, but with another byte in place of the Ctrl-Z none of
    // them is read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy from the case before would otherwise pass for this one's.
        fs::remove(host("JONES.KO$"));
        put(c.bytes);
        fill('Z');
        rpt.resume_flag = 0;
        const ReportOpen r = open_report(kReport);
        ASSERT_EQ(r.load, load_damaged);
        EXPECT_TRUE(report_was_read(r.load));
        EXPECT_TRUE(r.aside_copied);
        EXPECT_EQ(report_open_message(r, kReport),
                  "Damaged report: the values read are kept; the file is copied to JONES.KO$");
        EXPECT_EQ(plat::screen_row(23), std::string(80, ' '));  // no key is waited for
        EXPECT_EQ(rpt.resume_flag, 0);
        const auto now = values();
        for (int n = 0; n < kFieldCount; ++n) {
            std::string want;
            if (n < c.kept)
                want = saved[size_t(n)];
            else if (n == c.kept && c.kept > 0)
                want = saved[size_t(n)].substr(0, 5);
            else if (field_type(*field_by_number(n)) == COMPUTED)
                continue;
            EXPECT_EQ(now[size_t(n)], want) << n;
        }
        EXPECT_TRUE(fs::exists(host("JONES.KO$")));
        EXPECT_EQ(file("JONES.KO$"), c.bytes);
        ASSERT_EQ(save_report(kReport), save_ok);
        // The save writes a whole report but must leave the copy alone, which by then is the only
        // place that still holds the damaged bytes.
        EXPECT_EQ(file("JONES.KO$"), c.bytes);
        EXPECT_EQ(long(file().size()), report_size());
    }
}

TEST_F(ReportFile, DamagedReportIsNotReplacedUntilItsCopyIsMade) {
    fill('N');
    ASSERT_EQ(save_report(kReport), save_ok);
    // 400 bytes keep the header and the Ctrl-Z and end among the values, so the report counts as
    // damaged, not as empty.
    const Bytes damaged = file().substr(0, 400);
    put(damaged);
    put("in the way", "JONES.KO$");
    ::chmod(host("JONES.KO$").c_str(), 0444);  // a read-only file cannot be replaced
    const ReportOpen r = open_report(kReport);
    ASSERT_EQ(r.load, load_damaged);
    EXPECT_FALSE(r.aside_copied);
    EXPECT_EQ(report_open_message(r, kReport),
              "Damaged report: the values read are kept; it cannot be copied to JONES.KO$");
    // The save tries the copy again and gives up when that fails, because writing would destroy
    // the damaged original.
    EXPECT_EQ(save_report(kReport), save_failed);
    EXPECT_EQ(file(), damaged);

    ::chmod(host("JONES.KO$").c_str(), 0644);
    // This time the copy succeeds inside the save itself; the report does not have to be opened
    // again.
    ASSERT_EQ(save_report(kReport), save_ok);
    EXPECT_EQ(file("JONES.KO$"), damaged);
    EXPECT_EQ(long(file().size()), report_size());
}

TEST_F(ReportFile, UnreadableReportIsNeitherUsedNorReplaced) {
    // A directory of the report's name can be found but not read.
    fs::create_directories(host() + "/inside");
    fill('Z');
    const ReportOpen r = open_report(kReport);
    EXPECT_EQ(r.load, load_unreadable);
    // Neither read nor new: callers have to treat an unreadable report as a third outcome.
    EXPECT_FALSE(report_was_read(r.load));
    EXPECT_FALSE(report_starts_new(r.load));
    EXPECT_STREQ(field_by_number(0)->value, "");
    // Only the start is compared, as the reason after the colon may differ.
    EXPECT_EQ(report_open_message(r, kReport).rfind("Cannot read C:\\DATA\\JONES.KOR: ", 0), 0u)
        << report_open_message(r, kReport);
    EXPECT_TRUE(fs::exists(host() + "/inside"));
}

// 100 bytes are fewer than the header alone takes, so no report fits.
long long no_space(int) { return 100; }
long long unknown_space(int) { return -1; }

TEST_F(ReportFile, TooLittleFreeSpaceWritesNothing) {
    fill('O');
    ASSERT_EQ(save_report(kReport), save_ok);
    const Bytes old = file();
    fill('N');
    set_free_space_probe(no_space);
    EXPECT_EQ(save_report(kReport), save_disk_full);
    // The check comes before the file is touched: it still holds the 'O' values although the
    // buffers have the 'N' ones.
    EXPECT_EQ(file(), old);

    // The free space of the drive cannot be told: the write decides.
    set_free_space_probe(unknown_space);
    EXPECT_EQ(save_report(kReport), save_ok);
    EXPECT_NE(file(), old);
}

TEST_F(ReportFile, FailedWritesLeaveTheOldReport) {
    fill('O');
    ASSERT_EQ(save_report(kReport), save_ok);
    const Bytes old = file();
    fill('N');

    // The file-size limit stops the write half way.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child hands the result of the save over as its exit status. _exit leaves at once, so the
    // child does not run the teardown that belongs to the parent.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // child, so save_report gets to answer for it.
        struct rlimit lim{};
        // Lowering the hard limit cannot be undone by an ordinary process, which is why a child
        // takes it and not the test program.
        lim.rlim_cur = lim.rlim_max = 1000;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(save_report(kReport));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), save_failed);
    EXPECT_EQ(file(), old);

    // A read-only report and a path that cannot be.
    ::chmod(host().c_str(), 0444);
    EXPECT_EQ(save_report(kReport), save_failed);
    EXPECT_EQ(file(), old);
    // A missing directory is not created for the save, and a name that breaks 8.3 makes the save
    // fail.
    EXPECT_EQ(save_report("C:\\NOWHERE\\JONES.KOR"), save_failed);
    EXPECT_EQ(save_report("C:\\DATA\\TOO-LONG-NAME.KOR"), save_failed);
    EXPECT_FALSE(fs::exists(root + "/NOWHERE"));
}

TEST_F(ReportFile, AKilledSaveLeavesTheOldReportOrTheNewOne) {
    fill('O');
    ASSERT_EQ(save_report(kReport), save_ok);
    // This and `b` are the two whole files the child's saves can leave; other content would mean
    // that a half-written report can stand under the report's name.
    const Bytes a = file();
    fill('N');
    ASSERT_EQ(save_report(kReport), save_ok);
    const Bytes b = file();
    ASSERT_NE(a, b);

    // The fixed seed repeats the same delays in each run, though the point in the save where the
    // kill falls still varies.
    std::mt19937 rng(20240607);
    for (int round = 0; round < 40; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Saves without end, changing between the two contents, until the kill comes. Code 3
            // marks a save that failed.
            for (int i = 0;; ++i) {
                fill(i % 2 ? 'N' : 'O');
                if (save_report(kReport) != save_ok) ::_exit(3);
            }
        }
        ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 4000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        // The child has to be gone before the file is read, or it could still be changing it.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // An exit with code 3 is no signal and fails here, as would happen if the remains of an
        // earlier killed save kept the next one from working.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own";
        const Bytes now = file();
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
}

}  // namespace
