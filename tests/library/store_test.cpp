// Library files: what is written is read back byte for byte, entries move
// when one changes size, and a damaged or foreign file is neither read past
// its data nor made worse.
#include "library/store.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_limit.h"
#include "tests/support/files.h"
#include "tests/support/temp_drive.h"

namespace {

using test_support::slurp;

// The list is reached through a function so that record, which has no object to work on, can add
// to it. It lives as long as the program, so SetUp empties it for each test.
std::vector<std::string>& shown() {
    static std::vector<std::string> v;
    return v;
}
void record(const char* text) { shown().push_back(text); }

// Both numbers are stored low byte first, in four bytes: version 511 is FF 01, and a count of 600
// is 58 02.
std::string header(unsigned version, unsigned count) {
    return {char(version & 0xFF), char(version >> 8), char(count & 0xFF), char(count >> 8)};
}
// The bytes of entries as the format has them.
std::string entries(const std::vector<doc_entry>& list) {
    // Each string ends with a NUL and each entry with 0x1A. An entry without strings is therefore
    // the single byte 0x1A, while an entry with one empty string is a NUL and 0x1A, and the two
    // stay different when read back.
    std::string out;
    for (const doc_entry& e : list) {
        for (const std::string& s : e) out += s + '\0';
        out += '\x1A';
    }
    return out;
}
// Builds the sound file a test expects, with the count taken from the list, so whole files can be
// compared byte for byte instead of only through read_doc.
std::string library(const std::vector<doc_entry>& list) {
    return header(511, unsigned(list.size())) + entries(list);
}

const char* kPath = "C:\\DOCS\\C-1-1.KOD";
const std::string kBadVersion = "Error...Bad Document Version Number.";
const std::string kDamaged = "Error...Document library is damaged.";

// Each test works on a DOCS directory on a temporary drive. host is the path of the same file that
// kPath names in DOS form, so a test can plant or inspect the bytes without going through the
// store.
class StoreTest : public test_support::TempDrive {
protected:
    std::string host;
    std::vector<int> kid_pipes;
    void SetUp() override {
        TempDrive::SetUp();
        std::filesystem::create_directories(root + "/DOCS");
        host = root + "/DOCS/C-1-1.KOD";
        shown().clear();
        doc_store.show = record;
    }
    void put_lib(const std::string& bytes) { put("DOCS/C-1-1.KOD", bytes); }
    std::string bytes() const { return slurp(host); }
    std::vector<std::string> files() const {
        std::vector<std::string> v;
        for (auto& e : std::filesystem::directory_iterator(root + "/DOCS"))
            v.push_back(e.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(StoreTest, AppendsCreateTheLibraryAndReadBackByteForByte) {
    const std::vector<doc_entry> list = {
        {"Site is level and rectangular."},
        {},
        {""},
        {"", "second field", ""},
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
        {"\x80\xB0\xFF high bytes", std::string(999, 'x')},
    };
    // write_doc returns the entry's index from 0, while read_doc takes its number from 1. The
    // first append finds no file, creates it and returns 0.
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(write_doc(kPath, list[i], 0), int(i));
    EXPECT_EQ(bytes(), library(list));
    EXPECT_EQ(count_docs(kPath), int(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        auto e = read_doc(kPath, int(i) + 1);
        // This has to stop the test on a missing entry, because the next line dereferences the
        // result.
        ASSERT_TRUE(e) << i;
        EXPECT_EQ(*e, list[i]) << i;
    }
    EXPECT_TRUE(shown().empty());
    // No temporary is left; the lock file stays for the next save.
    EXPECT_EQ(files(), (std::vector<std::string>{"C-1-1.KO#", "C-1-1.KOD"}));
}

TEST_F(StoreTest, ReplacingMovesTheEntriesAfterIt) {
    const std::vector<doc_entry> five = {{"one"}, {"two"}, {"three"}, {"four"}, {"five"}};
    // number is what write_doc is given and index what it must return. With five entries in the
    // file, index 5 means that the entry was appended.
    struct Case { const char* name; int number; doc_entry with; int index; };
    const Case cases[] = {
        {"third, longer", 3, {"a much longer third text", "and a field"}, 2},
        {"third, shorter", 3, {"3"}, 2},
        {"third, empty", 3, {}, 2},
        {"first", 1, {"new first"}, 0},
        {"last, shorter", 5, {"5"}, 4},
        {"last, longer", 5, {"the fifth and last"}, 4},
        {"0 appends", 0, {"six"}, 5},
        {"a negative number appends", -3, {"six"}, 5},
        {"above the count appends", 9, {"six"}, 5},
    };
    for (const Case& c : cases) {
        put_lib(library(five));
        EXPECT_EQ(write_doc(kPath, c.with, c.number), c.index) << c.name;
        std::vector<doc_entry> want = five;
        if (c.index == 5) want.push_back(c.with);
        else want[size_t(c.index)] = c.with;
        // Comparing the whole file also shows that the header's count is right and that no bytes
        // of a longer old entry stay behind after a shorter one.
        EXPECT_EQ(bytes(), library(want)) << c.name;
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(read_doc(kPath, int(i) + 1), want[i]) << c.name;
    }
    EXPECT_TRUE(shown().empty());
}

TEST_F(StoreTest, EntriesAndStringsAreKeptWithinTheirLimits) {
    // given is passed to write_doc and stored is what the file must then hold.
    struct Case { const char* name; doc_entry given; doc_entry stored; };
    const doc_entry twelve = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    const Case cases[] = {
        {"12 strings: the first 10", twelve, doc_entry(twelve.begin(), twelve.begin() + 10)},
        {"a string over 999 is cut", {std::string(1500, 'y'), "z"}, {std::string(999, 'y'), "z"}},
        // 0x1A inside a string would end the entry and renumber the rest.
        {"0x1A inside a string is dropped", {"a\x1A" "b", "\x1A"}, {"ab", ""}},
        {"a string ends at its NUL", {std::string("ab\0cd", 5)}, {"ab"}},
    };
    for (const Case& c : cases) {
        // The entry under test gets a neighbour on each side. If its stored form held a stray end
        // mark or lost its own, "after" would no longer be entry 3.
        put_lib(library({{"before"}}));
        ASSERT_EQ(write_doc(kPath, c.given, 0), 1) << c.name;
        ASSERT_EQ(write_doc(kPath, {"after"}, 0), 2) << c.name;
        EXPECT_EQ(bytes(), library({{"before"}, c.stored, {"after"}})) << c.name;
        EXPECT_EQ(read_doc(kPath, 2), c.stored) << c.name;
        EXPECT_EQ(read_doc(kPath, 3), doc_entry{"after"}) << c.name;
    }
    // A longer string already in a file is read cut as well.
    put_lib(library({{std::string(5000, 'q')}}));
    // The limit holds for reading too: of the 5000 characters in the file the caller gets the
    // first 999.
    EXPECT_EQ(read_doc(kPath, 1), doc_entry{std::string(999, 'q')});
}

TEST_F(StoreTest, NumbersOutsideTheLibraryReadNothing) {
    put_lib(library({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}));
    // 6 is one above the last entry, 512 is the highest number a full library has, and 70000 does
    // not fit in 16 bits, where it would turn into 4464.
    for (int n : {6, 0, -1, 512, 70000}) EXPECT_FALSE(read_doc(kPath, n)) << n;
    EXPECT_TRUE(shown().empty());
    // A missing library is no error for readers: there is no entry, and the count is 0.
    EXPECT_FALSE(read_doc("C:\\DOCS\\NONE.KOD", 1));
    EXPECT_EQ(count_docs("C:\\DOCS\\NONE.KOD"), 0);
}

TEST_F(StoreTest, The513thEntryIsRefused) {
    std::vector<doc_entry> full(512, doc_entry{"x"});
    put_lib(library(full));
    const std::string before = bytes();
    // 512 entries are the most a library takes. The append returns -1 before anything in the file
    // changes.
    EXPECT_EQ(write_doc(kPath, {"one more"}, 0), -1);
    EXPECT_EQ(bytes(), before);
    // Not refused without a word: the user is told why.
    EXPECT_EQ(shown(), std::vector<std::string>{"Error...Document library is full."});
    EXPECT_EQ(write_doc(kPath, {"the last"}, 512), 511);   // replacing still works
    full[511] = {"the last"};
    EXPECT_EQ(bytes(), library(full));
    EXPECT_EQ(count_docs(kPath), 512);
}

// What each operation does with a file that is not a sound library.
TEST_F(StoreTest, DamagedAndForeignFiles) {
    // A row gives a file's bytes and what counting, reading and appending must each do with them.
    // Readers still give the whole entries they find in a damaged file of the right version, while
    // a write refuses it.
    struct Case {
        const char* name;
        std::string file;
        int count;               // count_docs
        std::vector<int> read;   // entries read_doc gives
        bool read_says_version;
        int write;               // write_doc appending {"new"}
        std::string message;     // shown by the write ("" none)
        std::string after;       // the file after the write ("" unchanged)
    };
    const std::string two = entries({{"a"}, {"b"}});
    const Case cases[] = {
        {"empty file", "", 0, {}, false, 0, "", library({{"new"}})},
        {"cut inside the header", header(511, 1).substr(0, 3), 0, {}, false, -1, kDamaged, ""},
        {"version 510", header(510, 2) + two, 0, {}, true, -1, kBadVersion, ""},
        {"count beyond the data", header(511, 3) + two, 2, {1, 2}, false, -1, kDamaged, ""},
        {"count beyond 512", header(511, 600) + two, 2, {1, 2}, false, -1, kDamaged, ""},
        {"last entry cut short", header(511, 2) + entries({{"a"}}) + "b\0c", 1, {1}, false, -1, kDamaged, ""},
        {"header only, count 1", header(511, 1), 0, {}, false, -1, kDamaged, ""},
        // Bytes after the counted entries are not taken into the new one.
        {"bytes after the entries", header(511, 2) + two + "junk", 2, {1, 2}, false, 2, "",
         header(511, 3) + two + std::string("new\0\x1A", 5) + "junk"},
    };
    for (const Case& c : cases) {
        put_lib(c.file);
        shown().clear();
        EXPECT_EQ(count_docs(kPath), c.count) << c.name;
        EXPECT_TRUE(shown().empty()) << c.name;
        // No row has more than two readable entries, so number 3 also tests reading past the end.
        for (int n = 1; n <= 3; ++n) {
            const bool want = std::find(c.read.begin(), c.read.end(), n) != c.read.end();
            EXPECT_EQ(bool(read_doc(kPath, n)), want) << c.name << " entry " << n;
        }
        // read_doc shows the version message on every call, so three reads give it three times;
        // count_docs above gave 0 for the same file without a message.
        EXPECT_EQ(shown(), c.read_says_version ? std::vector<std::string>(3, kBadVersion)
                                               : std::vector<std::string>{}) << c.name;
        shown().clear();
        EXPECT_EQ(write_doc(kPath, {"new"}, 0), c.write) << c.name;
        EXPECT_EQ(shown(), c.message.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(bytes(), c.after.empty() ? c.file : c.after) << c.name;
    }
    // A cut entry is read up to its last whole string.
    put_lib(header(511, 1) + std::string("a\0b\x1A", 4));
    // The header counts one entry, but "b" has no NUL before the 0x1A, so only "a" is returned.
    EXPECT_EQ(read_doc(kPath, 1), doc_entry{"a"});
}

TEST_F(StoreTest, AFailedWriteKeepsTheOldLibrary) {
    put_lib(library({{"one"}, {"two"}, {"three"}}));
    const std::string before = bytes();
    {
        // The limit equals the present size, so neither the longer second entry nor a fourth one
        // fits. Both saves return -1, as against -2 further down, where the directory does not
        // exist.
        test_support::FileSizeLimit limit(before.size());
        EXPECT_EQ(write_doc(kPath, {"a longer second entry"}, 2), -1);
        EXPECT_EQ(write_doc(kPath, {"four"}, 0), -1);
    }
    EXPECT_EQ(bytes(), before);
    // A failed save removes its temporary too; only the lock file and the library remain.
    EXPECT_EQ(files(), (std::vector<std::string>{"C-1-1.KO#", "C-1-1.KOD"}));
    // A library that cannot be created.
    EXPECT_EQ(write_doc("C:\\NODIR\\C-1-1.KOD", {"x"}, 0), -2);
}

TEST_F(StoreTest, AnUnreadableLibraryIsAWarningNotAnExit) {
    std::filesystem::create_directories(host);   // a directory under the library's name
    EXPECT_EQ(write_doc(kPath, {"x"}, 0), -1);
    ASSERT_EQ(shown().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves the error number after it open.
    EXPECT_EQ(shown()[0].rfind("write_doc - ERROR #", 0), 0u) << shown()[0];
    EXPECT_EQ(count_docs(kPath), 0);
    EXPECT_FALSE(read_doc(kPath, 1));
}

TEST_F(StoreTest, ASaveWaitsForAnotherSaveButNotForever) {
    put_lib(library({{"one"}}));
    // The test opens the library's lock file itself and plays the other program. Byte 0 of it is
    // the in-use claim and byte 1 the write lock.
    const int h = plat::dos_create("C:\\DOCS\\C-1-1.KO#");
    ASSERT_GE(h, 0);
    // The in-use claim (byte 0) is no obstacle to this program's own save.
    ASSERT_TRUE(plat::dos_lock(h, 0, 1));
    EXPECT_EQ(write_doc(kPath, {"two"}, 0), 1);
    EXPECT_FALSE(doc_store.in_use);
    // A write lock held past the wait: refused, marked in use, nothing changed.
    ASSERT_TRUE(plat::dos_lock(h, 1, 1));
    const std::string before = bytes();
    EXPECT_EQ(write_doc(kPath, {"three"}, 0), -1);
    EXPECT_TRUE(doc_store.in_use);
    EXPECT_EQ(bytes(), before);
    // Closing the handle gives up its locks. The next save goes through as index 2 and clears the
    // in_use mark again.
    plat::dos_close(h);
    EXPECT_EQ(write_doc(kPath, {"three"}, 0), 2);
    EXPECT_FALSE(doc_store.in_use);
}

// Four programs appending at once: every entry lands exactly once, at the
// number its save returned.
TEST_F(StoreTest, ConcurrentSavesKeepEveryEntry) {
    constexpr int kProcs = 4, kEach = 50;
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            for (int i = 0; i < kEach; ++i) {
                const std::string text = std::to_string(p) + "-" + std::to_string(i);
                // The index is sent even when the save failed; it is then negative, and the
                // parent's check for 0 or more catches it.
                const int index = write_doc(kPath, {text}, 0);
                const std::string line = text + " " + std::to_string(index) + "\n";
                if (write(fds[1], line.data(), line.size()) < 0) _exit(2);
            }
            // The child must leave without returning from the test body, or it would run the rest
            // of the test and the teardown as well.
            _exit(0);
        }
        // With the parent's write end closed, the child holds the last one, and read returns 0
        // once that child ends.
        close(fds[1]);
        kids.push_back(pid);
        kid_pipes.push_back(fds[0]);
    }
    std::map<int, std::string> where;
    for (int fd : kid_pipes) {
        std::string all;
        char buf[4096];
        // The pipes are emptied before the children are waited for. In the other order a child
        // blocked on a full pipe would never end.
        for (long n; (n = read(fd, buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
        close(fd);
        std::istringstream in(all);
        std::string text;
        int index;
        // The text, such as "2-17", has no blanks, so a line "2-17 103" splits into text and index
        // with plain extraction.
        while (in >> text >> index) {
            EXPECT_GE(index, 0) << text;
            EXPECT_TRUE(where.emplace(index, text).second) << "index " << index << " twice";
        }
    }
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(where.size(), size_t(kProcs * kEach));
    ASSERT_EQ(count_docs(kPath), kProcs * kEach);
    // The index returned by the save becomes a number by adding 1.
    for (const auto& [index, text] : where) EXPECT_EQ(read_doc(kPath, index + 1), doc_entry{text});
}

// A save killed at any moment leaves the library as it was or as saved,
// never a mixture.
TEST_F(StoreTest, ASaveKilledAnywhereLeavesAWholeLibrary) {
    // An entry takes 308 bytes: 300 and a NUL, 5 and a NUL, and 0x1A. With the header the file has
    // 61604 bytes. The new first entry takes 902, so every later entry moves by 594 and the new
    // file has 62198 bytes; a half-done save would match neither.
    std::vector<doc_entry> list(200, doc_entry{std::string(300, 'o'), "field"});
    put_lib(library(list));
    const std::string old_bytes = bytes();
    list[0] = {std::string(900, 'n')};
    const std::string new_bytes = library(list);
    // The fixed seed repeats the same delays in each run, though the point the child has reached
    // by then can still differ.
    std::srand(17);
    for (int round = 0; round < 200; ++round) {
        put_lib(old_bytes);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            write_doc(kPath, list[0], 1);
            _exit(0);
        }
        // A delay of 0 to 2999 microseconds lets the kill land before, during or after the save.
        usleep(useconds_t(std::rand() % 3000));
        // A child that has already finished stays a zombie until waitpid, so its pid cannot have
        // passed to another process.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string now = bytes();
        ASSERT_TRUE(now == old_bytes || now == new_bytes) << "round " << round << ": " << now.size();
    }
    // Temporaries a killed save left are cleared by the next one.
    EXPECT_GE(write_doc(kPath, {"after"}, 0), 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"C-1-1.KO#", "C-1-1.KOD"}));
}

TEST(MoveData, MovesTheRestBothWays) {
    struct Case { std::string data; size_t from; long diff; std::string want; };
    const Case cases[] = {
        {"abcdef", 2, 3, std::string("abc") + "cdef"},   // the gap keeps the old bytes
        {"abcdef", 2, -1, "acdef"},
        {"abcdef", 4, -4, "ef"},
        {"abcdef", 6, 2, std::string("abcdef") + "ef"},
        {"abcdef", 3, 0, "abcdef"},
    };
    for (const Case& c : cases) {
        std::string d = c.data;
        move_data(d, c.from, c.diff);
        // A negative diff wraps round as size_t, and the unsigned sum still comes out right: 6
        // plus size_t(-1) is 5.
        EXPECT_EQ(d.size(), c.data.size() + size_t(c.diff)) << c.data << " " << c.from << " " << c.diff;
        // The bytes from position from onward must now start at from + diff. For "abcdef" with
        // from 2 and diff -1, "cdef" starts at 1 and the result is "acdef".
        EXPECT_EQ(d.substr(c.from + size_t(c.diff)), c.data.substr(c.from));
        // Bytes before both the old and the new start of the moved part must be untouched; in the
        // same example that is the single "a".
        EXPECT_EQ(d.substr(0, std::min(c.from, c.from + size_t(c.diff))),
                  c.data.substr(0, std::min(c.from, c.from + size_t(c.diff))));
    }
}

}  // namespace
