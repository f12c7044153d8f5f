// mkaddendum: writes an addendum file (NAME.KOA) from a readable text, with
// the form program's own line pool and file writer, so that shipped addenda
// are exactly what kor saves.
//
//   mkaddendum TEXT OUTPUT [DEFAULTS_TEXT]
//
// TEXT is one setting a line:
//   # comment
//   [C-1-1]            the section of that anchor id (1, C-1-1, C-1-3, D-1-1,
//                      D-2-1, D-3-3, 2); sections may come in any order
//   Some words ...     a paragraph: its lines are joined with one blank and
//   ... more words     filled to 77 columns, the last one ends the paragraph
//                      (a blank line ends a paragraph)
//   .                  an empty line of its own
// With DEFAULTS_TEXT (the DEFAULTS report's addendum text) every section that
// has text starts with that section's DEFAULTS text marked as kor marks it
// when it fills a report's section from there: default lines, the first
// paragraph (the title) also in the second colour.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "addendum/sections.h"

namespace {

constexpr size_t kFill = 77;   // the line editor keeps filled lines this long

struct Line {
    std::string text;
    uint8_t flags = 0;
};
using Sections = std::vector<std::vector<Line>>;

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// A paragraph's words filled into lines of at most 77 characters.
void fill(const std::string& paragraph, std::vector<Line>& out) {
    std::vector<std::string> words;
    for (size_t at = 0; at < paragraph.size();) {
        const size_t b = paragraph.find_first_not_of(' ', at);
        if (b == std::string::npos) break;
        const size_t e = std::min(paragraph.find(' ', b), paragraph.size());
        words.push_back(paragraph.substr(b, e - b));
        at = e;
    }
    std::string line;
    for (std::string w : words) {
        while (w.size() > kFill) {   // a word longer than a line is cut
            if (!line.empty()) out.push_back({line, 0});
            out.push_back({w.substr(0, kFill), 0});
            line.clear();
            w.erase(0, kFill);
        }
        if (!line.empty() && line.size() + 1 + w.size() > kFill) {
            out.push_back({line, 0});
            line.clear();
        }
        line += (line.empty() ? "" : " ") + w;
    }
    if (!line.empty()) out.push_back({line, 0});
    if (!out.empty()) out.back().flags |= LINE_PARA_END;
}

int section_of(const std::string& id) {
    for (int s = 0; addendum_sections[s].anchor[0]; ++s)
        if (id == addendum_sections[s].anchor) return s;
    return -1;
}

bool parse(const std::string& path, Sections& out, std::string& error) {
    out.assign(kSectionCount, {});
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    int section = -1;
    std::string paragraph;
    auto end_paragraph = [&] {
        if (!paragraph.empty()) fill(paragraph, out[size_t(section)]);
        paragraph.clear();
    };
    std::string raw;
    for (int n = 1; std::getline(in, raw); ++n) {
        const std::string text = trim(raw);
        const std::string where = path + ":" + std::to_string(n) + ": ";
        if (!text.empty() && text[0] == '#') continue;
        if (!text.empty() && text[0] == '[') {
            if (section >= 0) end_paragraph();
            section = text.back() == ']' ? section_of(text.substr(1, text.size() - 2)) : -1;
            if (section < 0) {
                error = where + "'" + text + "' names no addendum section";
                return false;
            }
            if (!out[size_t(section)].empty()) {
                error = where + "the section " + text + " comes twice";
                return false;
            }
            continue;
        }
        if (section < 0) {
            if (text.empty()) continue;
            error = where + "text before the first [section]";
            return false;
        }
        if (text.empty()) {
            end_paragraph();
        } else if (text == ".") {
            end_paragraph();
            out[size_t(section)].push_back({"", LINE_PARA_END});
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + text;
        }
    }
    if (section >= 0) end_paragraph();
    return true;
}

// The DEFAULTS text as a report's section holds it once filled from there.
std::vector<Line> as_defaults(const std::vector<Line>& lines) {
    std::vector<Line> out = lines;
    bool title = true;
    for (Line& l : out) {
        const bool ends = l.flags & LINE_PARA_END;
        l.flags |= LINE_DEFAULT;
        if (title) l.flags |= LINE_COLOUR2;
        if (ends) title = false;
    }
    if (!out.empty()) out.back().flags |= LINE_PARA_END;
    return out;
}

bool to_pool(const Sections& sections, std::string& error) {
    alloc_addendum_pool();
    add.pool_ready = true;
    for (int s = 0; s < kSectionCount; ++s) {
        int last = -1;
        for (const Line& l : sections[size_t(s)]) {
            const int n = alloc_line();
            if (n < 0) {
                error = "more lines than the pool's " + std::to_string(kPoolLines);
                return false;
            }
            addendum_line& line = add.line[size_t(n)];
            line = addendum_line{};
            std::snprintf(line.text, sizeof line.text, "%s", l.text.c_str());
            line.flags = l.flags;
            if (last < 0) {
                add.head[s] = int16_t(n);
            } else {
                line.prev = int16_t(last);
                add.line[size_t(last)].next = int16_t(n);
            }
            last = n;
        }
        if (last < 0) {
            const int n = alloc_line();
            if (n >= 0) add.head[s] = int16_t(n);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mkaddendum TEXT OUTPUT [DEFAULTS_TEXT]\n");
        return 2;
    }
    std::string error;
    Sections sections;
    if (!parse(argv[1], sections, error)) {
        std::fprintf(stderr, "mkaddendum: %s\n", error.c_str());
        return 1;
    }
    if (argc == 4) {
        Sections defaults;
        if (!parse(argv[3], defaults, error)) {
            std::fprintf(stderr, "mkaddendum: %s\n", error.c_str());
            return 1;
        }
        for (int s = 0; s < kSectionCount; ++s) {
            if (sections[size_t(s)].empty()) continue;
            std::vector<Line> lines = as_defaults(defaults[size_t(s)]);
            lines.insert(lines.end(), sections[size_t(s)].begin(), sections[size_t(s)].end());
            sections[size_t(s)] = lines;
        }
    }
    std::vector<uint8_t> bytes;
    if (!to_pool(sections, error)) {
        std::fprintf(stderr, "mkaddendum: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!addenda_file_bytes(bytes)) {
        std::fprintf(stderr, "mkaddendum: %s: no section has text\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "mkaddendum: %s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
