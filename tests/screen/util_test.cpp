// The service layer: fatal exits, memory and the arena, file names, text
// helpers, free space, shared-file marks and the report's save-or-ask loop.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/dos_error.h"
#include "tests/screen/screen_fixture.h"

// Huge requests must come back as null here, not abort the sanitizer build.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

using namespace screen_test;
namespace lb = plat::lb;

namespace {

// Tests of fatal exits run their statement in a child process through EXPECT_EXIT. What the child
// changes is lost to the parent, so results are printed to stderr, where the expected pattern is
// matched.
class Util : public ScreenTest {};

// ---- fatal exits --------------------------------------------------------------

void print_cursor_at_exit() {
    std::fprintf(stderr, "[cursor %d-%d]\n", plat::video_cursor().start_line, plat::video_cursor().end_line);
}

TEST_F(Util, FatalExitShowsItsMessageAndWaitsForEnterOnAnError) {
    EXPECT_EXIT(
        {
            install_recording_keyboard();
            set_fatal_cleanup([] { std::fputs("[cleanup]\n", stderr); });
            set_fatal_underline_cursor(true);
            std::atexit(print_cursor_at_exit);
            set_cursor_shape(0, 7);
            char msg[] = "Improper Logon";
            fatal_exit(1, msg);
        },
        ::testing::ExitedWithCode(1),
        "\\[cleanup\\]\n\\[row23 Improper Logon +\\]\n\\[row24 Hit RETURN when ready +\\]\n\\[cursor 6-7\\]");
}

TEST_F(Util, FatalExitWithCodeZeroDoesNotWait) {
    // A key read would throw: the script is empty.
    EXPECT_EXIT(fatal_exit(0, "Loading File Selector..."), ::testing::ExitedWithCode(0), "");
}

// All four keys must be used up: had x, Esc or F3 ended the wait, the count printed at exit would
// be above 0.
TEST_F(Util, ReturnIsTheOnlyKeyThatEndsTheWait) {
    EXPECT_EXIT(
        {
            keys("x Esc F3 Enter");
            std::atexit([] { std::fprintf(stderr, "[left %zu]\n", plat::headless_keys_left()); });
            fatal_exit(255, "Access Denied");
        },
        ::testing::ExitedWithCode(255), "\\[left 0\\]");
}

// ---- memory ---------------------------------------------------------------

int g_saves = 0;
// These counters rise only inside the children, so they are still 0 in the parent when the next
// child starts.
int g_addenda = 0;
// Counts the call and returns 0, the result save_with_retry takes as saved.
int count_save(const char*) { return ++g_saves, 0; }
void count_addenda() { ++g_addenda; }
// Passes on make_path's 0 for success; the name itself is left in util.report_path.
int path_ok() { return make_path("C:", "\\", "JONES.KOR"); }
void print_saves() { std::fprintf(stderr, "[saves %d addenda %d]\n", g_saves, g_addenda); }

// The whole arena can go out in one piece, zeroed at its start. One byte more is fatal with code
// 8, and the message quotes the size asked for.
TEST_F(Util, ArenaHoldsExactly4096Bytes) {
    char* a = get_buf(4096);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, 0);
    EXPECT_EQ(buf_free(), 0u);
    EXPECT_EXIT(
        {
            install_recording_keyboard();
            get_buf(1);
        },
        ::testing::ExitedWithCode(8), "row23 .*Buffer allocation error\\.  get_buf\\(\\)=0, size=1 ");
}

TEST_F(Util, ArenaExhaustionSavesOnlyWhileTheEditorRuns) {
    set_report_saver(count_save);
    set_addenda_saver(count_addenda);
    set_report_path_builder(path_ok);
    // Leaves 96 bytes, so the request for 100 fails in both children. The parent's arena stays as
    // it is between the two rounds.
    get_buf(4000);
    for (bool active : {false, true}) {
        EXPECT_EXIT(
            {
                install_recording_keyboard();
                set_fatal_cleanup(print_saves);
                util.editor_active = active;
                get_buf(100);
            },
            ::testing::ExitedWithCode(8), active ? "saves 1 addenda 1" : "saves 0 addenda 0");
    }
    // TearDown does not unregister these callbacks, so the test does it itself.
    set_report_saver(nullptr);
    set_addenda_saver(nullptr);
    set_report_path_builder(nullptr);
}

