/*
 * Checks the shared file through which a launcher and its programs exchange data. A block is
 * created, named in TARV_BLOCK, then mapped by path as the launcher does or from the environment
 * as a program does. Mapping must refuse a block whose file, directory or variables are not as
 * created, and say why.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/launch_block.h"

using namespace plat;

namespace {
struct BlockEnv {
    std::string path;
    // A failed create shows up as an empty path. A leftover offset would change the mapping, so it
    // is cleared.
    BlockEnv() {
        std::string err;
        path = launch_block_create("/tmp", err);
        ::setenv("TARV_BLOCK", path.c_str(), 1);
        ::unsetenv("TARV_BLOCK_OFFSET");
    }
    ~BlockEnv() {
        launch_block_remove(path);
        ::unsetenv("TARV_BLOCK");
        ::unsetenv("TARV_BLOCK_OFFSET");
    }
};
}  // namespace

TEST(LaunchBlock, CreatedPrivateAndMappedShared) {
    BlockEnv env;
    ASSERT_FALSE(env.path.empty());
    struct stat st{}, dir{};
    ASSERT_EQ(::stat(env.path.c_str(), &st), 0);
    ASSERT_EQ(::stat(env.path.substr(0, env.path.rfind('/')).c_str(), &dir), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    EXPECT_GE(st.st_size, off_t(kLaunchBlockSize));

    std::string err;
    uint8_t* launcher = launch_block_open(env.path, err);
    ASSERT_NE(launcher, nullptr) << err;
    launcher[lb::kMarker] = kLogonMarker;
    // Unmapped first, so the marker has to come back from the file.
    launch_block_unmap();
    uint8_t* prog = launch_block_map();
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(prog[lb::kMarker], kLogonMarker);
    launch_block_unmap();
}

TEST(LaunchBlock, RefusedWhenItCouldBeForeign) {
    struct Case {
        const char* what;
        void (*spoil)(const std::string& path);
    };
    // Each entry spoils one condition. A file shorter than its mapping would fault on access.
    const Case cases[] = {
        {"no variable", [](const std::string&) { ::unsetenv("TARV_BLOCK"); }},
        {"offset 1", [](const std::string&) { ::setenv("TARV_BLOCK_OFFSET", "1", 1); }},
        {"world-writable file", [](const std::string& p) { ::chmod(p.c_str(), 0666); }},
        {"group-writable directory",
         [](const std::string& p) { ::chmod(p.substr(0, p.rfind('/')).c_str(), 0770); }},
        {"short file", [](const std::string& p) { (void)::truncate(p.c_str(), 100); }},
        {"missing file", [](const std::string& p) { ::unlink(p.c_str()); }},
    };
    for (const Case& t : cases) {
        // A new block each time, so the damage does not add up.
        BlockEnv env;
        t.spoil(env.path);
        std::string why;
        EXPECT_EQ(launch_block_map(&why), nullptr) << t.what;
        EXPECT_FALSE(why.empty()) << t.what;
        ::chmod(env.path.substr(0, env.path.rfind('/')).c_str(), 0700);
    }
    BlockEnv env;
    ::setenv("TARV_BLOCK_OFFSET", "0", 1);  // an offset of 0 is the normal case
    EXPECT_NE(launch_block_map(), nullptr);
    launch_block_unmap();
}
