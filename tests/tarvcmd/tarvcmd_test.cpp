#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>

#include "platform/devices.h"
#include "platform/dosfs.h"
#include "platform/process.h"
#include "tests/support/program.h"
#include "tests/support/temp_drive.h"
#include "tools/tarvcmd/tarvcmd.h"

namespace fs = std::filesystem;
using test_support::slurp;

namespace {

// The Ctrl-Z (0x1A) in the middle tells the two ways of reading apart: as text the file ends after
// "world", as binary it goes on through "Rest".
const std::string kA = "hello\r\nworld\x1A" "Rest";
const std::string kB = "bee\r\n";

// The runner, the program map and the device map are set through global plat functions, so SetUp
// installs them and TearDown must take them out again before the next test.
class Cmd : public test_support::TempDrive {
protected:
    // Outside drive C:, so that fill() does not delete the program file with the rest.
    test_support::TempDir bin{"tarv-cmdbin"};
    std::vector<std::vector<std::string>> runs;   // programs "started"
    int program_code = 0;

    void SetUp() override {
        // Has to come first: it sets root and maps the drive, which fill() needs.
        TempDrive::SetUp();
        fill();
        const std::string prog = bin.file("prog", "#!/bin/false\n");
        ::chmod(prog.c_str(), 0755);
        plat::process_unmap_all();
        plat::process_map_program("PROG", prog);
        // A program that writes its standard input back in brackets.
        plat::process_set_runner([this](const std::string&, const std::vector<std::string>& argv) {
            // Works on the real descriptors 0 and 1, so the command processor must have its
            // redirections in place before it calls the runner. With "bee\r\n" as input it writes
            // "[bee\r\n]\r\n", and with no input "[]\r\n".
            runs.push_back(argv);
            std::string in = "[";
            char buf[256];
            // Reads until the end of the input, so a pipe or file longer than the buffer still
            // arrives whole.
            for (ssize_t n; (n = ::read(0, buf, sizeof buf)) > 0;) in.append(buf, size_t(n));
            in += "]\r\n";
            EXPECT_EQ(::write(1, in.data(), in.size()), ssize_t(in.size()));
            plat::RunResult r;
            r.started = true;
            r.exit_code = program_code;
            return r;
        });
        plat::devices_unmap_all();
        // The printer's output lands on the drive, in the OUT directory that fill() makes, where a
        // test can read it. COM2 gets no mapping, which gives the "Not ready" case.
        plat::devices_map("PRN", "file:C:\\OUT\\PRN.TXT");
    }
    void TearDown() override {
        // The runner holds a pointer to this fixture and must not outlive it.
        plat::process_set_runner(nullptr);
        plat::process_unmap_all();
        plat::devices_unmap_all();
        TempDrive::TearDown();
    }
    // The same drive for every case: files, a read-only one, an empty
    // directory and a current directory at the root.
    void fill() {
        // Earlier lines may have left anything here. Permissions are widened before removal
        // because RO.TXT, or a copy of it, can be read-only.
        for (const auto& e : fs::directory_iterator(root)) {
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
            fs::remove_all(e.path());
        }
        put("A.TXT", kA);
        put("B.TXT", kB);
        put("DATA/JONES.KOR", "k");
        // The two-letter name is matched by *.TXT but not by ?.TXT, so a pattern can take this
        // file in or leave it out.
        put("RO.TXT", "ro");
        // Ends in Ctrl-Z for the append case: ECHO y >> END.ZZ drops that last mark and gives
        // "zed\r\ny\r\n". In A.TXT the mark is not at the end, and appending keeps all the old
        // bytes.
        put("END.ZZ", "zed\r\n\x1A");
        ::chmod((root + "/RO.TXT").c_str(), 0444);
        fs::create_directories(root + "/EMPTY");
        fs::create_directories(root + "/OUT");
        // A case such as CD\DATA moves the current directory, and the relative names in the next
        // case count from the root.
        plat::dosfs_chdir("C:\\");
        plat::dosfs_set_current_drive('C');
    }
    std::optional<std::string> file(const std::string& rel) const {
        // slurp gives "" for a missing file too, so absence is reported separately as nullopt. A
        // directory of that name also counts as no file.
        if (!fs::is_regular_file(root + "/" + rel)) return std::nullopt;
        return slurp(root + "/" + rel);
    }
    // Runs one line with its output and input held in memory. Output is added to what out already
    // holds, so callers that compare it after several lines pass out = "" to clear it first.
    int run(const std::string& line, std::string& out, const std::string& input = "") {
        size_t at = 0;
        tarvcmd::Io io;
        io.out = [&out](const char* p, size_t n) {
            out.append(p, n);
            return true;
        };
        io.in = [&input, &at](char* buf, size_t n) {
            // Never hands out more than is left; once the input is used up this returns 0, which
            // stands for its end.
            n = std::min(n, input.size() - at);
            std::copy_n(input.data() + at, n, buf);
            at += n;
            return long(n);
        };
        return tarvcmd::run_line(line, io);
    }
};

// One line and what it must leave behind. Paths that are not listed in files are not checked.
struct Case {
    const char* line;
    const char* out;                      // the whole output
    int code;
    // Files after the run: content, or nullopt for "not there".
    std::map<std::string, std::optional<std::string>> files;
    const char* input = "";
};

const char* kCopied1 = "        1 file(s) copied\r\n";

TEST_F(Cmd, DosCommandsOnTheDrive) {
    const std::string none_copied = "        0 file(s) copied\r\n";
    // Joining files reads them as text unless /B is given: A.TXT+B.TXT yields "hello\r\nworld",
    // then "bee\r\n", then a single Ctrl-Z. With no target the first source receives the result,
    // and a target that is also a later source still contributes its old content. A device name
    // stays a device behind a directory, so C:\DATA\PRN prints and creates no file.
    const std::vector<Case> cases = {
        // COPY: a plain copy is binary; /A stops at Ctrl-Z and ends with one.
        {"COPY A.TXT C.TXT", kCopied1, 0, {{"C.TXT", kA}}},
        {"copy a.txt data", kCopied1, 0, {{"DATA/A.TXT", kA}}},
        {"COPY /A A.TXT C.TXT", kCopied1, 0, {{"C.TXT", "hello\r\nworld\x1A"}}},
        {"COPY A.TXT+B.TXT C.TXT", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", 0,
         {{"C.TXT", "hello\r\nworldbee\r\n\x1A"}}},
        {"COPY /B A.TXT+B.TXT C.TXT", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", 0,
         {{"C.TXT", kA + kB}}},
        {"COPY B.TXT+A.TXT", "B.TXT\r\nA.TXT\r\n        1 file(s) copied\r\n", 0,
         {{"B.TXT", "bee\r\nhello\r\nworld\x1A"}}},
        {"COPY A.TXT+B.TXT B.TXT", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", 0,
         {{"B.TXT", "hello\r\nworldbee\r\n\x1A"}}},
        {"COPY *.TXT DATA\\", "A.TXT\r\nB.TXT\r\nRO.TXT\r\n        3 file(s) copied\r\n", 0,
         {{"DATA/A.TXT", kA}, {"DATA/B.TXT", kB}, {"DATA/RO.TXT", "ro"}}},
        {"COPY ?.TXT *.BAK", "A.TXT\r\nB.TXT\r\n        2 file(s) copied\r\n", 0,
         {{"A.BAK", kA}, {"B.BAK", kB}}},
        {"COPY ?.TXT ALL.DOC", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", 0,
         {{"ALL.DOC", "hello\r\nworldbee\r\n\x1A"}}},
        {"COPY NONE.TXT C.TXT", "File not found - NONE.TXT\r\n        0 file(s) copied\r\n", 1,
         {{"C.TXT", std::nullopt}}},
        {"COPY A.TXT a.txt", "File cannot be copied onto itself\r\n        0 file(s) copied\r\n", 1,
         {{"A.TXT", kA}}},
        {"COPY A.TXT", "File cannot be copied onto itself\r\n        0 file(s) copied\r\n", 1, {}},
        {"COPY A.TXT NODIR\\X.TXT", "Path not found\r\n        0 file(s) copied\r\n", 1, {}},
        {"COPY A.TXT RO.TXT", "Access denied\r\n        0 file(s) copied\r\n", 1, {{"RO.TXT", "ro"}}},
        {"COPY A.TXT B.TXT C.TXT", "Too many parameters - C.TXT\r\n", 1, {{"B.TXT", kB}}},
        {"COPY /X A.TXT C.TXT", "Invalid switch - /X\r\n", 1, {{"C.TXT", std::nullopt}}},
        {"COPY", "Required parameter missing\r\n", 1, {}},
        // To a device: cooked (stops at Ctrl-Z) unless /B applies to it.
        {"COPY A.TXT PRN", kCopied1, 0, {{"OUT/PRN.TXT", "hello\r\nworld"}}},
        {"COPY /B A.TXT LPT1", kCopied1, 0, {{"OUT/PRN.TXT", kA}}},
        {"COPY A.TXT /B C:\\DATA\\PRN", kCopied1, 0, {{"OUT/PRN.TXT", kA}, {"DATA/PRN", std::nullopt}}},
        {"COPY A.TXT+B.TXT PRN", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", 0,
         {{"OUT/PRN.TXT", "hello\r\nworldbee\r\n"}}},
        {"COPY A.TXT CON", "hello\r\nworld        1 file(s) copied\r\n", 0, {}},
        {"COPY CON C.TXT", kCopied1, 0, {{"C.TXT", "typed\r\n"}}, "typed\r\n\x1A" "after"},
        {"COPY A.TXT COM2", "Not ready error writing device COM2\r\n        0 file(s) copied\r\n", 1, {}},
        // DEL and ERASE
        {"DEL B.TXT", "", 0, {{"B.TXT", std::nullopt}, {"A.TXT", kA}}},
        {"erase data\\*.kor", "", 0, {{"DATA/JONES.KOR", std::nullopt}}},
        {"DEL NONE.*", "File not found\r\n", 1, {}},
        {"DEL RO.TXT", "Access denied - RO.TXT\r\n", 1, {{"RO.TXT", "ro"}}},
        {"DEL *.*", "All files in directory will be deleted!\r\nAre you sure (Y/N)?\r\n", 0,
         {{"A.TXT", kA}}, "n\n"},
        {"DEL DATA", "All files in directory will be deleted!\r\nAre you sure (Y/N)?\r\n", 0,
         {{"DATA/JONES.KOR", std::nullopt}, {"A.TXT", kA}}, "y\n"},
        {"DEL A.TXT B.TXT", "Too many parameters - B.TXT\r\n", 1, {{"A.TXT", kA}}},
        {"DEL", "Required parameter missing\r\n", 1, {}},
        // REN
        {"REN A.TXT C.TXT", "", 0, {{"A.TXT", std::nullopt}, {"C.TXT", kA}}},
        {"RENAME ?.TXT *.OLD", "", 0, {{"A.OLD", kA}, {"B.OLD", kB}, {"RO.TXT", "ro"}}},
        {"REN A.TXT B.TXT", "Duplicate file name or file not found\r\n", 1, {{"A.TXT", kA}, {"B.TXT", kB}}},
        {"REN NONE.TXT X.TXT", "Duplicate file name or file not found\r\n", 1, {}},
        {"REN A.TXT DATA\\A.TXT", "Invalid parameter\r\n", 1, {{"A.TXT", kA}}},
        {"REN A.TXT", "Required parameter missing\r\n", 1, {}},
        // TYPE reads as text
        {"TYPE A.TXT", "hello\r\nworld", 0, {}},
        {"type data\\jones.kor", "k", 0, {}},
        {"TYPE NONE.TXT", "File not found\r\n", 1, {}},
        {"TYPE *.TXT", "Invalid filename or file not found\r\n", 1, {}},
        {"TYPE DATA", "Access denied\r\n", 1, {}},
        // ECHO
        {"ECHO hello  world", "hello  world\r\n", 0, {}},
        {"ECHO", "ECHO is on\r\n", 0, {}},
        {"ECHO.", "\r\n", 0, {}},
        // MD, RD, CD and drives
        {"MD NEW", "", 0, {}},
        {"MD DATA", "Unable to create directory\r\n", 1, {}},
        {"MD", "Required parameter missing\r\n", 1, {}},
        {"RD EMPTY", "", 0, {}},
        {"RD DATA", "Invalid path, not directory,\r\nor directory not empty\r\n", 1, {{"DATA/JONES.KOR", "k"}}},
        {"RD NONE", "Invalid path, not directory,\r\nor directory not empty\r\n", 1, {}},
        {"CD", "C:\\\r\n", 0, {}},
        {"CD NONE", "Invalid directory\r\n", 1, {}},
        {"CD\\DATA", "", 0, {}},
        {"C:", "", 0, {}},
        {"Q:", "Invalid drive\r\n", 1, {}},
        {"CD Q:", "Invalid drive\r\n", 1, {}},
        {"REM COPY A.TXT C.TXT", "", 0, {{"C.TXT", std::nullopt}}},
        // Redirections and pipes as DOS has them
        {"TYPE A.TXT > C.TXT", "", 0, {{"C.TXT", "hello\r\nworld"}}},
        {"ECHO x>>B.TXT", "", 0, {{"B.TXT", kB + "x\r\n"}}},
        {"ECHO y >> A.TXT", "", 0, {{"A.TXT", kA + "y\r\n"}}},
        {"ECHO y >> END.ZZ", "", 0, {{"END.ZZ", "zed\r\ny\r\n"}}},
        {"COPY /A B.TXT C.TXT > NUL", "", 0, {{"C.TXT", kB + "\x1A"}}},
        {"ECHO x>>C.TXT", "", 0, {{"C.TXT", "x\r\n"}}},
        {"ECHO x > PRN", "", 0, {{"OUT/PRN.TXT", "x\r\n"}}},
        {"COPY CON C.TXT < B.TXT", kCopied1, 0, {{"C.TXT", kB}}},
        {"TYPE A.TXT | COPY CON C.TXT", kCopied1, 0, {{"C.TXT", "hello\r\nworld"}}},
        {"ECHO x > NODIR\\X.TXT", "File creation error\r\n", 1, {}},
        {"ECHO x >", "Syntax error\r\n", 1, {}},
        {"TYPE < NONE.TXT", "File not found\r\n", 1, {}},
        {"NOSUCH A.TXT", "Bad command or file name\r\n", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Makes the cases independent of each other, so they can be added or reordered freely.
        fill();
        std::string out;
        EXPECT_EQ(run(c.line, out, c.input), c.code);
        EXPECT_EQ(out, c.out);
        for (const auto& [rel, want] : c.files) EXPECT_EQ(file(rel), want) << rel;
        // Neither the built-in commands nor an unknown name may reach the program runner.
        EXPECT_TRUE(runs.empty());
    }
}

TEST_F(Cmd, DirectoriesAndTheCurrentOne) {
    std::string out;
    EXPECT_EQ(run("MD NEW", out), 0);
    EXPECT_TRUE(fs::is_directory(root + "/NEW"));
    // The name is typed in lower case, yet the prompt shows the directory as DATA. The steps from
    // here on depend on it being current.
    EXPECT_EQ(run("CD data", out), 0);
    EXPECT_EQ(tarvcmd::prompt(), "C:\\DATA>");
    EXPECT_EQ(run("COPY JONES.KOR ..\\NEW", out), 0);
    EXPECT_EQ(file("NEW/JONES.KOR"), "k");
    // The assignment is evaluated before the call, so run starts with an empty string.
    EXPECT_EQ(run("CD", out = ""), 0);
    EXPECT_EQ(out, "C:\\DATA\r\n");
    EXPECT_EQ(run("RD ..\\DATA", out = ""), 1);
    EXPECT_EQ(out, "Attempt to remove current directory - ..\\DATA\r\n");
    // Goes back to the root without a space after CD; RD EMPTY on the next line is relative to it.
    EXPECT_EQ(run("CD..", out = ""), 0);
    EXPECT_EQ(run("RD EMPTY", out), 0);
    EXPECT_FALSE(fs::exists(root + "/EMPTY"));
}

TEST_F(Cmd, ProgramsRunThroughTheProgramMapWithTheirExitCode) {
    program_code = 7;
    std::string out;
    // A semicolon stays inside a program's argument, whereas DEL treats it as a separator between
    // parameters.
    EXPECT_EQ(run("PROG a;b /X", out), 7);
    EXPECT_EQ(out, "[]\r\n");
    // The directory, the extension and the letter case are ignored when the map is searched, but
    // the program still receives its name as it was typed.
    EXPECT_EQ(run("c:\\bin\\prog.exe", out = ""), 7);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"PROG", "a;b", "/X"}));
    EXPECT_EQ(runs[1], (std::vector<std::string>{"c:\\bin\\prog.exe"}));
    program_code = 0;
    // Its input and output go through redirections and pipes.
    EXPECT_EQ(run("TYPE B.TXT | PROG > C.TXT", out = ""), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(file("C.TXT"), "[" + kB + "]\r\n");
    // Each stage adds its own brackets: the first writes "[bee\r\n]\r\n", and the second wraps all
    // of that once more.
    EXPECT_EQ(run("PROG < B.TXT | PROG", out = ""), 0);
    EXPECT_EQ(out, "[[" + kB + "]\r\n]\r\n");
    EXPECT_EQ(run("PROG >> PRN", out = ""), 0);
    EXPECT_EQ(file("OUT/PRN.TXT"), "[]\r\n");
}

