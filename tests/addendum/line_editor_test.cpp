// The line editor over the pool: paragraph refill after insertions and
// deletions, the 78th character, joins, line deletion, rulers and their
// stops, the zap, paging and a full pool.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "addendum/line_editor.h"
#include "addendum/sections.h"
#include "tests/addendum/edit_fixture.h"

using namespace edit_test;

namespace {

namespace fs = std::filesystem;

constexpr int kSec = 1;
const std::string kNoStops(78, char(kNoStop));

struct L {
    std::string text;
    uint8_t flags = 0;
};

class LineEditor : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        alloc_addendum_pool();
        le = line_editor_state{};
    }
    void TearDown() override {
        ::add = addendum_state{};
        le = line_editor_state{};
        EditTest::TearDown();
    }

    // The section made of these lines; their pool indices in order.
    std::vector<int> section(const std::vector<L>& lines, int s = kSec) {
        std::vector<int> ids;
        int last = -1;
        for (const L& l : lines) {
            const int i = alloc_line();
            addendum_line& a = ::add.line[size_t(i)];
            a = addendum_line{};
            std::snprintf(a.text, sizeof a.text, "%s", l.text.c_str());
            a.flags = l.flags;
            if (last < 0) {
                ::add.head[s] = int16_t(i);
            } else {
                a.prev = int16_t(last);
                ::add.line[size_t(last)].next = int16_t(i);
            }
            last = i;
            ids.push_back(i);
        }
        return ids;
    }

    static std::vector<std::string> texts(int s = kSec) {
        std::vector<std::string> v;
        for (int l = ::add.head[s], g = 0; l >= 0 && g < kPoolLines; l = ::add.line[size_t(l)].next, ++g)
            v.emplace_back(::add.line[size_t(l)].text);
        return v;
    }
    static std::vector<int> flags(int s = kSec) {
        std::vector<int> v;
        for (int l = ::add.head[s], g = 0; l >= 0 && g < kPoolLines; l = ::add.line[size_t(l)].next, ++g)
            v.push_back(::add.line[size_t(l)].flags);
        return v;
    }

    // The editor on `line` at `column` over the keys; F3 leaves. The window
    // stays open for the screen to be looked at until the next edit.
    void edit(int line, int column, const char* script) {
        if (window_depth() > 0) close_addendum_window();
        keys(script);
        keys("F3");
        open_addendum_window();
        line_editor(kSec, line, column);
        EXPECT_EQ(plat::headless_keys_left(), 0u) << "keys left unread";
    }
};

// Words of several lengths, joined by single spaces.
std::string words(int n, int seed = 0) {
    static const char* const kWords[] = {"the", "subject", "site", "is", "level", "and", "drains",
                                         "well-enough", "toward", "street", "frontage"};
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kWords[(i + seed) % 11];
    }
    return s;
}

// Every line of the paragraph holds at most 77 columns and could not take
// the next line's first word (a space and the word would pass 77).
void expect_filled(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 77u) << "line " << i;
        if (i + 1 == lines.size()) break;
        const std::string& next = lines[i + 1];
        const size_t word = next.find_first_of(" -");
        const size_t w = word == std::string::npos ? next.size() : word + (next[word] == '-' ? 1 : 0);
        EXPECT_GT(lines[i].size() + 1 + w, 77u) << "line " << i << " could take \"" << next.substr(0, w) << "\"";
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) {
        if (!s.empty() && s.back() != '-') s += ' ';
        s += l;
    }
    return s;
}

// ---- reflow ---------------------------------------------------------------------

