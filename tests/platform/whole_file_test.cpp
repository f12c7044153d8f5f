/*
 * Compares reading a whole DOS file in one call with two references: the exact bytes put on the
 * temporary drive for a binary read, and a C text stream over the same file for a text read. The
 * size limit and the results for a missing file and a device name are checked too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/dosfs.h"
#include "platform/whole_file.h"
#include "tests/support/temp_drive.h"

using namespace plat;

namespace {

class WholeFileTest : public test_support::TempDrive {};

// What a text stream of dosfs reads, the oracle for the text reading.
std::string stream_text(const char* dos_path) {
    std::string out;
    FILE* f = dos_fopen(dos_path, "r");
    // A failed open must not pass for an empty file, which is one of the samples.
    if (!f) return "(none)";
    for (int c; (c = std::fgetc(f)) != EOF;) out += char(c);
    std::fclose(f);
    return out;
}

TEST_F(WholeFileTest, TextReadsAsATextStreamDoes) {
    for (const std::string& bytes : {std::string("a\r\nb\r\n"), std::string("lone\rcr\r"),
                                    std::string("cut\x1A here"), std::string("\r\r\n\x1A"),
                                    std::string()}) {
        put("T.TXT", bytes);
        std::string text, error;
        ASSERT_EQ(dos_read_whole_file("T.TXT", 100, true, text, error), WholeFile::ok) << error;
        EXPECT_EQ(text, stream_text("T.TXT"));
        ASSERT_EQ(dos_read_whole_file("T.TXT", 100, false, text, error), WholeFile::ok);
        EXPECT_EQ(text, bytes);
    }
}

TEST_F(WholeFileTest, TheLimitAndWhatIsNotThere) {
    put("TEN.TXT", "0123456789");
    std::string out, error;
    EXPECT_EQ(dos_read_whole_file("TEN.TXT", 10, false, out, error), WholeFile::ok);
    EXPECT_EQ(out, "0123456789");
    // The limit is inclusive: ten bytes pass at 10 and fail at 9, and the failure also empties
    // what the read before left in out.
    EXPECT_EQ(dos_read_whole_file("TEN.TXT", 9, false, out, error), WholeFile::too_large);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(error.find(root + "/TEN.TXT: larger than 9 bytes"), std::string::npos) << error;
    EXPECT_EQ(dos_read_whole_file("NONE.TXT", 10, false, out, error), WholeFile::missing);
    EXPECT_EQ(dos_read_whole_file("PRN", 10, false, out, error), WholeFile::not_regular);
    // A file that is not there does not count as unusable.
    EXPECT_FALSE(dos_unusable_file("NONE.TXT", 10, error));
    EXPECT_FALSE(dos_unusable_file("TEN.TXT", 10, error));
    EXPECT_TRUE(dos_unusable_file("TEN.TXT", 9, error));
}

}  // namespace