// The arena works as a stack without alignment: b follows a directly after 10 bytes. Releasing a
// pointer frees everything from it to the end of the used part, so releasing b leaves 10 bytes in
// use and the next request gets b's address again. Pointers outside the used part are ignored.
TEST_F(Util, ReleaseGivesBackFromThePointerOn) {
    char* a = get_buf(10);
    char* b = get_buf(20);
    EXPECT_EQ(b, a + 10);
    char outside[4];
    release_buf(outside);
    release_buf(a + 30);          // past the used part
    EXPECT_EQ(buf_free(), kArenaSize - 30);
    release_buf(b);
    EXPECT_EQ(buf_free(), kArenaSize - 10);
    EXPECT_EQ(get_buf(5), b);
    reset_bufs();
    EXPECT_EQ(get_buf(1), a);
}

TEST_F(Util, HeapExhaustionEndsWithCode8AfterSavingInTheEditor) {
    set_report_saver(count_save);
    set_addenda_saver(count_addenda);
    set_report_path_builder(path_ok);
    EXPECT_EXIT(
        {
            install_recording_keyboard();
            set_fatal_cleanup(print_saves);
            util.editor_active = true;
            xmalloc(SIZE_MAX / 2);
        },
        ::testing::ExitedWithCode(8), "saves 1 addenda 1.*\n.*row23 .*Memory allocation error\\.  malloc\\(\\)=0, size=");
    // A request for no bytes still gives a usable pointer, so null can only mean failure.
    char* p = static_cast<char*>(xmalloc(0));
    EXPECT_NE(p, nullptr);
    xfree(&p);
    EXPECT_EQ(p, nullptr);
    // The first xfree set the pointer to null through its address, which makes a second call
    // harmless.
    xfree(&p);
    set_report_saver(nullptr);
    set_addenda_saver(nullptr);
    set_report_path_builder(nullptr);
}

// ---- file names ------------------------------------------------------------

TEST_F(Util, MakePathResolvesTheLaunchBlockEntry) {
    std::filesystem::create_directories(root + "/c/WORK");
    std::filesystem::create_directories(root + "/d/SUB");
    struct Case {
        const char* drive;
        const char* dir;
        const char* cwd;   // current directory set first (nullptr: root)
        const char* want;
    };
    // "0:" stands for the launch block's MASPATH entry, which the fixture sets to C: and \KOR\. An
    // empty directory means the current directory of the chosen drive, so "0:" with "" gives C:
    // from the block and \WORK from the drive. The letter's case is kept as given.
    const Case cases[] = {
        {"0:", "0:", nullptr, "C:\\KOR\\JONES.KOR"},
        {"D:", "\\DATA\\", nullptr, "D:\\DATA\\JONES.KOR"},
        {"C:", "", nullptr, "C:\\JONES.KOR"},          // the root: one backslash
        {"C:", "", "C:\\WORK", "C:\\WORK\\JONES.KOR"},
        {"d:", "", "D:\\SUB", "d:\\SUB\\JONES.KOR"},
        {"", "\\A\\", nullptr, "C:\\A\\JONES.KOR"},      // the current drive
        {"0:", "", "C:\\WORK", "C:\\WORK\\JONES.KOR"},
    };
    for (const Case& c : cases) {
        // Each drive remembers its own current directory, so both are put back before each case.
        // This does not change the current drive: the case with an empty drive still gets C:.
        plat::dosfs_chdir("C:\\");
        plat::dosfs_chdir("D:\\");
        if (c.cwd) {
            ASSERT_TRUE(plat::dosfs_chdir(c.cwd));
        }
        EXPECT_EQ(make_path(c.drive, c.dir, "JONES.KOR"), 0) << c.want;
        EXPECT_STREQ(util.report_path, c.want);
    }
    plat::dosfs_chdir("C:\\");

    set_field(lb::path_drive(lb::DATPATH), "0:");
    set_field(lb::path_dir(lb::DATPATH), "\\KOR\\DATA\\");
    EXPECT_EQ(make_entry_path(lb::DATPATH, "X.KOR"), 0);
    EXPECT_STREQ(util.report_path, "C:\\KOR\\DATA\\X.KOR");
    // An entry number of 11 is refused with 1.
    EXPECT_EQ(make_entry_path(11, "X.KOR"), 1);
}

