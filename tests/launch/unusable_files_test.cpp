// Files the programs read whole must be regular files of a sane size: a
// FIFO, a device, a directory or a huge file under such a name ends the
// program at once with one line naming the file, exit code 1, never a hang.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/whole_file.h"
#include "tests/support/files.h"
#include "tests/support/program.h"

namespace fs = std::filesystem;
using test_support::bin;
using test_support::Installation;
using test_support::slurp;

namespace {

enum class Bad { dev_zero, fifo, directory, too_large };

struct Planted {
    Bad kind;
    const char* name;
    const char* message;   // what the line says of the file
};
constexpr Planted kPlanted[] = {
    {Bad::dev_zero, "/dev/zero", "not a regular file"},
    {Bad::fifo, "a FIFO", "not a regular file"},
    {Bad::directory, "a directory", "a directory, not a file"},
    {Bad::too_large, "a huge file", "larger than"},
};

// Puts the bad kind of file at `path` (whatever was there goes).
void plant(Bad kind, const std::string& path, size_t limit) {
    fs::remove_all(path);
    switch (kind) {
    case Bad::dev_zero: fs::create_symlink("/dev/zero", path); break;
    case Bad::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Bad::directory: fs::create_directory(path); break;
    case Bad::too_large:
        std::ofstream(path).put('x');
        fs::resize_file(path, limit + 1);   // sparse: nothing written
        break;
    }
}

size_t lines(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

// The run ended with exactly one line on stderr, naming the file and the fault.
void expect_refusal(const std::string& err, const std::string& program, const std::string& path,
                    const Planted& p) {
    EXPECT_EQ(lines(err), 1u) << err;
    EXPECT_EQ(err.rfind(program + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find(p.message), std::string::npos) << err;
}

TEST(UnusableFiles, EveryFileReadWholeIsRefusedWithOneLineAndCode1) {
    namespace lim = plat::whole_file_limit;
    // The launcher's own: its settings and the shared key script.
    struct LauncherFile {
        const char* what;
        size_t limit;
        bool key_script;
    };
    for (const LauncherFile f : {LauncherFile{"TARVRUN.INI", lim::kSettings, false},
                                 LauncherFile{"key script", lim::kKeyScript, true}}) {
        for (const Planted& p : kPlanted) {
            SCOPED_TRACE(std::string(f.what) + " as " + p.name);
            Installation inst;
            ASSERT_TRUE(inst.init());
            const std::string path = f.key_script ? inst.tmp.path + "/bad-keys" : inst.dir + "/TARVRUN.INI";
            plant(p.kind, path, f.limit);
            test_support::SessionOptions opt;
            opt.keys_inline = true;
            if (f.key_script) opt.env = {"TARV_KEYS_FILE=" + path};
            const auto s = inst.session("", "q", opt);
            EXPECT_EQ(s.code, 1);
            expect_refusal(s.err, "tarvrun", path, p);
        }
    }
    // The form program's, each taken from the installation's directory.
    struct FormFile {
        const char* name;
        size_t limit;
    };
    for (const FormFile f : {FormFile{"FORM.HLP", lim::kHelp}, FormFile{"KOR.FRM", lim::kCustomPage},
                             FormFile{"KOR_MAP.FMI", lim::kProductInfo}}) {
        for (const Planted& p : kPlanted) {
            SCOPED_TRACE(std::string(f.name) + " as " + p.name);
            Installation inst;
            ASSERT_TRUE(inst.init());
            const std::string path = inst.dir + "/" + f.name;
            plant(p.kind, path, f.limit);
            const auto s = inst.session("kor NEW.KOR", "q");
            ASSERT_FALSE(s.runs.empty()) << s.err;
            EXPECT_EQ(s.runs[0].exit, "1");
            expect_refusal(s.err, "kor", path, p);
            EXPECT_FALSE(inst.exists("C:\\DATA\\NEW.KOR"));
        }
    }
    // The settings named to a program directly.
    for (const Planted& p : kPlanted) {
        SCOPED_TRACE(std::string("TARV_INI as ") + p.name);
        test_support::TempDir t;
        const std::string path = t.path + "/TARVRUN.INI";
        plant(p.kind, path, lim::kSettings);
        const std::string err = t.path + "/err";
        const int code = test_support::run({"/usr/bin/timeout", "20", bin("kor"), "NEW.KOR"},
                                           {"TARV_HEADLESS=1", "TARV_KEYS=q", "TARV_INI=" + path},
                                           t.path + "/out", err, t.path);
        EXPECT_EQ(code, 1);
        expect_refusal(slurp(err), "kor", path, p);
    }
}

}  // namespace