// Characters a Unix shell would act on mean only what they mean to DOS: text,
// file-name characters, a pipe between DOS commands, or a program's arguments.
TEST_F(Cmd, ShellCharactersKeepTheirDosMeaning) {
    // A directory that is not on drive C:. The lines below name a file in it by its host path, and
    // it must stay empty.
    test_support::TempDir outside{"tarv-outside"};
    const std::string marker = outside.path + "/PWNED";
    struct Line { std::string line, out; int code; };
    // ECHO returns its text unchanged. After DEL the semicolon separates parameters, and a slash
    // begins a switch that ends at the next slash: a marker under /tmp gives "Invalid switch -
    // /tmp". The COPY line has to stay last, because the check after the loop reads the file it
    // leaves, and fill() would remove it.
    const std::vector<Line> lines = {
        {"ECHO a; touch " + marker, "a; touch " + marker + "\r\n", 0},
        {"ECHO a && touch " + marker + " & x", "a && touch " + marker + " & x\r\n", 0},
        {"ECHO $(touch " + marker + ")", "$(touch " + marker + ")\r\n", 0},
        {"ECHO `touch " + marker + "`", "`touch " + marker + "`\r\n", 0},
        {"ECHO \"a|b\" 'c' \"$(touch " + marker + ")\"", "\"a|b\" 'c' \"$(touch " + marker + ")\"\r\n", 0},
        {"ECHO a | touch " + marker, "Bad command or file name\r\n", 1},
        {"sh -c \"touch " + marker + "\"", "Bad command or file name\r\n", 1},
        {"/bin/sh -c true", "Bad command or file name\r\n", 1},
        {"..\\..\\..\\bin\\sh -c true", "Bad command or file name\r\n", 1},
        {"DEL A.TXT;rm -rf *", "Too many parameters - rm\r\n", 1},
        {"DEL A.TXT;touch " + marker, "Invalid switch - /" + marker.substr(1, marker.find('/', 1) - 1) + "\r\n", 1},
        {"DEL `*`", "File not found\r\n", 1},
        {"TYPE A.TXT > " + marker, "File creation error\r\n", 1},
        {"COPY A.TXT $(X)", kCopied1, 0},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.line);
        fill();
        std::string out;
        EXPECT_EQ(run(l.line, out), l.code);
        EXPECT_EQ(out, l.out);
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_TRUE(fs::is_empty(outside.path));
        EXPECT_EQ(file("A.TXT"), kA);
        EXPECT_TRUE(runs.empty());
    }
    // A file name is a file on the drive.
    EXPECT_EQ(file("$(X)"), kA);
    // A program of the map gets the characters as its arguments, nothing more.
    std::string out;
    // Arguments are split at spaces alone; quotes and backquotes stay part of them.
    EXPECT_EQ(run("PROG `touch x` $(y) ;z \"q\"", out), 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"PROG", "`touch", "x`", "$(y)", ";z", "\"q\""}));
}