TEST_F(LineEditor, ReflowJoinsShortLinesUpToTheParagraphEnd) {
    struct Case {
        std::vector<L> in;
        std::vector<std::string> out;
        std::vector<int> out_flags;
    } cases[] = {
        // Short lines of one paragraph become one; the next paragraph stays.
        {{{"aaa bbb"}, {"ccc"}, {"ddd", LINE_PARA_END}, {"eee", LINE_PARA_END}},
         {"aaa bbb ccc ddd", "eee"},
         {LINE_PARA_END, LINE_PARA_END}},
        // A hyphen joins without a space.
        {{{"well-"}, {"known", LINE_PARA_END}}, {"well-known"}, {LINE_PARA_END}},
        // An empty line inside a paragraph goes; a hard-return one stays.
        {{{"one"}, {""}, {"two", LINE_PARA_END}, {"", LINE_PARA_END}, {"three"}},
         {"one two", "", "three"},
         {LINE_PARA_END, LINE_PARA_END, 0}},
        // 78 characters without a break: 77 stay, the rest goes on.
        {{{std::string(78, 'x'), LINE_PARA_END}},
         {std::string(77, 'x'), "x"},
         {0, LINE_PARA_END}},
        // A ruler is never refilled or taken from.
        {{{"short"}, {kNoStops, LINE_RULER}, {"after"}},
         {"short", kNoStops, "after"},
         {0, LINE_RULER, 0}},
    };
    for (const Case& c : cases) {
        alloc_addendum_pool();
        const std::vector<int> ids = section(c.in);
        block_marks m;
        const int r = reflow(kSec, ids[0], -1, m);
        EXPECT_EQ(texts(), c.out) << c.in[0].text;
        EXPECT_EQ(flags(), c.out_flags) << c.in[0].text;
        EXPECT_EQ(r, ::add.head[kSec]);
        // Lines given back count as free again.
        int used = 0;
        for (int l = ::add.head[kSec]; l >= 0; l = ::add.line[size_t(l)].next) ++used;
        EXPECT_EQ(count_remaining_lines(), kPoolLines - used);
    }
}

TEST_F(LineEditor, InsertionAndDeletionRefillTheParagraphAcrossLines) {
    // Three filled lines of one paragraph.
    alloc_addendum_pool();
    std::vector<L> in;
    {
        std::vector<L> pieces;
        for (int i = 0; i < 12; ++i) pieces.push_back({words(5, i * 5), uint8_t(i == 11 ? LINE_PARA_END : 0)});
        std::vector<int> ids = section(pieces);
        block_marks m;
        reflow(kSec, ids[0], -1, m);
        const std::vector<std::string> filled = texts();
        ASSERT_GE(filled.size(), 3u);
        for (size_t i = 0; i < filled.size(); ++i)
            in.push_back({filled[i], uint8_t(i + 1 == filled.size() ? LINE_PARA_END : 0)});
        expect_filled(texts());
    }
    const std::string original = joined(texts());

    // Insertion: a word typed into the first line pushes words down; moving
    // off the line refills the paragraph to its end.
    alloc_addendum_pool();
    std::vector<int> ids = section(in);
    edit(ids[0], 4, "\"extraordinarily \" \"wide \" Down");
    const std::vector<std::string> after_insert = texts();
    EXPECT_EQ(joined(after_insert), original.substr(0, 4) + "extraordinarily wide " + original.substr(4));
    expect_filled(after_insert);
    EXPECT_EQ(flags().back(), LINE_PARA_END);

    // Deletion: ^T takes a word out of the first line; its room is filled
    // from the line below at once.
    alloc_addendum_pool();
    ids = section(in);
    const std::string first = in[0].text;
    const size_t cut = first.find(' ') + 1;   // the second word
    const size_t cut_end = first.find(' ', cut) + 1;
    edit(ids[0], int(cut), "Ctrl-T");
    const std::vector<std::string> after_delete = texts();
    EXPECT_EQ(joined(after_delete), original.substr(0, cut) + original.substr(cut_end));
    EXPECT_GT(after_delete[0].size(), first.size() - (cut_end - cut));
    EXPECT_LE(after_delete[0].size(), 77u);
}

TEST_F(LineEditor, The78thCharacterTakesTheLastWordAndTheCursorToTheNextRow) {
    // 72 characters, a space and "word": 77 in all.
    const std::string start = std::string(72, 'a') + " word";
    const std::vector<int> ids = section({{start, LINE_PARA_END}});
    edit(ids[0], 77, "\"s\" \"YZ\"");
    EXPECT_EQ(texts(), (std::vector<std::string>{std::string(72, 'a'), "wordsYZ"}));
    EXPECT_EQ(flags(), (std::vector<int>{0, LINE_PARA_END}));
    EXPECT_EQ(le.row, 15);
    EXPECT_EQ(le.column, 7);
    EXPECT_EQ(cells(14, 1, 3), "aaa");
    EXPECT_EQ(cells(15, 1, 9), "wordsYZ__");
    EXPECT_EQ(cells(15, 79, 1), "<");
}