TEST_F(Util, MakePathRefusesANameThatDoesNotFit) {
    const std::string dir = "\\" + std::string(70, 'D') + "\\";
    EXPECT_EQ(make_path("C:", dir.c_str(), "X.KOR"), 0);   // 2 + 72 + 5 = 79
    EXPECT_EQ(std::strlen(util.report_path), 79u);
    // One character more makes 80, which leaves no room for the NUL in 80 bytes. The refused call
    // also empties report_path, so no earlier name stays behind.
    EXPECT_EQ(make_path("C:", dir.c_str(), "XY.KOR"), 1);
    EXPECT_STREQ(util.report_path, "");
    char small[8];
    // C:\ABCD is 7 characters and with its NUL fills the 8 bytes exactly.
    EXPECT_EQ(make_path_in(small, sizeof small, "C:", "\\", "ABCD"), 0);
    EXPECT_STREQ(small, "C:\\ABCD");
    EXPECT_EQ(make_path_in(small, sizeof small, "C:", "\\", "ABCDE"), 1);
}

TEST_F(Util, CutExtTakesTheExtensionOfTheNameOnly) {
    struct Case {
        const char* path;
        const char* want;
        long dot;   // offset of the returned pointer, -1 for null
    };
    // The search starts after the last backslash, slash or colon, so the dot in MY.DIR does not
    // count. In the name the first dot decides: JONES.KOR.BAK is cut at offset 5 and loses both
    // extensions.
    const Case cases[] = {
        {"C:\\MY.DIR\\JONES.KOR", "C:\\MY.DIR\\JONES", 15},
        {"C:\\MY.DIR\\JONES", "C:\\MY.DIR\\JONES", -1},
        {"JONES.KOR.BAK", "JONES", 5},
        {"A:FILE.X", "A:FILE", 6},
        {"D:/X.Y/Z.W", "D:/X.Y/Z", 8},
        {"", "", -1},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::strcpy(buf, c.path);
        char* dot = cut_ext(buf);
        EXPECT_STREQ(buf, c.want);
        EXPECT_EQ(dot ? dot - buf : -1, c.dot) << c.path;
    }
    EXPECT_EQ(cut_ext(nullptr), nullptr);
}

TEST_F(Util, TextHelpersKnowAsciiOnly) {
    char s[] = "\t\n Jones \xE9t\xC9 \t\r\n";
    EXPECT_EQ(skip_blanks(s), s + 3);
    // Carriage returns are trimmed here too, although is_blank does not count them as blanks.
    trim_right(s);
    EXPECT_STREQ(s, "\t\n Jones \xE9t\xC9");
    str_upper(s);
    EXPECT_STREQ(s, "\t\n JONES \xE9T\xC9");
    str_lower(s);
    EXPECT_STREQ(s, "\t\n jones \xE9t\xC9");
    EXPECT_EQ(str_icmp("Defaults", "DEFAULTS"), 0);
    EXPECT_LT(str_icmp("ABC", "abd"), 0);
    // When one text is the beginning of the other, the shorter one sorts first.
    EXPECT_GT(str_icmp("abc", "AB"), 0);
    EXPECT_FALSE(is_blank('\r'));
    EXPECT_TRUE(is_blank('\n'));
    EXPECT_FALSE(is_printable(127));
    EXPECT_TRUE(is_printable('~'));
    EXPECT_FALSE(is_letter(0xC9));
    EXPECT_EQ(to_upper_ascii(0xE9), 0xE9);
    char small[4];
    // The result is the full source length, not the 3 characters copied. A result at or above the
    // buffer size therefore tells the caller that the text was cut.
    EXPECT_EQ(str_copy(small, sizeof small, "JONES"), 5u);
    EXPECT_STREQ(small, "JON");
}

