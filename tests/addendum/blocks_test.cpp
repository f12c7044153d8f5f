// Block commands on the line pool: copy (refused inside the block), move,
// delete down to an empty section, block files written and read back line
// for line, files that are no block files, a block that does not fit the
// pool, a block file that cannot be written, printing through the spooler,
// and the section's line counts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addendum/block_file.h"
#include "addendum/blocks.h"
#include "addendum/sections.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "tests/screen/screen_fixture.h"

namespace {

namespace lb = plat::lb;
namespace fs = std::filesystem;

// What a test compares of a pool line: its text and flags. Pool indices and links are left out, so
// expected results can be written as plain tables; expect_chain checks the links.
struct Line {
    std::string text;
    uint8_t flags = 0;
    bool operator==(const Line& o) const { return text == o.text && flags == o.flags; }
};
// Lets gtest print a line in a failure message. The flags go through int because a uint8_t would
// be written as a character.
std::ostream& operator<<(std::ostream& os, const Line& l) { return os << '"' << l.text << "\"/" << int(l.flags); }
using Lines = std::vector<Line>;

constexpr uint8_t P = LINE_PARA_END;

// A string literal with the NULs inside it.
template <size_t N>
std::string literal(const char (&s)[N]) {
    // N counts the terminating NUL, which is dropped; NULs inside stay, where a plain std::string
    // constructor would stop at the first. literal("\0\x1A") is 2 bytes long.
    return std::string(s, N - 1);
}

// Keys for the routines under test; the screen is kept at every read.
std::deque<uint16_t>& key_queue() {
    // Shared by all tests of the program, as is the list of screens, so SetUp empties both.
    static std::deque<uint16_t> q;
    return q;
}
std::vector<std::string>& screens() {
    static std::vector<std::string> v;
    return v;
}
uint16_t read_key() {
    // Taken before the key is handed over, so a message that waits for a key is on record even if
    // it is wiped right after.
    screens().push_back(plat::screen_text());
    // A routine that asks for more keys than the test queued ends in an exception instead of
    // waiting forever. Tests rely on this to show that no extra key was asked for.
    if (key_queue().empty()) throw plat::ScriptExhausted{};
    const uint16_t k = key_queue().front();
    key_queue().pop_front();
    return k;
}
void type(const std::string& text) {
    // Without the step through unsigned char a character above 0x7F could be sign-extended where
    // char is signed, 0xF9 becoming key 0xFFF9.
    for (char c : text) key_queue().push_back(uint16_t(static_cast<unsigned char>(c)));
}
void press(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) key_queue().push_back(k);
}
// Looks through every screen kept since the last clear, not just the latest one. A test that runs
// a second command clears the screens first, or the text of the first run would still be found.
bool seen(const std::string& text) {
    for (const std::string& s : screens())
        if (s.find(text) != std::string::npos) return true;
    return false;
}

// Words filled into lines of at most 77 columns, broken before a space or
// after a hyphen.
Lines fill(const std::string& words, uint8_t last_flags) {
    Lines out;
    std::string rest = words;
    while (rest.size() > 77) {
        size_t cut = 0, next = 0;
        // Searches backwards from column 77 for the last usable break. A space at index 77 still
        // gives a full line of 77 characters and is itself dropped; a hyphen stays at the end of
        // its line. The words must offer such a break within each stretch, since otherwise rest
        // would not get shorter.
        for (size_t i = 77; i > 0; --i) {
            if (rest[i] == ' ') {
                cut = i;
                next = i + 1;
                break;
            }
            if (rest[i - 1] == '-') {
                cut = next = i;
                break;
            }
        }
        out.push_back({rest.substr(0, cut), 0});
        rest = rest.substr(next);
    }
    // Lines broken above carry no flags, which marks them as continuing; only this last one gets
    // the caller's flags, such as the paragraph end.
    out.push_back({rest, last_flags});
    return out;
}