TEST(Template, DosNamesFromAPattern) {
    // A star takes the rest of the name or extension, and a question mark takes one character, or
    // nothing when the name is too short. For "?B*.*" and XYZ.TXT, X is kept, B replaces Y, and
    // the star adds Z. A pattern without a dot drops the extension.
    struct Row { const char* pattern; const char* name; const char* out; };
    for (const Row& r : std::vector<Row>{{"*.BAK", "A.TXT", "A.BAK"},
                                        {"?B*.*", "XYZ.TXT", "XBZ.TXT"},
                                        {"*", "A.TXT", "A"},
                                        {"NEW.*", "OLD.KOR", "NEW.KOR"},
                                        {"*.?", "JONES.KOR", "JONES.K"},
                                        {"????????.???", "AB", "AB"}})
        EXPECT_EQ(tarvcmd::apply_template(r.pattern, r.name), r.out) << r.pattern << " " << r.name;
}

// The program itself, with drive C: its current directory.
TEST(TarvcmdProgram, RunsOneLineAndReturnsItsCode) {
    test_support::TempDir t{"tarv-cmdrun"};
    t.file("A.TXT", "a\r\n");
    t.file("B.TXT", "b\r\n");
    // Next to the temporary directory rather than in it, since that directory is the program's
    // drive C:. TempDir does not remove it, so the test does so at the end.
    const std::string out = t.path + "/../" + fs::path(t.path).filename().string() + ".out";
    // Sends standard output and error to the same file, which is emptied at each start, so the
    // text belongs to the latest run alone.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), test_support::bin("tarvcmd"));
        const int code = test_support::run(args, {}, out, out, t.path);
        return std::make_pair(code, slurp(out));
    };
    auto [code, text] = run({"/C", "COPY", "A.TXT+B.TXT", "C.TXT"});
    EXPECT_EQ(code, 0) << text;
    EXPECT_EQ(text, "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n");
    EXPECT_EQ(slurp(t.path + "/C.TXT"), "a\r\nb\r\n\x1A");
    std::tie(code, text) = run({"/c", "NOSUCH"});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(text, "Bad command or file name\r\n");
    // The command may follow /C without a space.
    std::tie(code, text) = run({"/CDEL", "NONE.TXT"});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(text, "File not found\r\n");
    std::tie(code, text) = run({"/C", "ECHO", "a;", "touch", "PWNED"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, "a; touch PWNED\r\n");
    EXPECT_FALSE(fs::exists(t.path + "/PWNED"));
    // Without /C it reads lines until EXIT or, as here, the end of its input.
    std::tie(code, text) = run({});
    EXPECT_EQ(code, 0);
    // Only the start of the text is compared. The run helper connects standard input to /dev/null,
    // so the end of input comes at once.
    EXPECT_EQ(text.rfind("KORVALE command processor", 0), 0u) << text;
    fs::remove(out);
}

