// addtext: writes a report's addendum file from readable text, with the
// form program's own save code, so that a shipped addendum is exactly what
// kor writes.
//
//   addtext DESCRIPTION OUTPUT
//
// DESCRIPTION is text:
//   # comment                  (at the start of a line)
//   [C-1-1]                    starts the section of that anchor: 1 the
//                              beginning addenda, C-1-1, C-1-3, D-1-1, D-2-1,
//                              D-3-3 the comment fields' sections, 2 the end
//   a paragraph's text         lines joined with one blank and filled to 77
//   on one or more lines       columns; an empty line ends the paragraph
// Sections not named stay empty. OUTPUT is the host path of the addendum
// file, named as kor names it (JONES.KOA for JONES.KOR).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addendum/sections.h"
#include "platform/config.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/launch_block.h"
#include "screen/screen.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFill = 77;   // the line editor's filled width

bool fail(const std::string& what) {
    std::fprintf(stderr, "addtext: %s\n", what.c_str());
    return false;
}

// Appends a line to section s after `last` (-1: it becomes the head).
bool append_line(int s, int& last, const std::string& text, uint8_t flags) {
    const int l = alloc_line();
    if (l < 0) return fail("more than " + std::to_string(kPoolLines) + " lines");
    addendum_line& line = add.line[size_t(l)];
    line = addendum_line{};
    std::memcpy(line.text, text.data(), text.size());
    line.flags = flags;
    if (last < 0) {
        add.head[s] = int16_t(l);
    } else {
        line.prev = int16_t(last);
        add.line[size_t(last)].next = int16_t(l);
    }
    last = l;
    return true;
}

bool put_paragraph(int s, int& last, std::vector<std::string>& words) {
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].size() > kFill) return fail("a word longer than 77 characters: " + words[i]);
        if (!line.empty() && line.size() + 1 + words[i].size() > kFill) {
            if (!append_line(s, last, line, 0)) return false;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + words[i];
    }
    words.clear();
    return line.empty() || append_line(s, last, line, LINE_PARA_END);
}

bool read_description(const std::string& path) {
    std::ifstream in(path);
    if (!in) return fail(path + ": cannot be read");
    int section = -1, last = -1, number = 0;
    bool named[kSectionCount] = {};
    std::vector<std::string> words;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!raw.empty() && raw[0] == '#') continue;
        if (!raw.empty() && raw[0] == '[') {
            if (section >= 0 && !put_paragraph(section, last, words)) return false;
            const size_t end = raw.find(']');
            const std::string id = raw.substr(1, end == std::string::npos ? 0 : end - 1);
            section = -1;
            for (int s = 0; s < kSectionCount; ++s)
                if (id == addendum_sections[s].anchor) section = s;
            if (section < 0) return fail(where + "no section is anchored at '" + id + "'");
            if (named[section]) return fail(where + "section " + id + " given twice");
            named[section] = true;
            last = -1;
            continue;
        }
        size_t at = 0;
        bool any = false;
        while (at < raw.size()) {
            while (at < raw.size() && (raw[at] == ' ' || raw[at] == '\t')) ++at;
            const size_t start = at;
            while (at < raw.size() && raw[at] != ' ' && raw[at] != '\t') ++at;
            if (at > start) {
                words.push_back(raw.substr(start, at - start));
                any = true;
            }
        }
        if (any && section < 0) return fail(where + "text before the first [section]");
        for (const std::string& w : words)
            for (char c : w)
                if (c < 32 || c > 126) return fail(where + "only printable ASCII is kept");
        if (!any && section >= 0 && !put_paragraph(section, last, words)) return false;
    }
    return section < 0 || put_paragraph(section, last, words);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: addtext DESCRIPTION OUTPUT\n");
        return 2;
    }
    std::error_code ec;
    const fs::path out = fs::absolute(argv[2], ec);
    const std::string name = out.filename().string();
    const std::string report = name.substr(0, name.find('.')) + ".KOR";
    char expected[24];
    addendum_file_name(report.c_str(), expected, sizeof expected);
    if (ec || !plat::dos_valid_83(name) || str_icmp(expected, name.c_str()) != 0) {
        std::fprintf(stderr, "addtext: %s: the name must be a report's addendum name (NAME.KOA)\n",
                     argv[2]);
        return 2;
    }
    fs::create_directories(out.parent_path(), ec);
    plat::dosfs_map_drive('C', out.parent_path().string());
    plat::dosfs_set_current_drive('C');
    plat::headless_start({});
    plat::Config cfg;
    cfg.paths[plat::lb::ADDPATH] = "C:\\";
    cfg.paths[plat::lb::DEFPATH] = "C:\\";
    static uint8_t block[plat::kLaunchBlockSize];
    plat::config_fill_block(cfg, block);
    launch_set_block(block);

    alloc_addendum_pool();
    set_addenda_report(report.c_str());
    if (!read_description(argv[1])) return 1;
    add.pool_ready = true;
    // The file is written only when a section has text.
    if (std::remove(out.c_str()) != 0 && fs::exists(out)) {
        std::fprintf(stderr, "addtext: %s cannot be replaced\n", out.c_str());
        return 1;
    }
    if (save_addenda() != 0 || !fs::exists(out)) {
        std::fprintf(stderr, "addtext: %s: %s\n", out.c_str(),
                     fs::exists(out) ? plat::dos_error_text(plat::dos_last_error())
                                     : "no section has text");
        return 1;
    }
    return 0;
}
