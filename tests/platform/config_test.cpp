/*
 * Writes small settings files, loads them with config_load, and checks either the resulting Config
 * or the error text. A loaded Config then goes on to config_fill_block, which lays it out as the
 * launch block's bytes, or to config_apply, which checks the drives against the disk. Loading
 * comes first, since the other two work from the Config it fills.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/config.h"
#include "platform/launch_block.h"

using namespace plat;

namespace {
// Owns a new directory under /tmp and removes it with its contents when the test leaves the scope,
// also after a failed ASSERT.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char t[] = "/tmp/tarv-config-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name) << text;
        return path + "/" + name;
    }
};

// Reads up to the first zero byte, so a comparison also shows that the field is terminated.
std::string str_at(const uint8_t* p) { return reinterpret_cast<const char*>(p); }
}  // namespace

TEST(Config, LoadsAnInstallationAndFillsTheBlock) {
    TempDir dir;
    ::mkdir((dir.path + "/c").c_str(), 0755);
    std::string ini = dir.write("T.INI",
                                "[drives]\nC = c\n"
                                "[paths]\nDATPATH = C:\\REPORTS\\\nDEFPATH = 0:\n"
                                "[programs]\nrecord1 = C:\\BIN\\KOR\nrecord2 = D:\\P\\PKOR.EXE\n"
                                "[program_map]\nKOR = /bin/true\n"
                                "[launch]\naccess_flags = 0x04\nreport_ext = kor\n"
                                "colours = 07 17 27 37 47 57 67 77 87 97 A7 B7 C7 D7 E7 F7\n"
                                "zero_screen = -\nzero_print = 0\n"
                                "[devices]\nprn = null\n");
    Config cfg;
    std::string err;
    ASSERT_TRUE(config_load(ini, cfg, err)) << err;
    // The relative "c" is taken from the directory of the settings file, not from the current
    // directory.
    EXPECT_EQ(cfg.drives['C'], dir.path + "/c");
    EXPECT_EQ(cfg.program_map["KOR"], "/bin/true");
    // The file says "prn"; the key is stored in capitals.
    EXPECT_EQ(cfg.devices["PRN"], "null");

    uint8_t block[kLaunchBlockSize];
    // Filled with a value other than zero, so that a zero found later was written by
    // config_fill_block and not left over.
    std::memset(block, 0xEE, sizeof block);
    config_fill_block(cfg, block);
    // The offsets below count from the end of the block's head, not from its start.
    const uint8_t* d = block + lb::kHeadSize;
    EXPECT_EQ(block[lb::kMarker], kLogonMarker);
    EXPECT_EQ(block[lb::kModuleCode], kKorModuleCode);
    EXPECT_EQ(block[0], 0);  // command buffers start empty
    EXPECT_EQ(str_at(d + 1), "C:");
    EXPECT_EQ(str_at(d + 4), "\\");                         // MASPATH default
    // A path is held as a drive of three bytes with its zero, then a directory of 64: the drive at
    // 68, the directory at 71, and the next path at 135.
    EXPECT_EQ(str_at(d + 68), "C:");                        // DATPATH drive
    EXPECT_EQ(str_at(d + 71), "\\REPORTS\\");
    EXPECT_EQ(str_at(d + 135), "0:");                       // DEFPATH drive and directory
    // "0:" has no directory part to split off, so the same text stands in both fields.
    EXPECT_EQ(str_at(d + 138), "0:");
    EXPECT_EQ(str_at(d + 819), "KOR");
    EXPECT_EQ(str_at(d + 924), "C:");                       // record 1: the form program
    EXPECT_EQ(str_at(d + 927), "\\BIN\\");
    EXPECT_EQ(str_at(d + 991), "KOR");
    // Program records are 101 bytes apart, 924 and 1025, with the name 67 bytes into the record:
    // 991 and 1092.
    EXPECT_EQ(str_at(d + 1025), "D:");
    EXPECT_EQ(str_at(d + 1092), "PKOR.EXE");
    EXPECT_EQ(d[1227], 0x07);
    // Sixteen hex colours take one byte apiece, so the last is at 1227 + 15 = 1242.
    EXPECT_EQ(d[1227 + 15], 0xF7);
    EXPECT_EQ(d[1508], 0x04);
    EXPECT_EQ(str_at(d + 1431), "-");
    EXPECT_EQ(str_at(d + 1439), "0");
}

TEST(Config, BadSettingsNameTheFileAndLine) {
    struct Case { const char* text; const char* says; };
    const Case cases[] = {
        {"[drives]\nC = .\n[launch]\naccess_flags = 300\n", ":4: access_flags"},
        {"[drives]\nC = .\n[launch]\ncolours = 1 2 3\n", ":4: colours"},
        {"[drives]\nCC = .\n", ":2: a drive is one letter"},
        {"[drives]\nC = .\n[paths]\nDATPATH = DATA\n", ":4: DATPATH must be"},
        {"[drives]\nC = .\n[devices]\nLPT9 = null\n", ":4: unknown device"},
        {"[drives]\nC = .\n[bogus]\nx = 1\n", ":4: unknown section"},
        {"[drives]\nC = .\n[launch]\nreport_ext = TOOLONG\n", ":4: report_ext"},
        {"[launch]\nkeep_backup = 1\n", "no drives are mapped"},
        {"this is not a settings file\n", ":1:"},
        {"[drives]\nC = .\n[debug]\ndebug_mode = 2\n", ":4: debug_mode"},
        {"[drives]\nC = .\n[debug]\ndebug_letters = AB1\n", ":4: debug_letters"},
        {"[drives]\nC = .\n[debug]\ndebug_letters = ABCD\n", ":4: debug_letters"},
        {"[drives]\nC = .\n[debug]\ndebug_variable = A B\n", ":4: debug_variable"},
        {"[drives]\nC = .\n[debug]\ndebug_stateline_variable =\n", ":4: debug_stateline"},
    };
    for (const Case& t : cases) {
        TempDir dir;
        std::string ini = dir.write("T.INI", t.text);
        Config cfg;
        std::string err;
        EXPECT_FALSE(config_load(ini, cfg, err)) << t.text;
        EXPECT_NE(err.find(t.says), std::string::npos) << err;
    }
    Config cfg;
    std::string err;
    EXPECT_FALSE(config_load("/nonexistent/T.INI", cfg, err));
    EXPECT_NE(err.find("tarvrun init"), std::string::npos) << err;
}

TEST(Config, DebugSettings) {
    TempDir dir;
    Config cfg;
    // These two are the defaults, checked before a load can replace them.
    EXPECT_FALSE(cfg.debug_mode);
    EXPECT_EQ(cfg.debug_letters, "DBG");
    std::string err;
    ASSERT_TRUE(config_load(dir.write("T.INI", "[drives]\nC = .\n[debug]\ndebug_mode = 1\n"
                                                "debug_letters = xyz\ndebug_variable = MY_DBG\n"
                                                "debug_stateline_variable = SL2\n"),
                            cfg, err))
        << err;
    EXPECT_TRUE(cfg.debug_mode);
    // Given as "xyz" and stored in capitals.
    EXPECT_EQ(cfg.debug_letters, "XYZ");
    EXPECT_EQ(cfg.debug_variable, "MY_DBG");
    EXPECT_EQ(cfg.debug_stateline_variable, "SL2");
}

TEST(Config, ApplyRefusesADriveThatIsNotADirectory) {
    TempDir dir;
    std::string ini = dir.write("T.INI", "[drives]\nC = missing\n");
    Config cfg;
    std::string err;
    // Loading accepts a drive whose directory is missing; only config_apply looks at the disk.
    ASSERT_TRUE(config_load(ini, cfg, err)) << err;
    EXPECT_FALSE(config_apply(cfg, err));
    EXPECT_NE(err.find("not a directory"), std::string::npos) << err;
}