// A character that is no letter and a letter without a drive both give -1, which keeps them apart
// from a full disk's 0.
TEST_F(Util, DiskFreeOfLettersAndOthers) {
    EXPECT_EQ(disk_free('?'), -1);
    EXPECT_EQ(disk_free('Q'), -1);   // not a drive here
    EXPECT_GT(disk_free('c'), 0);
    // Other tests write to the same file system meanwhile: the same drive,
    // not the same byte count.
    const long lower = disk_free('c'), upper = disk_free('C');
    EXPECT_LT(std::labs(lower - upper), 1L << 30);
}

// ---- shared files ------------------------------------------------------------

class Shared : public ScreenTest {
protected:
    // The base class must run first: it creates root and maps drive C:, on which the document file
    // is placed.
    void SetUp() override {
        ScreenTest::SetUp();
        std::filesystem::create_directories(root + "/c/DOC");
        std::ofstream(host("DOC/JONES.KOD")) << "documents";
    }
    void TearDown() override {
        // The tests switch C: to remote; this is taken back while the drive is still mapped.
        plat::dosfs_set_remote('C', false);
        ScreenTest::TearDown();
    }
    // A file whose attributes cannot be read counts as not hidden.
    static bool hidden(const char* path) {
        uint8_t a = 0;
        return plat::dos_get_attr(path, a) && (a & plat::attr_hidden);
    }
    // Sets or clears the mark directly, without the claim routines, and keeps the other attribute
    // bits.
    static void set_hidden(const char* path, bool on) {
        uint8_t a = 0;
        plat::dos_get_attr(path, a);
        plat::dos_set_attr(path, uint8_t(on ? (a | plat::attr_hidden) : (a & ~plat::attr_hidden)));
    }
};

constexpr const char* kLib = "C:\\DOC\\JONES.KOD";

// Without sharing, a claim only asks whether the file is there. Repeated claims succeed, and so
// does one on a file that is already hidden.
TEST_F(Shared, OnALocalDriveExistenceDecides) {
    EXPECT_EQ(is_shared_drive('C'), 0);
    EXPECT_EQ(claim_shared_file(kLib), 1);
    EXPECT_EQ(claim_shared_file(kLib), 1);
    set_hidden(kLib, true);
    EXPECT_EQ(claim_shared_file(kLib), 1);
    EXPECT_EQ(release_shared_file(kLib), 1);
    EXPECT_EQ(claim_shared_file("C:\\DOC\\NONE.KOD"), 0);
    EXPECT_EQ(is_shared_drive('?'), 0);
}

TEST_F(Shared, OnASharedDriveTheHiddenBitMarksTheClaim) {
    plat::dosfs_set_remote('C', true);
    // Even after being set to remote, the drive is reported as not shared if the hidden attribute
    // cannot be stored, and then there is no mark to test.
    if (!is_shared_drive('c')) GTEST_SKIP() << "this file system keeps no hidden attribute";
    EXPECT_EQ(claim_shared_file(kLib), 1);
    EXPECT_TRUE(hidden(kLib));
    // The bit does not say who set it, so a second claim from the same program is refused as well.
    EXPECT_EQ(claim_shared_file(kLib), 0);
    EXPECT_EQ(release_shared_file(kLib), 1);
    EXPECT_FALSE(hidden(kLib));
    EXPECT_EQ(claim_shared_file("C:\\DOC\\NONE.KOD"), 0);

    // A mark left by a station that went away keeps the file in use.
    set_hidden(kLib, true);
    EXPECT_EQ(claim_shared_file(kLib), 0);
    // Releasing clears a mark that this program did not set, which is how a leftover mark is
    // removed.
    EXPECT_EQ(release_shared_file(kLib), 1);
    EXPECT_EQ(claim_shared_file(kLib), 1);
    EXPECT_EQ(release_shared_file(kLib), 1);
}