class BlocksTest : public screen_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        fs::create_directories(host("DOCS"));
        // The document path decides where block files go: a name typed as LETTER becomes
        // C:\DOCS\LETTER.KOD. The print program's drive and folder, set below, are where the
        // spooler is looked for.
        set_field(lb::path_drive(lb::DOCPATH), "C:");
        set_field(lb::path_dir(lb::DOCPATH), "\\DOCS\\");
        set_field(lb::prog_drive(lb::kPrintProgram), "C:");
        set_field(lb::prog_dir(lb::kPrintProgram), "\\BIN\\");
        set_field(lb::prog_name(lb::kPrintProgram), "PKOR");
        alloc_addendum_pool();
        // Marks and cursor hold pool indices, which mean nothing once the pool has been set up
        // anew.
        le = line_editor_state{};
        key_queue().clear();
        screens().clear();
        plat::InputOps ops;
        // Reports no key waiting, so keys come only from read_key, in the order they were queued.
        ops.available = [] { return false; };
        ops.read = read_key;
        plat::input_install(ops);
    }
    void TearDown() override {
        // A runner set by a test may hold a reference to one of its local variables, so it must
        // not stay installed once the test is over.
        plat::process_set_runner({});
        plat::process_unmap_all();
        ScreenTest::TearDown();
    }

    // The section's chain from the given lines; each line's pool index in `ids`.
    std::vector<int> build(int s, const Lines& lines) {
        std::vector<int> ids;
        int last = -1;
        for (const Line& l : lines) {
            const int n = alloc_line();
            EXPECT_GE(n, 0);
            addendum_line& a = add.line[size_t(n)];
            // Resets the links as well as the text. The loop sets only the links between
            // neighbours, so the first line's prev and the last line's next rely on the defaults
            // being -1.
            a = addendum_line{};
            std::snprintf(a.text, sizeof a.text, "%s", l.text.c_str());
            a.flags = l.flags;
            if (last < 0) {
                // Replaces the head of the section without freeing an earlier chain, so build is
                // meant for a section that has no lines yet.
                add.head[s] = int16_t(n);
            } else {
                a.prev = int16_t(last);
                add.line[size_t(last)].next = int16_t(n);
            }
            last = n;
            ids.push_back(n);
        }
        return ids;
    }
    static Lines lines_of(int s) {
        Lines v;
        // The count stops the walk at the size of the pool, so a chain that runs in a ring fails a
        // comparison instead of hanging the test.
        for (int l = add.head[s], g = 0; l >= 0 && g < kPoolLines; l = add.line[size_t(l)].next, ++g)
            v.push_back({add.line[size_t(l)].text, add.line[size_t(l)].flags});
        return v;
    }
    // Every link of the section runs both ways.
    static void expect_chain(int s) {
        int prev = -1, g = 0;
        // Follows next from the head and expects each prev to name the line just left, with -1 at
        // the head. A ring runs the counter up to kPoolLines and fails the check after the loop.
        for (int l = add.head[s]; l >= 0 && g < kPoolLines; l = add.line[size_t(l)].next, ++g) {
            EXPECT_EQ(add.line[size_t(l)].prev, prev) << "line " << l;
            prev = l;
        }
        EXPECT_LT(g, kPoolLines);
    }
    // Read as binary so that CR, LF and 0x1A arrive unchanged. A file that cannot be opened reads
    // as an empty string.
    std::string slurp(const std::string& rel) {
        std::ifstream in(host(rel), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void put(const std::string& rel, const std::string& bytes) {
        std::ofstream(host(rel), std::ios::binary) << bytes;
    }
};

const Lines kThree = {{"aaaa bbbb", 0}, {"cccc dddd", P}, {"eeee", P}};

TEST_F(BlocksTest, CopyIsRefusedInsideTheBlockAndInsertsEverywhereElse) {
    struct Case {
        // line is an index into kThree and is turned into a pool index below; the cursor may stand
        // at a column equal to the line's length, as in {1, 9}.
        int line, col;
        bool copies;
        Lines after;
    } cases[] = {
        {0, 7, false, kThree},   // past the start column
        {1, 2, false, kThree},   // before the end column
        {0, 5, true, {{"aaaa ", 0}, {"bbbb", 0}, {"cccc", P}, {"bbbb", 0}, {"cccc dddd", P}, {"eeee", P}}},
        {0, 2, true, {{"aa", 0}, {"bbbb", 0}, {"cccc", P}, {"aa bbbb", 0}, {"cccc dddd", P}, {"eeee", P}}},
        {0, 0, true, {{"bbbb", 0}, {"cccc", P}, {"aaaa bbbb", 0}, {"cccc dddd", P}, {"eeee", P}}},
        {1, 9, true, {{"aaaa bbbb", 0}, {"cccc dddd", P}, {"bbbb", 0}, {"cccc", P}, {"eeee", P}}},
        {2, 0, true, {{"aaaa bbbb", 0}, {"cccc dddd", P}, {"bbbb", 0}, {"cccc", P}, {"eeee", P}}},
    };
    // A copy in mid-line splits the line. At {0, 2} "aaaa bbbb" becomes "aa" without flags and "aa
    // bbbb" with the old flags, and the block goes between them. At {1, 9} nothing is left behind
    // the cursor, so no empty line appears and the result equals that of {2, 0}.
    for (const Case& c : cases) {
        // Each case starts from a full pool, so the earlier case's lines affect neither the chain
        // nor the free count.
        alloc_addendum_pool();
        const std::vector<int> ids = build(1, kThree);
        block_marks m{ids[0], 5, ids[1], 3, 2};
        int line = ids[size_t(c.line)], col = c.col;
        const int free_before = add.remaining_lines;
        EXPECT_EQ(copy_block(1, line, col, m), c.copies) << c.line << "," << c.col;
        EXPECT_EQ(lines_of(1), c.after) << c.line << "," << c.col;
        expect_chain(1);
        // A refused copy must not have taken lines from the pool.
        if (!c.copies) {
            EXPECT_EQ(add.remaining_lines, free_before);
            continue;
        }
        // The marks name the copy, which a copy at column 0 also starts at.
        EXPECT_STREQ(add.line[size_t(m.start_line)].text, "bbbb");
        EXPECT_EQ(m.start_col, 0);
        EXPECT_STREQ(add.line[size_t(m.end_line)].text, "cccc");
        // The copy's end column is the length of "cccc", one past its last character, although the
        // original mark was on column 3.
        EXPECT_EQ(m.end_col, 4);
        // With nothing left in front of the cursor there is no first half to stay on, so the
        // cursor's line becomes the first line of the copy.
        if (c.col == 0) {
            EXPECT_EQ(line, m.start_line);
        }
        // A copy in front of the very first line has no line before it to link from, so the
        // section's head must change too.
        if (c.line == 0 && c.col == 0) {
            EXPECT_EQ(add.head[1], m.start_line);
        }
    }
}

TEST_F(BlocksTest, MoveLeavesTheCopyMarkedAndTheBlockGone) {
    const std::vector<int> ids = build(1, kThree);
    le.section = 1;
    le.line = ids[2];
    le.column = 4;
    le.marks = {ids[0], 5, ids[1], 3, 2};
    press({'v'});
    block_command();
    // The copy goes in behind "eeee", then the marked original is taken out, leaving "aaaa " and "
    // dddd" as the remains of its two lines.
    EXPECT_EQ(lines_of(1), (Lines{{"aaaa ", 0}, {" dddd", P}, {"eeee", P}, {"bbbb", 0}, {"cccc", P}}));
    expect_chain(1);
    EXPECT_EQ(le.marks.state, 0);
    EXPECT_STREQ(add.line[size_t(le.marks.start_line)].text, "bbbb");
    EXPECT_STREQ(add.line[size_t(le.marks.end_line)].text, "cccc");

    // Moving in front of the block's own start line: the marks follow the
    // split and the right characters go.
    alloc_addendum_pool();
    const std::vector<int> two = build(1, {{"one two three", P}, {"four", P}});
    le.line = two[0];
    le.column = 4;
    // The block is "three" and "fo". Inserting at column 4 splits the first line into "one " and
    // "two three", so the start mark has to move from column 8 of the old line to column 4 of the
    // new one before the delete; otherwise the wrong characters would go.
    le.marks = {two[0], 8, two[1], 1, 2};
    press({'V'});
    block_command();
    EXPECT_EQ(lines_of(1), (Lines{{"one ", 0}, {"three", P}, {"fo", P}, {"two ", P}, {"ur", P}}));
    expect_chain(1);
}

TEST_F(BlocksTest, MoveToTheBlocksOwnEdgeLosesNoText) {
    // Positions that count as outside the block although a copy put there
    // would land between its marks.
    struct Case {
        const char* what;
        Lines in;
        block_marks marks;   // line numbers of `in`
        int line, col;
        Lines after;
    } cases[] = {
        {"the cursor at the end of the block's first line, where the block starts",
         {{"one two", P}, {"three four", P}, {"five", P}}, {0, 7, 1, 4, 2}, 0, 7,
         {{"one two", P}, {"", P}, {"three", P}, {" four", P}, {"five", P}}},
        {"the cursor on the block's empty last line",
         {{"one", P}, {"two", P}, {"", P}, {"four", P}}, {1, 0, 2, 0, 2}, 2, 0,
         {{"one", P}, {"two", P}, {"", P}, {"four", P}}},
    };
    // In the first case the block is the empty end of "one two" plus "three", so the move only
    // breaks lines and every word stays in order. In the second the result must equal the input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alloc_addendum_pool();
        const std::vector<int> ids = build(1, c.in);
        le.section = 1;
        le.line = ids[size_t(c.line)];
        le.column = c.col;
        // The table gives marks as positions in `in`; the pool indices are known only after build.
        le.marks = {ids[size_t(c.marks.start_line)], c.marks.start_col, ids[size_t(c.marks.end_line)],
                    c.marks.end_col, 2};
        press({'v'});
        block_command();
        EXPECT_EQ(lines_of(1), c.after);
        expect_chain(1);
        // Counts the free lines anew, so a line unlinked by the move but not given back to the
        // pool would show up here.
        EXPECT_EQ(count_remaining_lines(), kPoolLines - int(c.after.size()));
    }
}

