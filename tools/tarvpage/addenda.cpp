// The addendum sections of NAME.KOA as text pages. The file: a format byte,
// then the records of the seven sections in order, each section ending with
// a record whose next-line index is -1. A record: its length L, then the
// previous and next line indexes (16 bits each), L - 7 characters, a NUL, the
// line's flags and a spare byte.
#include <cstdint>
#include <string>

#include "tools/tarvpage/tarvpage.h"

namespace tarvpage {

namespace {

constexpr uint8_t kLineDefault = 0x08;   // the DEFAULTS report's title paragraph
constexpr uint8_t kLineRuler = 0x10;     // a tab ruler, not text
constexpr int kSections = 7;

const char* const kSectionTitles[kSections] = {
    "BEGINNING ADDENDA",           "PRESENT IMPROVEMENTS",     "WELL/SEPTIC COMMENTS",
    "BETTER COMPARABLES COMMENTS", "OLD COMPARABLES COMMENTS", "APPROACHES TO VALUE COMMENTS",
    "ENDING ADDENDA"};

struct Line {
    std::string text;
    uint8_t flags;
};

}  // namespace

bool addenda_pages(const std::string& bytes, std::string_view sections, std::string& out,
                   std::string& error) {
    bool wanted[kSections] = {};
    for (char c : sections) {
        if (c < '1' || c > '7') {
            error = "the addendum sections \"" + std::string(sections) + "\" are not digits 1 to 7";
            return false;
        }
        wanted[c - '1'] = true;
    }
    if (sections.empty())
        for (bool& w : wanted) w = true;

    std::vector<Line> read[kSections];
    size_t at = 1;
    if (bytes.empty()) {
        error = "the addendum file is empty";
        return false;
    }
    for (int s = 0; s < kSections; ++s) {
        for (;;) {
            if (at >= bytes.size()) {
                error = "the addendum file is cut short in section " + std::to_string(s + 1);
                return false;
            }
            const size_t len = uint8_t(bytes[at]);
            if (len < 7 || at + 1 + len > bytes.size()) {
                error = len < 7 ? "the addendum file has a broken record in section " + std::to_string(s + 1)
                                : "the addendum file is cut short in section " + std::to_string(s + 1);
                return false;
            }
            const char* r = bytes.data() + at + 1;
            const int16_t next = int16_t(uint8_t(r[2]) | uint8_t(r[3]) << 8);
            std::string text(r + 4, len - 7);
            text.resize(std::char_traits<char>::length(text.c_str()));
            read[s].push_back({text, uint8_t(r[len - 2])});
            at += 1 + len;
            if (next == -1) break;
        }
    }

    Pages p;
    for (int s = 0; s < kSections; ++s) {
        if (!wanted[s]) continue;
        // Only the user's own text makes a section worth printing; the
        // DEFAULTS title paragraph prints as its heading when there is one.
        std::vector<const Line*> shown;
        bool own = false, titled = false;
        for (const Line& l : read[s]) {
            if (l.flags & kLineRuler) continue;
            shown.push_back(&l);
            if (l.flags & kLineDefault) titled = true;
            else if (!trim(l.text).empty()) own = true;
        }
        if (!own) continue;
        while (!shown.empty() && trim(shown.back()->text).empty()) shown.pop_back();
        if (p.row() > 0) p.line();
        p.keep(4);
        if (!titled) {
            p.line(std::string(" ") + kSectionTitles[s]);
            p.line();
        }
        for (const Line* l : shown) p.line(" " + l->text);
    }
    out = p.text();
    return true;
}

}  // namespace tarvpage
