// Saving a field as a document: the notice names the number the entry got,
// also when four programs save into one library at once, and a save that
// fails shows no number and leaves the library as it was.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "form/report.h"
#include "library/library.h"
#include "library/store.h"
#include "platform/console.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/file_limit.h"
#include "tests/support/files.h"

namespace {

using screen_test::cells;

// The fixture puts the report at letter C, page 0 and field 0, which together with the DOCS
// settings make docs_library_path give C-1-1.KOD: the report counts from 0 where the file name
// counts from 1.
class DocumentSave : public screen_test::ScreenTest {
protected:
    const char* kPath = "C:\\DOCS\\C-1-1.KOD";
    void SetUp() override {
        ScreenTest::SetUp();
        std::filesystem::create_directories(host("DOCS"));
        set_field(plat::lb::path_drive(plat::lb::DOCPATH), "C:");
        set_field(plat::lb::path_dir(plat::lb::DOCPATH), "\\DOCS\\");
        rpt = {};
        rpt.current_letter = 'C';
        rpt.page_in_section = 0;
        rpt.current_field = 0;
        lib = {};
        // Messages from the store are swallowed here. doc_store outlives the fixture, so TearDown
        // has to put show_message_wait back for the tests that follow.
        doc_store.show = [](const char*) {};
    }
    void TearDown() override {
        doc_store.show = show_message_wait;
        ScreenTest::TearDown();
    }
    // The number "<Doc saved as %d>" at row 24, column 50 names, 0 without.
    static int notice_number() {
        // sscanf returns 1 only when the text before the number matched and a number followed, so
        // "<Doc saved as 3>" gives 3 and a blank or different notice gives 0.
        int n = 0;
        return std::sscanf(cells(24, 50, 22).c_str(), "<Doc saved as %d>", &n) == 1 ? n : 0;
    }
    // A number of -1 appends and a number from 1 up replaces that entry. The old notice is hidden
    // first, so that one left by an earlier save is not taken for the result of this one.
    bool save(const std::string& text, int number) {
        hide_availability();
        const char* values[] = {text.c_str()};
        return save_document(values, 1, number) > 0;
    }
};

TEST_F(DocumentSave, TheNoticeNamesTheEntrySaved) {
    char path[80];
    ASSERT_TRUE(docs_library_path(path, sizeof path));
    EXPECT_STREQ(path, kPath);
    // Only after the availability check may the library be changed.
    const int bells = plat::console_bell_count();
    // Without the check the save is refused with one beep, and no library file is created.
    EXPECT_FALSE(save("refused", -1));
    EXPECT_EQ(plat::console_bell_count(), bells + 1);
    EXPECT_FALSE(std::filesystem::exists(host("DOCS/C-1-1.KOD")));
    EXPECT_TRUE(show_docs_availability());
    EXPECT_EQ(cells(24, 50, 22), "No documents available");
    for (const char* text : {"one", "two", "three"}) ASSERT_TRUE(save(text, -1));
    EXPECT_EQ(notice_number(), 3);
    // Replacing entry 2 shows 2 and leaves the count at 3; an append would have shown 4.
    ASSERT_TRUE(save("TWO", 2));
    EXPECT_EQ(notice_number(), 2);
    EXPECT_EQ(read_doc(kPath, 2), doc_entry{"TWO"});
    EXPECT_EQ(count_docs(kPath), 3);
    EXPECT_TRUE(show_docs_availability());
    EXPECT_EQ(cells(24, 50, 22), "Documents available   ");
}

TEST_F(DocumentSave, AFailedSaveShowsNoNumberAndKeepsTheLibrary) {
    ASSERT_TRUE(show_docs_availability());
    ASSERT_TRUE(save("one", -1));
    const std::string before = test_support::slurp(host("DOCS/C-1-1.KOD"));
    const int bells = plat::console_bell_count();
    {
        // The limit is the library's present size, and both saves need a larger file: the first
        // adds an entry, the second replaces "one" with a longer text. Each fails with its own
        // beep.
        test_support::FileSizeLimit limit(before.size());
        EXPECT_FALSE(save("a longer text than the library holds now", -1));
        EXPECT_FALSE(save("a longer first entry than before", 1));
    }
    EXPECT_EQ(notice_number(), 0);
    EXPECT_EQ(plat::console_bell_count(), bells + 2);
    EXPECT_EQ(test_support::slurp(host("DOCS/C-1-1.KOD")), before);
}

// Four programs saving at once: every entry is there exactly once, at the
// number its own notice showed.
TEST_F(DocumentSave, FourProgramsSavingAtOnceEachGetTheNumberTheyWereShown) {
    constexpr int kProcs = 4, kEach = 50;
    // The check is made before the fork, so every child inherits its result and may save at once.
    ASSERT_TRUE(show_docs_availability());
    std::vector<pid_t> kids;
    std::vector<int> pipes;
    for (int p = 0; p < kProcs; ++p) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            for (int i = 0; i < kEach; ++i) {
                const std::string text = "station " + std::to_string(p) + " entry " + std::to_string(i);
                // A failed save is reported as 0, which the parent rejects because numbers start
                // at 1.
                const int number = save(text, -1) ? notice_number() : 0;
                const std::string line = std::to_string(number) + " " + text + "\n";
                if (write(fds[1], line.data(), line.size()) < 0) _exit(2);
            }
            // _exit ends the child here, so it neither goes on into the parent's half of the test
            // nor runs the fixture's teardown.
            _exit(0);
        }
        // The parent must drop its write end before the next fork. A copy left open here or in a
        // later child would keep the read loop below from seeing the end of the data.
        close(fds[1]);
        kids.push_back(pid);
        pipes.push_back(fds[0]);
    }
    std::map<int, std::string> shown;
    for (int fd : pipes) {
        std::string all;
        char buf[4096];
        for (long n; (n = read(fd, buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
        close(fd);
        std::istringstream in(all);
        for (std::string line; std::getline(in, line);) {
            // Only the first blank separates number and text: "17 station 2 entry 5" is number 17
            // with the text "station 2 entry 5".
            const size_t blank = line.find(' ');
            const int number = std::stoi(line.substr(0, blank));
            EXPECT_GE(number, 1) << line;
            EXPECT_TRUE(shown.emplace(number, line.substr(blank + 1)).second) << "shown twice: " << line;
        }
    }
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 200 different numbers, a count of 200 and each text found under its number together rule out
    // lost, doubled and swapped entries.
    ASSERT_EQ(shown.size(), size_t(kProcs * kEach));
    ASSERT_EQ(count_docs(kPath), kProcs * kEach);
    for (const auto& [number, text] : shown) EXPECT_EQ(read_doc(kPath, number), doc_entry{text});
}

}  // namespace