TEST_F(BlocksTest, DeleteKeepsTheRestAndAnEmptySectionKeepsOneHeadLine) {
    std::vector<int> ids = build(1, kThree);
    int line = ids[1], col = 2;
    block_marks m{ids[0], 5, ids[1], 3, 2};
    delete_block(1, line, col, m);
    EXPECT_EQ(lines_of(1), (Lines{{"aaaa ", 0}, {" dddd", P}, {"eeee", P}}));
    // The cursor was inside the block, on a line that changes, and is put where the block began.
    EXPECT_EQ(line, ids[0]);
    EXPECT_EQ(col, 5);

    // ^K Y over the whole section.
    alloc_addendum_pool();
    ids = build(1, kThree);
    const int free_before = add.remaining_lines;
    le.section = 1;
    le.line = ids[1];
    le.column = 3;
    le.marks = {ids[0], 0, ids[2], 4, 2};
    // Control-Y as the second key of the command; block_command reads just this one from the
    // queue.
    press({0x0019});
    block_command();
    EXPECT_EQ(lines_of(1), (Lines{{"", 0}}));
    EXPECT_EQ(le.line, add.head[1]);
    EXPECT_EQ(le.column, 0);
    EXPECT_EQ(le.marks.start_line, -1);
    EXPECT_EQ(le.marks.state, 0);
    // Three lines held the section and one stays as its empty head, so two go back to the pool.
    EXPECT_EQ(add.remaining_lines, free_before + 2);
    const addendum_line& h = add.line[size_t(add.head[1])];
    EXPECT_EQ(h.prev, -1);
    EXPECT_EQ(h.next, -1);
}