// Another program on this host between its look at the mark and setting it
// holds the lock file: a claim now must not succeed, although the file is not
// yet marked.
TEST_F(Shared, AClaimInProgressElsewhereOnThisHostWins) {
    plat::dosfs_set_remote('C', true);
    if (!is_shared_drive('C')) GTEST_SKIP() << "this file system keeps no hidden attribute";
    // One pipe tells the parent that the lock is held, the other tells the child to finish, so the
    // checks in between run while the lock is in place.
    int to_parent[2], to_child[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    ASSERT_EQ(::pipe(to_child), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The lock file lies beside the document, with # as the last character of its extension.
        // It is opened if present and created otherwise, and its first byte is locked.
        int h = plat::dos_open("C:\\DOC\\JONES.KO#", plat::dos_open_readwrite | plat::share_deny_none);
        if (h < 0) h = plat::dos_create("C:\\DOC\\JONES.KO#");
        const char ok = h >= 0 && plat::dos_lock(h, 0, 1) ? 'y' : 'n';
        (void)!::write(to_parent[1], &ok, 1);
        // Blocks with the lock held until the parent has made its checks.
        char c;
        (void)!::read(to_child[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    // Without this wait the claim below could run before the child has its lock.
    ASSERT_EQ(::read(to_parent[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_EQ(claim_shared_file(kLib), 0);
    EXPECT_FALSE(hidden(kLib));
    EXPECT_EQ(release_shared_file(kLib), 0);   // nor may its claim be undone from here
    (void)!::write(to_child[1], "x", 1);
    // The child must be gone before the next claim, since its lock ends with it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(claim_shared_file(kLib), 1);
    EXPECT_EQ(release_shared_file(kLib), 1);
}

// ---- saving ----------------------------------------------------------------------

std::vector<int> g_results;
int g_calls = 0;
// Returns the scripted results one after another. Nothing checks the index, so a case must list a
// result for each save its keys lead to.
int scripted_save(const char* path) {
    EXPECT_STREQ(path, util.report_path);
    const int rc = g_results[size_t(g_calls)];
    ++g_calls;
    return rc;
}

TEST_F(Util, SaveWithRetryTellsSavedFromGivenUp) {
    // The saver is handed util.report_path, so the name must be built before save_with_retry runs.
    ASSERT_EQ(make_path("C:", "\\", "JONES.KOR"), 0);
    set_report_saver(scripted_save);
    struct Case {
        std::vector<int> results;
        const char* keys;
        int want;
        int calls;
    };
    // In the second case the first save fails and r retries, the second fails and Enter retries,
    // and the third returns 0: three calls, both keys used. A save that reports kSaverGaveUp ends
    // the loop without a prompt, so no key is needed.
    const Case cases[] = {
        {{0}, "", retry_saved, 1},
        {{1, 1, 0}, "r Enter", retry_saved, 3},
        {{1}, "x a", retry_given_up, 1},               // x beeps; A gives up
        {{kSaverGaveUp}, "", retry_given_up, 1},       // the save's own prompt already asked
    };
    for (const Case& c : cases) {
        g_results = c.results;
        g_calls = 0;
        keys(c.keys);
        EXPECT_EQ(save_with_retry(), c.want) << c.keys;
        EXPECT_EQ(g_calls, c.calls) << c.keys;
        EXPECT_EQ(plat::headless_keys_left(), 0u) << c.keys;
        // The prompt must be gone from columns 2 to 77 after success and after giving up.
        EXPECT_EQ(cells(23, 2, 76), std::string(76, ' ')) << c.keys;
    }
    set_report_saver(nullptr);
    EXPECT_EQ(save_with_retry(), retry_no_saver);
}

TEST_F(Util, TheRetryPromptNamesTheReport) {
    ASSERT_EQ(make_path("C:", "\\", "JONES.KOR"), 0);
    // One failure, then success: exactly one prompt, so exactly one recorded row.
    g_results = {1, 0};
    g_calls = 0;
    set_report_saver(scripted_save);
    plat::InputOps ops;
    ops.available = [] { return false; };
    // The prompt is blanked once it is answered, so its text has to be recorded during the key
    // read. Answering R leads to the second save.
    ops.read = [] {
        seen_rows().push_back(plat::screen_row(23));
        return uint16_t('R');
    };
    plat::input_install(ops);
    EXPECT_EQ(save_with_retry(), retry_saved);
    ASSERT_EQ(seen_rows().size(), 1u);
    EXPECT_EQ(seen_rows()[0].substr(0, 50), "    Error writing C:\\JONES.KOR:  A=Abort/R=Retry  ");
    EXPECT_EQ(plat::video_get(23, 4).attr, attr_of(11));   // blanked after the answer
    set_report_saver(nullptr);
}

}  // namespace
