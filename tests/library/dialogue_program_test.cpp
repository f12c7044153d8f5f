// The F6 dialogue in kor's fields, through the launcher: documents and scraps
// go into the field and stay in the saved report, fields and marked text are
// saved into the libraries with the number the notice names, and a library
// another program keeps locked is left as it was.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program.h"

namespace {

using test_support::Session;

using test_support::library_file;

int count_entries(const std::string& lib) {
    return lib.size() < 4 ? 0 : uint8_t(lib[2]) | uint8_t(lib[3]) << 8;
}

const char* kFieldDocs = "C:\\DOCS\\C-1-1.KOD";
const char* kScraps = "C:\\DOCS\\SCRAP.KOD";
const std::vector<std::vector<std::string>> kDocs = {
    {"Zoning allows the use."}, {"Legal nonconforming use."}, {"Rebuild allowed."}};

class LibraryDialogue : public test_support::ProgramTest {
protected:
    // One session on a new report, opened at C-1-1 (the zoning comment).
    Session on_page_c(const std::string& keys) {
        std::filesystem::remove(inst.host("C:\\DATA\\NEW.KOR"));
        Session s = inst.session("kor NEW.KOR", "F1 C " + keys + " q");
        EXPECT_EQ(s.code, 0) << s.out << s.err;
        return s;
    }
    // The saved report holds the text as one whole value.
    bool report_holds(const std::string& text) const {
        return inst.read("C:\\DATA\\NEW.KOR").find(std::string(1, '\0') + text + '\0') !=
               std::string::npos;
    }
};

TEST_F(LibraryDialogue, DocumentsGoIntoTheFieldAndTheSavedReport) {
    // Entry 4 was blanked in the list.
    std::vector<std::vector<std::string>> docs = kDocs;
    docs.push_back({"", "", "", ""});
    inst.put(kFieldDocs, library_file(docs));
    struct Case {
        const char* keys;
        std::string value;
    };
    const Case cases[] = {
        // At the start of the field the entry replaces its text.
        {"\"old\" Home F6 2 Enter", "Legal nonconforming use."},
        // Two entries, one after the other.
        {"F6 \"3,1\" Enter", "Rebuild allowed. Zoning allows the use."},
        // In insert mode at the cursor, and typing goes on after it.
        {"\"Note: \" F6 3 Enter \"!\"", "Note: Rebuild allowed.!"},
        // A number that is no entry changes nothing.
        {"\"keep\" F6 9 Enter", "keep"},
        // A blanked entry puts nothing in, and empties nothing.
        {"\"keep\" Home F6 4 Enter", "keep"},
        {"\"keep\" Home F6 \"4,3\" Enter", "Rebuild allowed."},
        // The markers and digits never stay in the text; Esc leaves it alone.
        {"\"abc\" F6 2 Esc", "abc"},
        // Enter alone opens the list; the number typed there is inserted,
        // Esc in the list inserts nothing.
        {"F6 Enter 2 Enter", "Legal nonconforming use."},
        {"\"keep\" Home F6 Enter Esc", "keep"},
        // 600 is no entry number: its 0 is refused, 60 is not there either.
        {"\"keep\" Home F6 6 0 0 Enter", "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const Session s = on_page_c(std::string(c.keys) + " F3 Y");
        EXPECT_TRUE(report_holds(c.value)) << s.last().text();
    }
    EXPECT_EQ(inst.read(kFieldDocs), library_file(docs));
}

TEST_F(LibraryDialogue, ADocumentOverALongTextLeavesNothingOfItBesideTheRows) {
    inst.put(kFieldDocs, library_file(kDocs));
    // Words that run on past the rows' ends, with break hyphens there.
    std::string long_text;
    for (int i = 0; i < 12; ++i) long_text += "word" + std::to_string(i) + "abcdefg ";
    const Session s = on_page_c("\"" + long_text + "\" Home F6 1 Enter F1 C F3 Y");
    ASSERT_TRUE(report_holds("Zoning allows the use."));
    // The field as the document left it, and as the page draws it anew.
    const auto [before_menu, after_menu] = s.around_last("Please Make a Selection");
    ASSERT_NE(before_menu, nullptr);
    const test_support::Screen& after = *before_menu;
    const test_support::Screen& anew = *after_menu;
    for (int r = 6; r <= 10; ++r) EXPECT_EQ(after.row(r), anew.row(r)) << r;
}

TEST_F(LibraryDialogue, AMarkerNeverOvertypesTheText) {
    // Overtype mode (Ins): the dialogue's marker is put in and taken out again.
    const Session s = on_page_c("\"abcdef\" Home Ins F6 x Ins F3 Y");
    EXPECT_TRUE(report_holds("abcdef")) << s.last().text();
}

TEST_F(LibraryDialogue, AFieldIsSavedAsADocument) {
    // A new library: the entry is number 1.
    std::filesystem::remove(inst.host(kFieldDocs));
    Session s = on_page_c("\"Roof is new.\" F6 F6 Enter F3 Y");
    ASSERT_NE(s.find("<Doc saved as 1>"), nullptr) << s.last().text();
    EXPECT_EQ(inst.read(kFieldDocs), library_file({{"Roof is new."}}));
    // F6 F6 2 Enter replaces entry 2; F6 F6 F6 appends.
    inst.put(kFieldDocs, library_file(kDocs));
    s = on_page_c("\"Second.\" F6 F6 2 Enter \" And more.\" F6 F6 F6 F3 Y");
    EXPECT_NE(s.find("<Doc saved as 2>"), nullptr);
    EXPECT_NE(s.find("<Doc saved as 4>"), nullptr);
    EXPECT_EQ(inst.read(kFieldDocs),
              library_file({kDocs[0], {"Second."}, kDocs[2], {"Second. And more."}}));
    EXPECT_TRUE(report_holds("Second. And more."));
    // F6 in a check-box group afterwards (B-1-1) saves nothing of its own.
    s = on_page_c("\"Third.\" F6 F6 Enter F1 B F6 F3 Y");
    EXPECT_NE(s.find("<Doc saved as 5>"), nullptr);
    EXPECT_FALSE(inst.exists("C:\\DOCS\\B-1-1.KOD"));
    EXPECT_EQ(count_entries(inst.read(kFieldDocs)), 5);
}

TEST_F(LibraryDialogue, ALibraryLockedElsewhereIsNotChanged) {
    inst.put(kFieldDocs, library_file(kDocs));
    // Another program holds the write lock beside the library for longer
    // than a save waits.
    const std::string lock = inst.host("C:\\DOCS\\C-1-1.KO#");
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1;
    fl.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    const Session s = on_page_c("\"Mine.\" F6 F6 Enter F3 Y");
    ::close(fd);
    EXPECT_EQ(s.find("saved as"), nullptr);
    EXPECT_NE(s.find("Documents in use"), nullptr) << s.last().text();
    EXPECT_EQ(inst.read(kFieldDocs), library_file(kDocs));
    EXPECT_TRUE(report_holds("Mine."));
}

TEST_F(LibraryDialogue, TheAddendumWritersListLeavesNoInUseMarkBehind) {
    // C: as a shared drive: a library a program uses is marked in use.
    std::string ini = inst.read("TARVRUN.INI");
    const size_t at = ini.find("\nC = .\n");
    ASSERT_NE(at, std::string::npos);
    ini.insert(at + 7, "C_remote = 1\n");
    inst.put("TARVRUN.INI", ini);
    // The list of section C's documents in the Addendum Writer, opened from
    // the selection menu; then out and saved.
    Session s = inst.session("kor DEMO.KOR", "F1 Alt-A C Enter F6 Enter Esc F3 Esc F3 q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    ASSERT_NE(s.find("VIEW DOCUMENTS (C-1-1)"), nullptr);
    // The next time the field's documents are there for this program, or
    // any other, to change.
    s = inst.session("kor DEMO.KOR", "F1 C F6 Esc Esc Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    EXPECT_EQ(s.find("Documents in use"), nullptr);
    EXPECT_NE(s.find("Documents available"), nullptr);
}

TEST_F(LibraryDialogue, ScrapsAreInsertedAndSaved) {
    inst.put(kScraps, library_file({{"one"}, {"two "}}));
    // Shift-F6 with a number inserts the scrap at the cursor.
    Session s = on_page_c("\"ab\" Left Shift-F6 2 Enter F3 Y");
    EXPECT_TRUE(report_holds("atwo b")) << s.last().text();
    // Or chosen in the list.
    s = on_page_c("\"ab\" Shift-F6 Enter 1 Enter F3 Y");
    EXPECT_TRUE(report_holds("abone")) << s.last().text();
    // Alt-F6 at both ends of a piece of text and Enter: a new scrap.
    s = on_page_c("\"Hello world\" Home Alt-F6 Right Right Right Right Alt-F6 Enter F3 Y");
    EXPECT_NE(s.find("<Scrap saved as 3>"), nullptr) << s.last().text();
    EXPECT_EQ(inst.read(kScraps), library_file({{"one"}, {"two "}, {"Hello"}}));
    EXPECT_TRUE(report_holds("Hello world"));
    // With a number before Enter, that scrap is replaced.
    s = on_page_c("\"Hello world\" End Alt-F6 Left Left Left Left Left Alt-F6 1 Enter F3 Y");
    EXPECT_NE(s.find("<Scrap saved as 1>"), nullptr) << s.last().text();
    EXPECT_EQ(inst.read(kScraps), library_file({{"world"}, {"two "}, {"Hello"}}));
    EXPECT_TRUE(report_holds("Hello world"));
}

TEST_F(LibraryDialogue, AScrapBegunInOneFieldIsNotTakenFromTheNext) {
    const std::string scraps = inst.read(kScraps);
    // A first mark in C-1-1, Down out of it into C-1-2, and a second mark
    // there: no scrap, and C-1-1 still shows its own text.
    const Session s = inst.session(
        "kor DEMO.KOR",
        "F1 C Right Right Right Right Alt-F6 Down Down Down Down Down Down Right Right Alt-F6 "
        "Enter Esc Y q");
    ASSERT_EQ(s.code, 0) << s.out << s.err;
    EXPECT_EQ(s.find("Scrap saved"), nullptr) << s.last().text();
    EXPECT_EQ(inst.read(kScraps), scraps);
    int in_next = 0;
    for (const test_support::Screen& f : s.screens) {
        if (f.row(0).rfind("C-1-2", 0) != 0) continue;
        ++in_next;
        EXPECT_NE(f.row(6).find("The dwelling"), std::string::npos) << f.text();
    }
    EXPECT_GT(in_next, 0);
}

TEST_F(LibraryDialogue, AGroupFillsItsFieldsAndTheHeaderKeepsTheNumber) {
    // E-1-1 and E-1-2 are one document: the appraiser and the licence.
    inst.put("C:\\DOCS\\E-1-1.KOD",
             library_file({{"A. Appraiser", "Licence 1"}, {"B. Appraiser", "Licence 2", "too many"}}));
    const Session s = inst.session("kor NEW.KOR", "F1 E F6 2 Enter F3 Y q");
    ASSERT_EQ(s.code, 0);
    const std::string report = inst.read("C:\\DATA\\NEW.KOR");
    EXPECT_NE(report.find(std::string(1, '\0') + "B. Appraiser" + '\0' + "Licence 2" + '\0'),
              std::string::npos);
    EXPECT_EQ(report.find("too many"), std::string::npos);
    ASSERT_GT(report.size(), 16u);
    EXPECT_EQ(uint8_t(report[14]) | uint8_t(report[15]) << 8, 2);   // the appraiser number
}

TEST_F(LibraryDialogue, EntriesOfOneAndOfSeveralTextsGoInOneAfterTheOther) {
    // One typed text, then an entry of both fields and one of the first only.
    inst.put("C:\\DOCS\\E-1-1.KOD", library_file({{"A. Appraiser", "Licence 1"}, {"Note"}}));
    struct Case {
        const char* numbers;
        const char* appraiser;
    };
    const Case cases[] = {
        // The text at the cursor, then the group's entry appended.
        {"2,1", "Mr Note A. Appraiser"},
        // The group's entry replaces the text; the next one follows it.
        {"1,2", "A. Appraiser Note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numbers);
        std::filesystem::remove(inst.host("C:\\DATA\\NEW.KOR"));
        const Session s =
            inst.session("kor NEW.KOR", std::string("F1 E \"Mr \" F6 \"") + c.numbers + "\" Enter F3 Y q");
        ASSERT_EQ(s.code, 0) << s.out << s.err;
        EXPECT_NE(inst.read("C:\\DATA\\NEW.KOR").find(std::string(1, '\0') + c.appraiser + '\0' +
                                                        "Licence 1" + '\0'),
                  std::string::npos)
            << s.last().text();
    }
}

TEST_F(LibraryDialogue, TheInstallationShipsLibrariesForTheCommentFields) {
    for (const char* name : {"C-1-1", "C-1-3", "D-1-1", "D-2-1", "D-3-3", "E-1-1", "SCRAP"}) {
        SCOPED_TRACE(name);
        const std::string bytes = inst.read(std::string("C:\\DOCS\\") + name + ".KOD");
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\x01"));
        EXPECT_GT(uint8_t(bytes[2]), 0);
    }
    // The zoning comment's first stock paragraph, straight from the list.
    const Session s = on_page_c("F6 1 Enter F3 Y");
    EXPECT_TRUE(report_holds("The dwelling is a legal nonconforming use. It predates the current "
                             "zoning ordinance and may be rebuilt on its footprint if destroyed."));
}

}  // namespace