TEST_F(BlocksTest, MarksAreKeptInOrderAndARulerMarkPastColumnZeroIsItsEnd) {
    const std::string ruler(78, char(0xF9));
    const std::vector<int> ids = build(1, {{"first line", P}, {ruler, LINE_RULER}, {"third line", P}});
    le.section = 1;
    le.line = ids[2];
    le.column = 3;
    // Control-B sets the first mark, which alone gives state 1. The second mark is then set
    // further up, so the two must trade places for the start to come first.
    press({0x0002});
    block_command();
    EXPECT_EQ(le.marks.state, 1);
    le.line = ids[1];
    le.column = 5;
    press({'k'});
    block_command();
    EXPECT_EQ(le.marks.state, 2);
    EXPECT_EQ(le.marks.start_line, ids[1]);
    // The cursor was at column 5, but a ruler is not cut in the middle: the mark goes to its
    // length, 78.
    EXPECT_EQ(le.marks.start_col, 78);
    EXPECT_EQ(le.marks.end_line, ids[2]);
    EXPECT_EQ(le.marks.end_col, 3);
    // K without a block beeps; H hides, H again shows.
    press({'h', 'h'});
    block_command();
    EXPECT_EQ(le.marks.state, 0);
    block_command();
    EXPECT_EQ(le.marks.state, 2);
    const int bells = plat::console_bell_count();
    // The line numbers in the marks are still set here; state 0 alone makes K refuse.
    le.marks.state = 0;
    press({'k'});
    block_command();
    EXPECT_EQ(plat::console_bell_count(), bells + 1);
}