TEST_F(LineEditor, ADateThatFillsTheLineIsRefilledAndTypingGoesOnAfterIt) {
    // 70 characters and the 8 of " 3/ 7/26": exactly the 78 a line holds.
    const std::string start = std::string(64, 'a') + " words";
    const std::vector<int> ids = section({{start, LINE_PARA_END}});
    edit(ids[0], 70, "Alt-T \"x\"");
    EXPECT_EQ(texts(), (std::vector<std::string>{start + " 3/", "7/26x"}));
    EXPECT_EQ(le.row, 15);
    EXPECT_EQ(le.column, 5);
    int row, col;
    read_cursor(row, col);
    EXPECT_EQ(row, 15);
    EXPECT_EQ(col, 6);
}

TEST_F(LineEditor, TypingOnPastTheLineEndsKeepsEveryCharacterInOrder) {
    // Words of every length, some hyphenated, typed without a pause: the
    // cursor must follow each word that moves down.
    for (int seed = 0; seed < 4; ++seed) {
        alloc_addendum_pool();
        const std::string typed = words(45 + seed, seed);
        const std::vector<int> ids = section({{"", LINE_PARA_END}});
        const std::string script = "\"" + typed + "\"";
        edit(ids[0], 0, script.c_str());
        EXPECT_EQ(joined(texts()), typed) << seed;
        expect_filled(texts());
        EXPECT_EQ(le.column, int(texts().back().size())) << seed;
    }
}

// ---- joins and deletions ----------------------------------------------------------

TEST_F(LineEditor, DelJoinsAtAParagraphEndButNotAtTheSectionEnd) {
    std::vector<int> ids = section({{"First one.", LINE_PARA_END}, {"Second one.", LINE_PARA_END}});
    edit(ids[0], 10, "Del");
    EXPECT_EQ(texts(), (std::vector<std::string>{"First one. Second one."}));
    EXPECT_EQ(flags(), (std::vector<int>{LINE_PARA_END}));

    alloc_addendum_pool();
    ids = section({{"First one.", LINE_PARA_END}, {"Second one.", LINE_PARA_END}});
    edit(ids[1], 11, "Del");
    EXPECT_EQ(texts(), (std::vector<std::string>{"First one.", "Second one."}));
    EXPECT_EQ(flags(), (std::vector<int>{LINE_PARA_END, LINE_PARA_END}));
}

TEST_F(LineEditor, CtrlYOnTheOnlyLineEmptiesItAndKeepsItAsHead) {
    const std::vector<int> ids = section({{"Gone soon.", LINE_PARA_END | LINE_PLUS | LINE_COLOUR2}});
    edit(ids[0], 3, "Ctrl-Y");
    EXPECT_EQ(::add.head[kSec], ids[0]);
    EXPECT_EQ(texts(), (std::vector<std::string>{""}));
    EXPECT_EQ(flags(), (std::vector<int>{0}));

    // Elsewhere the line goes and the next one takes its row.
    alloc_addendum_pool();
    const std::vector<int> two = section({{"one", LINE_PARA_END}, {"two", LINE_PARA_END}});
    edit(two[0], 0, "Ctrl-Y");
    EXPECT_EQ(texts(), (std::vector<std::string>{"two"}));
    EXPECT_EQ(::add.head[kSec], two[1]);
    EXPECT_EQ(count_remaining_lines(), kPoolLines - 1);
}

// ---- rulers -----------------------------------------------------------------------------

TEST_F(LineEditor, RightAndDecimalStopsOfARuler) {
    std::string ruler = kNoStops;
    ruler[20] = 'R';
    ruler[40] = 'D';
    const std::vector<int> ids = section({{ruler, LINE_RULER | LINE_PARA_END}, {"", LINE_PARA_END}});
    edit(ids[1], 0, "Tab \"100\" Tab \"45.5\"");
    const std::string want = std::string(17, ' ') + "100" + std::string(18, ' ') + "45.5";
    EXPECT_EQ(texts()[1], want);
    EXPECT_EQ(want.find("100") + 3, 20u);   // ends in the column before the R stop
    EXPECT_EQ(want.find('.'), 40u);         // the point on the D stop
    EXPECT_EQ(cells(13, 21, 1), "R");
    EXPECT_EQ(cells(13, 41, 1), "D");

    // A stop typed into a new ruler (Alt-I) is the one Tab goes to.
    alloc_addendum_pool();
    const std::vector<int> one = section({{"", LINE_PARA_END}});
    edit(one[0], 0, "Alt-I Right Right Right \"r\" Down Tab \"7\"");
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(flags()[0] & LINE_RULER, LINE_RULER);
    EXPECT_EQ(texts()[0].substr(0, 4), std::string(3, char(kNoStop)) + "R");
    EXPECT_EQ(texts()[1], "  7");
}

