// kor as a whole program under the launcher, headless, driven by key
// scripts: what the report file holds afterwards and which command runs next.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "form/form.h"
#include "form/report.h"
#include "platform/dosfs.h"
#include "screen/number.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string bin(const char* name) {
    const char* dir = std::getenv("TARV_TEST_BIN");
    return std::string(dir ? dir : "build/bin") + "/" + name;
}

int spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_extra,
          const std::string& out) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TARV_", 5) != 0) env.push_back(*e);
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    std::vector<char*> envp, argv;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid;
    int code = -1;
    if (posix_spawn(&pid, a[0].c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    return code;
}

class KorProgram : public ::testing::Test {
protected:
    std::string dir, inst;
    void SetUp() override {
        char t[] = "/tmp/tarv-kor-XXXXXX";
        dir = ::mkdtemp(t);
        inst = dir + "/inst";
        ASSERT_EQ(spawn({bin("tarvrun"), "init", inst}, {}, dir + "/init.out"), 0);
        fs::create_directories(dir + "/run");
        fs::permissions(dir + "/run", fs::perms::owner_all);
    }
    void TearDown() override {
        plat::dosfs_unmap_all();
        free_field_values();
        fs::remove_all(dir);
    }

    void setting(const std::string& name, const std::string& value) {
        std::string ini = slurp(inst + "/TARVRUN.INI");
        const size_t at = ini.find("\n" + name + " =");
        ASSERT_NE(at, std::string::npos) << name;
        const size_t end = ini.find('\n', at + 1);
        ini.replace(at + 1, end - at - 1, name + " = " + value);
        std::ofstream(inst + "/TARVRUN.INI", std::ios::binary) << ini;
    }

    // One launcher session from `command`; the script ends at the file
    // selector with q. Returns the launcher's run log.
    std::string session(const std::string& command, const std::string& keys) {
        const std::string log = dir + "/runs.log";
        fs::remove(log);
        std::vector<std::string> args = {bin("tarvrun"), "-C", inst};
        std::istringstream words(command);
        for (std::string w; words >> w;) args.push_back(w);
        // One script shared by every program of the session.
        std::ofstream(dir + "/keys") << keys << " q";
        const int code = spawn(args,
                               {"TARV_HEADLESS=1", "TARV_KEYS_FILE=" + dir + "/keys",
                                "TARV_SCREEN_LOG=" + dir + "/screen.log", "TARV_RUN_LOG=" + log,
                                "XDG_RUNTIME_DIR=" + dir + "/run"},
                               dir + "/session.out");
        EXPECT_EQ(code, 0) << slurp(dir + "/session.out");
        return slurp(log);
    }
    std::string screens() { return slurp(dir + "/screen.log"); }

    // Loads a report of the installation in-process; true when its checksum
    // and saved position are valid.
    bool load(const char* name) {
        plat::dosfs_unmap_all();
        plat::dosfs_map_drive('C', inst);
        alloc_field_values();
        resume_flag = 0;
        const std::string path = std::string("C:\\DATA\\") + name;
        if (load_report_detail(path.c_str()) != load_ok) return false;
        return open_report(path.c_str()) == 1 && resume_flag == 1;
    }
    static std::string value(const char* id) {
        form_field* f = field_by_number(field_id_to_number(id));
        return f && f->value ? f->value : "<none>";
    }
};

TEST_F(KorProgram, NewReportIsFilledMovedThroughAndSavedOnF3) {
    const std::string runs = session(
        "kor JONES.KOR",
        // A-1, every field, then the question.
        "\"Client One\" Enter \"ORD-7\" Enter \"Ann Borrower\" Enter \"Ohio\" Enter "
        "\"1 Main St\" Enter \"01/02/93\" Enter \"01/03/93\" Enter Y "
        // B-1: a box by its key, texts, the other group, numbers.
        "2 \"400000\" Enter \"395000\" Enter \"County records\" Enter 1 \"01/90\" Enter "
        "\"02/91\" Enter \"1200\" Enter \"1300\" PgDn "
        // C-1 opens at its question; N enters it.
        "N \"Dry\" Enter F1 "
        // From the menu to G and back with F4 to C-1-2.
        "G \"Jan 4\" Enter F4 \"Public water\" Enter F3 Y");
    EXPECT_EQ(runs, "kor JONES.KOR\t0\tpicker.exe\t\n");
    const std::string log = screens();
    EXPECT_NE(log.find("Are these OK <Y/N>? Y"), std::string::npos);
    EXPECT_NE(log.find("Are you sure <Y/N>? Y"), std::string::npos);
    EXPECT_NE(log.find("Please Make a Selection"), std::string::npos);

    ASSERT_TRUE(load("JONES.KOR"));
    EXPECT_EQ(value("A-1-1"), "Client One");
    EXPECT_EQ(value("A-1-7"), "01/03/93");
    EXPECT_EQ(value("B-1-1"), "");
    EXPECT_EQ(value("B-1-2"), "X");
    EXPECT_EQ(value("B-1-3"), "");
    EXPECT_EQ(value("B-1-6"), "County records");
    EXPECT_EQ(value("B-1-7"), "X");
    char formatted[32];
    const form_field* price = field_by_number(field_id_to_number("B-1-11"));
    format_number(1200, formatted, price->len, price->fmt, price->ftype);
    EXPECT_EQ(value("B-1-11"), formatted);
    EXPECT_NE(value("B-1-11"), "1200");
    EXPECT_EQ(value("B-1-12"), "1300");   // left with PgDn: as typed
    EXPECT_EQ(value("C-1-1"), "Dry");
    EXPECT_EQ(value("C-1-2"), "Public water");
    EXPECT_EQ(value("G-1-1"), "Jan 4");
    // Every other field is empty.
    int filled = 0;
    for (int n = 0; n < kFieldCount; ++n) {
        const form_field* f = field_by_number(n);
        if (field_type(*f) != COMPUTED && f->value && f->value[0]) ++filled;
    }
    EXPECT_EQ(filled, 7 + 9 + 2 + 1);
}

TEST_F(KorProgram, LeavingWithoutSavingWritesNothing) {
    EXPECT_EQ(session("kor JONES.KOR", "\"typed\" Esc N Esc Y"),
              "kor JONES.KOR\t0\tpicker.exe\t\n");
    EXPECT_FALSE(fs::exists(inst + "/DATA/JONES.KOR"));
    EXPECT_NE(screens().find("Exit Without Saving? (Y/N)"), std::string::npos);
    // From the menu too.
    session("kor JONES.KOR", "F1 Esc Y");
    EXPECT_FALSE(fs::exists(inst + "/DATA/JONES.KOR"));
}

TEST_F(KorProgram, LeavingKeepsTheOldReportAsBackup) {
    setting("keep_backup", "1");
    session("kor JONES.KOR", "\"first\" F3 Y");
    const std::string first = slurp(inst + "/DATA/JONES.KOR");
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(fs::exists(inst + "/DATA/JONES.KOK"));
    // The report reopens where it was left.
    session("kor JONES.KOR", "Ctrl-Y \"second\" F3 Y");
    EXPECT_EQ(slurp(inst + "/DATA/JONES.KOK"), first);
    ASSERT_TRUE(load("JONES.KOR"));
    EXPECT_EQ(value("A-1-1"), "second");
}

TEST_F(KorProgram, PrintHandOffComesBackToTheSameReport) {
    const std::string runs = session("kor JONES.KOR", "\"x\" F1 Alt-P F3 F3 Y");
    std::istringstream lines(runs);
    std::string l1, l2, l3;
    std::getline(lines, l1);
    std::getline(lines, l2);
    std::getline(lines, l3);
    EXPECT_EQ(l1, "kor JONES.KOR\t0\tC:\\BIN\\PKOR JONES.KOR\tC:\\BIN\\KOR JONES.KOR");
    EXPECT_EQ(l2.substr(0, 22), "C:\\BIN\\PKOR JONES.KOR\t");
    EXPECT_EQ(l3.substr(0, 21), "C:\\BIN\\KOR JONES.KOR\t");
    EXPECT_NE(l3.find("picker.exe"), std::string::npos);
    ASSERT_TRUE(load("JONES.KOR"));
    EXPECT_EQ(value("A-1-1"), "x");
}

TEST_F(KorProgram, BadReportNameEndsWithoutACommand) {
    const std::string runs = session("kor JONES.KORX", "Enter");
    EXPECT_EQ(runs.substr(0, 17), "kor JONES.KORX\t1\t");
    EXPECT_EQ(runs.find("picker"), std::string::npos);
    EXPECT_NE(screens().find("Not a report file name"), std::string::npos);
}

}  // namespace