TEST_F(BlocksTest, BlockFileBytes) {
    const std::vector<int> ids = build(1, {{"Hello world", 0}, {"well-", 0}, {"known line", P}, {"third", P}});
    // After the four header bytes, "world" has no flags and gets a space to join it to the next
    // line. "well-" ends in a hyphen and gets none, and "known line" ends a paragraph and gets CR
    // LF. The block stops at column 2 of "third", which is included, so "thi" is written without a
    // paragraph end. A NUL and 0x1A close the file.
    EXPECT_EQ(block_file_bytes({ids[0], 6, ids[3], 2, 2}),
              (std::vector<uint8_t>{0xFF, 0x01, 0x01, 0x00, 'w', 'o', 'r', 'l', 'd', ' ', 'w', 'e', 'l', 'l',
                                    '-', 'k', 'n', 'o', 'w', 'n', ' ', 'l', 'i', 'n', 'e', '\r', '\n', 't',
                                    'h', 'i', 0x00, 0x1A}));
    // Ending at the line's end writes a paragraph end, but no space behind
    // the last word.
    EXPECT_EQ(block_file_bytes({ids[0], 0, ids[0], 11, 2}),
              (std::vector<uint8_t>{0xFF, 0x01, 0x01, 0x00, 'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l',
                                    'd', 0x00, 0x1A}));
    // Column 5 is the length of "third", so the block takes in the line's paragraph end.
    EXPECT_EQ(block_file_bytes({ids[3], 0, ids[3], 5, 2}),
              (std::vector<uint8_t>{0xFF, 0x01, 0x01, 0x00, 't', 'h', 'i', 'r', 'd', '\r', '\n', 0x00, 0x1A}));
}

TEST_F(BlocksTest, ABlockWrittenAndReadBackYieldsTheSameLines) {
    std::string words;
    // Every seventh word has a hyphen, so the text can break at hyphens as well as at spaces. The
    // 305 characters need at least four lines.
    for (int i = 0; i < 40; ++i) words += (i ? " " : "") + std::string(i % 7 == 3 ? "well-known" : "word") + std::to_string(i);
    Lines text = fill(words, P);
    // An empty paragraph in the middle must survive as a line of its own and not be merged with
    // its neighbours.
    text.push_back({"", P});
    text.push_back({"A second paragraph.", P});
    ASSERT_GE(text.size(), 5u);
    const std::vector<int> ids = build(1, text);
    block_marks all{ids.front(), 0, ids.back(), int(text.back().text.size()), 2};
    // Whatever refilling makes of the paragraph is what must come back.
    reflow(1, ids.front(), -1, all);
    const Lines expected = lines_of(1);

    ASSERT_EQ(write_block_path("C:\\DOCS\\ROUND.KOD", all), block_file_done);
    const std::string bytes = slurp("DOCS/ROUND.KOD");
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), literal("\0\x1A"));

    // The reading section starts with one empty line and the cursor on it. The block goes in front
    // of that line, which is why one more line than expected comes back, with the empty one last.
    const std::vector<int> other = build(2, {{"", 0}});
    int line = other[0], col = 0;
    block_marks m;
    ASSERT_EQ(read_block_path("C:\\DOCS\\ROUND.KOD", 2, line, col, m), block_file_done);
    Lines got = lines_of(2);
    ASSERT_EQ(got.size(), expected.size() + 1);
    EXPECT_EQ(got.back(), (Line{"", 0}));
    got.pop_back();
    EXPECT_EQ(got, expected);
    expect_chain(2);
    EXPECT_EQ(m.start_line, add.head[2]);
    EXPECT_STREQ(add.line[size_t(m.end_line)].text, "A second paragraph.");
}