TEST_F(LineEditor, EnterAtColumnZeroOfARulerPutsAnEmptyLineAbove) {
    const std::vector<int> ids = section({{kNoStops, LINE_RULER}, {"text", LINE_PARA_END}});
    edit(ids[0], 0, "Enter");
    EXPECT_EQ(texts(), (std::vector<std::string>{"", kNoStops, "text"}));
    EXPECT_EQ(flags(), (std::vector<int>{LINE_PARA_END, LINE_RULER, LINE_PARA_END}));
    EXPECT_NE(::add.head[kSec], ids[0]);
    EXPECT_EQ(le.line, ids[0]);   // the cursor stays on the ruler, a row lower
    EXPECT_EQ(le.row, 15);

    // Del on a ruler clears a stop and joins nothing.
    alloc_addendum_pool();
    std::string ruler = kNoStops;
    ruler[5] = 'L';
    const std::vector<int> r = section({{ruler, LINE_RULER}, {"text", LINE_PARA_END}});
    edit(r[0], 5, "Del");
    EXPECT_EQ(texts(), (std::vector<std::string>{kNoStops, "text"}));
}

// ---- zap, paging, attributes ------------------------------------------------------------

TEST_F(LineEditor, ZapLeavesTheDefaultTitleAndOneEmptyLine) {
    namespace lb = plat::lb;
    fs::create_directories(host("KOR/DEF"));
    set_field(lb::path_drive(lb::DEFPATH), "C:");
    set_field(lb::path_dir(lb::DEFPATH), "\\KOR\\DEF\\");
    set_field(lb::path_drive(lb::ADDPATH), "C:");
    set_field(lb::path_dir(lb::ADDPATH), "\\KOR\\DEF\\");
    // DEFAULTS.KOA: sections 0 and 2..6 empty, section 1 a two-line title
    // and a body.
    auto rec = [](const std::string& t, int prev, int next, int f) {
        std::string r(1, char(t.size() + 7));
        r += char(prev & 0xFF), r += char((prev >> 8) & 0xFF);
        r += char(next & 0xFF), r += char((next >> 8) & 0xFF);
        r += t;
        r += '\0', r += char(f), r += '\0';
        return r;
    };
    const std::string empty = rec("", -1, -1, 0);
    std::string file(1, '\2');
    file += empty;
    file += rec("PRESENT", -1, 1, 0) + rec("IMPROVEMENTS", 0, 2, LINE_PARA_END) +
            rec("Body one.", 1, 3, 0) + rec("Body two.", 2, -1, LINE_PARA_END);
    for (int i = 0; i < 5; ++i) file += empty;
    std::ofstream(host("KOR/DEF/DEFAULTS.KOA"), std::ios::binary) << file;

    const std::vector<int> ids = section({{"Mine.", LINE_PARA_END}, {"More of mine.", LINE_PARA_END}});
    // The screen at each wait for a key goes to the log.
    plat::headless_start({}, host("screen.log"));
    plat::headless_throw_on_exhaustion(true);
    edit(ids[1], 0, "Alt-Z \"n\"");
    EXPECT_EQ(texts(), (std::vector<std::string>{"Mine.", "More of mine."}));
    std::ifstream log(host("screen.log"));
    const std::string seen((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(seen.find("ZAP Addendum <Y/N>? N"), std::string::npos);

    edit(ids[1], 0, "Alt-Z \"y\"");
    EXPECT_EQ(texts(), (std::vector<std::string>{"PRESENT", "IMPROVEMENTS", ""}));
    const std::vector<int> f = flags();
    EXPECT_EQ(f[0], LINE_DEFAULT | LINE_COLOUR2);
    EXPECT_EQ(f[1], LINE_DEFAULT | LINE_COLOUR2 | LINE_PARA_END);
    EXPECT_EQ(f[2], 0);
    EXPECT_EQ(le.line, ::add.line[size_t(::add.line[size_t(::add.head[kSec])].next)].next);
    EXPECT_EQ(le.column, 0);
    EXPECT_EQ(count_remaining_lines(), kPoolLines - 3);
    EXPECT_EQ(section_has_content(kSec), 0);
}

// A section as the DEFAULTS text leaves it (a title and an empty line): what
// is typed there, also after Enter on the title, is the user's and is saved;
// passing over the title leaves it the DEFAULTS text.
TEST_F(LineEditor, TextTypedIntoTheDefaultsLinesIsTheUsersAndIsSaved) {
    const struct {
        const char* what;
        int line;   // 0 the title, 1 the empty line
        const char* keys;
        std::vector<std::string> texts;
        bool content;
    } cases[] = {
        {"typed on the empty line", 1, "\"Mine\"", {"ADDITIONAL COMMENTS", "Mine"}, true},
        {"Enter at the title's end", 0, "End Enter \"Mine\"", {"ADDITIONAL COMMENTS", "Mine", ""}, true},
        {"only passed over", 0, "End Down Up", {"ADDITIONAL COMMENTS", ""}, false},
    };
    for (const auto& c : cases) {
        ::add = addendum_state{};
        alloc_addendum_pool();
        const std::vector<int> ids = section({{"ADDITIONAL COMMENTS", LINE_DEFAULT | LINE_COLOUR2 | LINE_PARA_END},
                                              {"", LINE_DEFAULT | LINE_PARA_END}});
        edit(ids[size_t(c.line)], 0, c.keys);
        EXPECT_EQ(texts(), c.texts) << c.what;
        EXPECT_EQ(flags()[0] & LINE_DEFAULT, LINE_DEFAULT) << c.what;
        std::vector<uint8_t> bytes;
        EXPECT_EQ(addenda_file_bytes(bytes), c.content) << c.what;
        const std::string file(bytes.begin(), bytes.end());
        EXPECT_EQ(file.find("Mine") != std::string::npos, c.content) << c.what;
    }
}

TEST_F(LineEditor, PgDnNearTheEndShowsTheLastLineOnTheTopRow) {
    std::vector<L> in;
    for (int i = 0; i < 15; ++i) in.push_back({"line " + std::to_string(i), LINE_PARA_END});
    const std::vector<int> ids = section(in);
    edit(ids[8], 0, "PgDn");
    EXPECT_EQ(le.line, ids[14]);
    EXPECT_EQ(le.row, 14);
    EXPECT_EQ(cells(14, 1, 8), "line 14_");
    EXPECT_EQ(cells(15, 1, 3), "   ");
    EXPECT_EQ(cells(15, 79, 1), "\xB3");
    // PgUp from the bottom row goes back ten lines, shown from the top...
    for (int i = 15; i < 25; ++i) in.push_back({"line " + std::to_string(i), LINE_PARA_END});
    alloc_addendum_pool();
    const std::vector<int> more = section(in);
    edit(more[24], 0, "PgUp");
    EXPECT_EQ(le.line, more[14]);
    EXPECT_EQ(cells(14, 1, 7), "line 14");
    EXPECT_EQ(cells(23, 1, 7), "line 23");
    // ...unless fewer lines lie above that one than rows above the cursor.
    edit(more[14], 0, "PgUp");
    EXPECT_EQ(le.line, more[0]);
}

TEST_F(LineEditor, MovingByLinesParagraphsAndTheSectionEnds) {
    // Paragraphs: lines 0-2, 3-4, 5. Leaving a line upwards, downwards or by
    // paragraph first refills its paragraph from there.
    const std::vector<L> in = {{"alpha one"}, {"alpha two"}, {"alpha end", LINE_PARA_END},
                               {"beta one"},  {"beta end", LINE_PARA_END}, {"gamma", LINE_PARA_END}};
    struct Case {
        int line, column;
        const char* keys;
        int want_line, want_column;
    } cases[] = {
        {4, 3, "Ctrl-Home", 0, 0},
        {1, 0, "Ctrl-End", 5, 5},
        {4, 2, "Ctrl-PgUp", 3, 0},
        {3, 0, "Ctrl-PgUp", 0, 0},
        {1, 4, "Ctrl-PgDn", 3, 0},
        {0, 4, "Up", 0, 0},
        {5, 1, "Down", 5, 5},
        {3, 0, "Left", 2, 9},     // at column 0: to the end of the line above
        {2, 9, "Right", 3, 0},    // at the end: to the start of the line below
        {1, 7, "Up", 0, 7},
        {4, 8, "Up", 3, 8},
    };
    for (const Case& c : cases) {
        alloc_addendum_pool();
        const std::vector<int> ids = section(in);
        SCOPED_TRACE(std::string(c.keys) + " from " + std::to_string(c.line));
        edit(ids[size_t(c.line)], c.column, c.keys);
        EXPECT_EQ(le.line, ids[size_t(c.want_line)]);
        EXPECT_EQ(le.column, c.want_column);
    }
}

TEST_F(LineEditor, ParagraphAttributesAndTheirMarkers) {
    const std::vector<int> ids =
        section({{"a"}, {"b", LINE_PARA_END}, {"c", LINE_PARA_END}});
    edit(ids[1], 0, "Alt-C");
    EXPECT_EQ(flags(), (std::vector<int>{LINE_PLUS, LINE_PLUS | LINE_PARA_END, LINE_PARA_END}));
    EXPECT_EQ(cells(14, 79, 1), "+");
    EXPECT_EQ(cells(15, 79, 1), "*");
    EXPECT_EQ(cells(16, 79, 1), "<");
    edit(ids[0], 0, "Alt-C Alt-M");
    EXPECT_EQ(flags(), (std::vector<int>{LINE_COLOUR2, LINE_COLOUR2 | LINE_PARA_END, LINE_PARA_END}));
    EXPECT_EQ(colours(15, 79, 1), "2");
}

// ---- the window -------------------------------------------------------------------------

TEST_F(LineEditor, WindowFrameLabelsAndItsClosing) {
    put_text(14, 0, "UNDER THE WINDOW", 4);
    const std::vector<int> ids = section({{"hello", LINE_PARA_END}});
    keys("F3");
    open_addendum_window();
    line_editor(kSec, ids[0], 5);
    EXPECT_EQ(cells(12, 34, 10), " ADDENDUM ");
    EXPECT_EQ(cells(24, 26, 27), " <F3>,<ESC> RETURN TO FORM ");
    EXPECT_EQ(cells(12, 54, 20), "Remaining Lines: 399");
    EXPECT_EQ(cells(12, 5, 10), "Column:  5");
    EXPECT_EQ(cells(14, 1, 8), "hello___");
    EXPECT_EQ(cells(13, 1, 3), std::string(3, char(kNoStop)));
    EXPECT_FALSE(tb.in_addendum);
    close_addendum_window();
    EXPECT_EQ(cells(14, 0, 16), "UNDER THE WINDOW");
}

TEST_F(LineEditor, MovingPastTheBottomRowScrollsAndABlockIsHighlighted) {
    std::vector<L> in;
    for (int i = 0; i < 12; ++i) in.push_back({"line " + std::to_string(i), LINE_PARA_END});
    const std::vector<int> ids = section(in);
    edit(ids[9], 0, "Down Up");
    EXPECT_EQ(le.line, ids[9]);
    EXPECT_EQ(le.row, 22);
    EXPECT_EQ(cells(14, 1, 6), "line 1");
    EXPECT_EQ(cells(23, 1, 7), "line 10");

    le.line = ids[1];
    le.row = 14;
    le.marks = {ids[1], 2, ids[2], 1, 2};
    redraw_lines(ids[1], le.marks, true, false, -1);
    EXPECT_EQ(colours(14, 1, 6), "779999");
    EXPECT_EQ(colours(15, 1, 6), "997777");
    EXPECT_EQ(colours(16, 1, 6), "777777");
}

// ---- a full pool -------------------------------------------------------------------------

TEST_F(LineEditor, AFullPoolRefusesNewLinesAndKeeps78Characters) {
    const std::string start = std::string(72, 'a') + " word";
    const std::vector<int> ids = section({{start, LINE_PARA_END}});
    section(std::vector<L>(kPoolLines - 1, L{"x"}), 6);
    ASSERT_EQ(alloc_line(), -1);
    const int bells = plat::console_bell_count();
    // Enter and Alt-I do nothing; the 78th character stays on the line and
    // a 79th is refused.
    edit(ids[0], 10, "Enter Alt-I End \"s\" \"t\"");
    EXPECT_EQ(texts(), (std::vector<std::string>{start + "s"}));
    EXPECT_GE(plat::console_bell_count() - bells, 3);
    EXPECT_EQ(cells(12, 54, 20), "Remaining Lines:   0");
    // A date that would push the line's end out is refused whole.
    const int before_date = plat::console_bell_count();
    edit(ids[0], 10, "Alt-T");
    EXPECT_EQ(texts(), (std::vector<std::string>{start + "s"}));
    EXPECT_EQ(plat::console_bell_count() - before_date, 1);
}

}  // namespace