// Without /C it reads its lines from its standard input: here another copy of
// it, started through the program map with its input and output redirected.
TEST(TarvcmdProgram, ReadsLinesUntilExit) {
    test_support::TempDir t{"tarv-cmdrun"};
    t.file("inst/DATA/X.TXT", "x");
    // The exit line is in lower case with a trailing space and must still be recognised; the ECHO
    // after it shows whether reading really stopped.
    t.file("inst/LINES.TXT", "ECHO one\r\nCD DATA\r\nTYPE X.TXT\r\nexit \r\nECHO never\r\n");
    // Drive C: is the directory of this settings file, and COMMAND leads back to the program under
    // test.
    t.file("inst/TARVRUN.INI", "[drives]\nC = .\n[program_map]\nCOMMAND = " + test_support::bin("tarvcmd") + "\n");
    const std::string log = t.path + "/run.out";
    // The outer copy gets the redirection signs as plain arguments, with no shell between, and
    // applies them itself when it starts the inner copy. TARV_INI is passed explicitly because the
    // helper drops inherited TARV_ settings.
    const int code = test_support::run(
        {test_support::bin("tarvcmd"), "/C", "COMMAND", "<", "LINES.TXT", ">", "C:\\OUT.TXT"},
        {"TARV_INI=" + t.path + "/inst/TARVRUN.INI"}, log, log);
    EXPECT_EQ(code, 0) << slurp(log);
    // All the inner copy writes goes to OUT.TXT, so the outer one has nothing to print.
    EXPECT_EQ(slurp(log), "");
    const std::string out = slurp(t.path + "/inst/OUT.TXT");
    EXPECT_EQ(out.rfind("KORVALE command processor", 0), 0u) << out;
    // Input from a file is not echoed, so a command's output follows the prompt directly. After CD
    // DATA the prompt changes, and the content of X.TXT comes right behind it.
    EXPECT_NE(out.find("C:\\>one\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("C:\\DATA>x"), std::string::npos) << out;
    EXPECT_EQ(out.find("never"), std::string::npos) << out;
}

// Under the launcher the DOS name COMSPEC gives runs this program.
class UnderTheLauncher : public test_support::ProgramTest {};

TEST_F(UnderTheLauncher, CommandComIsTheCommandProcessor) {
    // The key q is for the selector that follows the command in the session. The first entry of
    // the run log is the command itself.
    auto s = inst.session("C:\\BIN\\COMMAND.COM /C COPY C:\\DATA\\DEMO.KOR C:\\OUT\\COPY.KOR", "q");
    ASSERT_EQ(s.code, 0) << s.err;
    ASSERT_FALSE(s.runs.empty()) << s.run_log;
    EXPECT_EQ(s.runs[0].exit, "0");
    // If both files were missing they would compare equal as empty text; the exit code checked
    // above rules that out.
    EXPECT_EQ(inst.read("C:\\OUT\\COPY.KOR"), inst.read("C:\\DATA\\DEMO.KOR"));
    // The bare name works as well as the full path, and the failed DEL reaches the run log as exit
    // code 1.
    s = inst.session("COMMAND /C DEL C:\\DATA\\NONE.KOR", "q");
    ASSERT_FALSE(s.runs.empty()) << s.run_log;
    EXPECT_EQ(s.runs[0].exit, "1");
}

}  // namespace