TEST_F(BlocksTest, ReadingStopsAtTheEndMarkAndIgnoresFilesThatAreNoBlocks) {
    const std::vector<int> ids = build(1, {{"keep", P}});
    const Lines before = lines_of(1);
    const int free_before = add.remaining_lines;
    int line = ids[0], col = 4;
    block_marks m;
    // Three ways to be turned down: a wrong first byte, a file shorter than the four-byte header,
    // and no file at all. The section and the free count must be untouched after all three.
    put("DOCS/OTHER.KOD", literal("\x00\x02\x01\x00text\r\n"));
    EXPECT_EQ(read_block_path("C:\\DOCS\\OTHER.KOD", 1, line, col, m), block_file_not_block);
    put("DOCS/SHORT.KOD", literal("\xFF\x01\x01"));
    EXPECT_EQ(read_block_path("C:\\DOCS\\SHORT.KOD", 1, line, col, m), block_file_not_block);
    EXPECT_EQ(read_block_path("C:\\DOCS\\NONE.KOD", 1, line, col, m), block_file_cannot_open);
    EXPECT_EQ(lines_of(1), before);
    EXPECT_EQ(add.remaining_lines, free_before);

    // "two" is followed by the end mark and not by CR LF, so it comes back without the paragraph
    // flag. When editing the literal, note that a hex escape takes in every hex digit behind it:
    // the text after \x1A must not start with a digit or a letter from a to f.
    put("DOCS/MARK.KOD", literal("\xFF\x01\x01\x00one\r\ntwo\0\x1Agarbage\r\nmore"));
    ASSERT_EQ(read_block_path("C:\\DOCS\\MARK.KOD", 1, line, col, m), block_file_done);
    EXPECT_EQ(lines_of(1), (Lines{{"keep", P}, {"one", P}, {"two", 0}}));
    expect_chain(1);
}

TEST_F(BlocksTest, ABlockThatDoesNotFitThePoolInsertsNothing) {
    // Leave 3 free lines.
    Lines many(size_t(kPoolLines - 4), Line{"x", P});
    // Filling section 6 with all but four lines and giving one to section 1 leaves 3 free, too few
    // for a block of six.
    build(6, many);
    const std::vector<int> ids = build(1, {{"keep", P}});
    ASSERT_EQ(add.remaining_lines, 3);
    std::string bytes = literal("\xFF\x01\x01\x00");
    for (int i = 0; i < 6; ++i) bytes += "line\r\n";
    put("DOCS/BIG.KOD", bytes + literal("\0\x1A"));
    int line = ids[0], col = 4;
    block_marks m;
    EXPECT_EQ(read_block_path("C:\\DOCS\\BIG.KOD", 1, line, col, m), block_file_no_room);
    EXPECT_EQ(lines_of(1), (Lines{{"keep", P}}));
    EXPECT_EQ(add.remaining_lines, 3);
    // The running count and a fresh count must agree, so lines taken before the room ran out have
    // to be back in the pool.
    EXPECT_EQ(count_remaining_lines(), 3);
}

