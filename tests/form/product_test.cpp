// The release version from the product information file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "form/product.h"
#include "launch/launch.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;

namespace {

class ProductInfo : public test_support::TempDrive {
protected:
    void SetUp() override {
        TempDrive::SetUp();
        std::strcpy(prod.release_version, "1.63.??");
    }
    void TearDown() override {
        std::strcpy(prod.release_version, "1.63.??");
        TempDrive::TearDown();
    }
};

// Gives n - 1 numbered lines and then `last`, so lines(7, x) after the format line makes x the
// eighth line, counting the format line.
std::string lines(int n, const std::string& last) {
    std::string s;
    for (int i = 1; i < n; ++i) s += "line " + std::to_string(i) + "\n";
    return s + last;
}

TEST_F(ProductInfo, TheEighthLineAfterTheFormatIsTheReleaseVersion) {
    struct Case {
        const char* what;
        std::string file;
        const char* version;
    };
    // The text before the Ctrl-Z is passed over; counting starts behind it with the format line,
    // which has to begin with 1.
    const std::string head = "Product information\r\nfor people to read\r\n\x1a";
    const Case cases[] = {
        {"the example", head + "1\n" + lines(7, "2.10  \n"), "2.10"},
        {"CR LF and tabs", head + "1\r\n" + lines(7, "2.11\t \r\n"), "2.11"},
        {"rest of the format line", head + "1 format\n" + lines(7, "2.12\n"), "2.12"},
        {"no line feed at the end", head + "1\n" + lines(7, "2.13"), "2.13"},
        {"cut at 15", head + "1\n" + lines(7, "12345678901234567890\n"), "123456789012345"},
        {"only five lines", head + "1\n" + lines(4, "2.14\n"), "1.63.??"},
        {"empty release line", head + "1\n" + lines(7, " \t \r\n"), "1.63.??"},
        {"no Ctrl-Z", "1\n" + lines(7, "2.15\n"), "1.63.??"},
        {"another format", head + "2\n" + lines(7, "2.16\n"), "1.63.??"},
        {"nothing after the Ctrl-Z", head, "1.63.??"},
        // A line longer than its room counts as two.
        {"long second line", head + "1\n" + std::string(300, 'x') + "\n" + lines(6, "2.17\n"),
         "line 5"},
        {"fifth line of 244", head + "1\n" + lines(4, std::string(244, 'y') + "\n") +
             lines(3, "2.19\n"), "line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, since a file that is not accepted leaves the version of the
        // case before.
        std::strcpy(prod.release_version, "1.63.??");
        put("KOR_MAP.FMI", c.file);
        read_product_info();
        EXPECT_STREQ(prod.release_version, c.version);
    }
}

TEST_F(ProductInfo, NamedAfterTheFormCodeOfTheLaunchBlock) {
    read_product_info();  // no file
    EXPECT_STREQ(prod.release_version, "1.63.??");

    std::string err;
    const std::string path = plat::launch_block_create("/tmp", err);
    ASSERT_FALSE(path.empty()) << err;
    uint8_t* block = plat::launch_block_open(path, err);
    ASSERT_NE(block, nullptr) << err;
    block[plat::lb::kMarker] = plat::kLogonMarker;
    block[plat::lb::kModuleCode] = plat::kKorModuleCode;
    std::memcpy(block + plat::lb::kHeadSize + plat::lb::kReportExt, "ABC", 4);
    ::setenv("TARV_BLOCK", path.c_str(), 1);
    attach_launch_block(plat::kKorModuleCode);

    // The literal is split because \x1a would otherwise take the 1 as one more hex digit. Both
    // files exist, so the 3.01 below shows that the block's ABC chose the name.
    put("KOR_MAP.FMI", "\x1a" "1\n" + lines(7, "9.99\n"));
    put("ABC_MAP.FMI", "\x1a" "1\n" + lines(7, "3.01\n"));
    read_product_info();
    EXPECT_STREQ(prod.release_version, "3.01");

    // Tests that run later in the same process would otherwise still have this block attached.
    launch_detach();
    ::unsetenv("TARV_BLOCK");
    plat::launch_block_remove(path);
    EXPECT_STREQ(compile_stamp, ":TARV:021992");
    EXPECT_STREQ(compile_version(), "021992");
}

}  // namespace