TEST_F(BlocksTest, ABlockFileThatCannotBeWrittenSaysSo) {
    const std::vector<int> ids = build(1, kThree);
    // SetUp creates only DOCS, so the file cannot be created in this folder.
    set_field(lb::path_dir(lb::DOCPATH), "\\NODIR\\");
    le.section = 1;
    le.line = ids[0];
    le.marks = {ids[0], 0, ids[2], 4, 2};
    press({'w'});
    type("KEEP");
    press({13, 27});
    block_command();
    EXPECT_TRUE(seen("Cannot write block file C:\\NODIR\\KEEP.KOD")) << screens().back();
    EXPECT_EQ(le.marks.state, 0);
    EXPECT_EQ(lines_of(1), kThree);
}

TEST_F(BlocksTest, PrintingRunsTheSpoolerWithTheNameAsItsOnlyArgument) {
    put("DOCS/LETTER.KOD", literal("\xFF\x01\x01\x00hi\0\x1A"));
    const std::vector<int> ids = build(1, kThree);
    le.section = 1;
    le.line = ids[0];

    // No spooler in this installation.
    press({'p'});
    type("LETTER");
    // The space answers the message that the spooler could not be started; the empty queue checked
    // below shows that it was asked for.
    press({13, ' '});
    block_command();
    EXPECT_TRUE(seen("Error...Cannot Spawn SPOOLER.COM"));
    EXPECT_TRUE(seen("Press any key to continue"));
    EXPECT_TRUE(key_queue().empty());

    std::vector<std::vector<std::string>> runs;
    // Makes the program known so that it is found; the runner below stands in for the real start
    // and records the arguments.
    plat::process_map_program("SPOOLER", "/bin/true");
    plat::process_set_runner([&runs](const std::string&, const std::vector<std::string>& argv) {
        runs.push_back(argv);
        plat::RunResult r;
        r.started = true;
        r.exit_code = 0;
        return r;
    });
    screens().clear();
    press({'P'});
    type("LETTER");
    // No key is queued behind Enter: a successful print must return without a message, as another
    // read would throw.
    press({13});
    block_command();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"C:\\BIN\\SPOOLER.COM", "C:\\DOCS\\LETTER.KOD"}));
    EXPECT_FALSE(seen("Cannot Spawn"));

    // It ran and did not print, saying nothing: its exit code on row 24.
    plat::process_set_runner([](const std::string&, const std::vector<std::string>&) {
        plat::RunResult r;
        // started tells a program that ran and failed from one that could not be run at all, and
        // the two have different messages.
        r.started = true;
        r.exit_code = 3;
        return r;
    });
    screens().clear();
    press({'P'});
    type("LETTER");
    press({13, ' '});
    block_command();
    EXPECT_TRUE(seen("Not printed: SPOOLER.COM ended with code 3")) << screens().back();
    EXPECT_FALSE(seen("Cannot Spawn"));
    EXPECT_TRUE(key_queue().empty());
}

TEST_F(BlocksTest, SectionInformationCountsBufferAndPrintLines) {
    const std::string ruler(78, char(0xF9));
    // All six lines take up the buffer, but only "one", the empty line after it and "two" print:
    // the ruler and the empty lines at the end are not counted.
    build(1, {{ruler, LINE_RULER}, {"one", P}, {"", P}, {"two", P}, {"", 0}, {"", 0}});
    le.section = 1;
    le.line = add.head[1];
    press({'?', ' '});
    block_command();
    EXPECT_TRUE(seen("Current Section Uses 6 Buffer Lines."));
    EXPECT_TRUE(seen("This Section will be Printed on Separate Sheet."));
    EXPECT_TRUE(seen("Current Section Contains 3 Print Lines."));

    alloc_addendum_pool();
    // Even an empty section keeps its one head line in the pool, so it uses 1 buffer line and
    // prints none.
    build(1, {{"", 0}});
    screens().clear();
    press({'?', ' '});
    block_command();
    EXPECT_TRUE(seen("Current Section Uses 1 Buffer Lines."));
    EXPECT_TRUE(seen("Current Section Contains 0 Print Lines."));
}

}  // namespace
