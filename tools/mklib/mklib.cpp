// mklib: writes a document or scrap library from a readable text, with the
// form program's own library code, so that the shipped libraries are exactly
// what kor saves.
//
//   mklib SOURCE OUTPUT
//
// SOURCE is text:
//   # comment
//   The first entry's text, which may run     lines of an entry are joined
//   over several lines.                       with one blank
//                                             a blank line ends an entry
//   | A second string of the same entry       "| " starts the entry's next
//                                             string (one per field of a
//                                             document group)
// OUTPUT is the host path of the library; its name says what it is: a
// field id ("C-1-1.KOD": that field's documents, every string checked against
// the length of its field) or SCRAP.KOD.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/form.h"
#include "library/doc_group.h"
#include "library/store.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "screen/screen.h"

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool parse(const std::string& path, std::vector<doc_entry>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    doc_entry entry;
    auto close_entry = [&] {
        if (!entry.empty()) out.push_back(entry);
        entry.clear();
    };
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        const std::string text = trim(raw);
        if (!text.empty() && text[0] == '#') continue;
        if (text.empty()) {
            close_entry();
            continue;
        }
        if (text[0] == '|') {
            if (entry.empty()) {
                error = path + ":" + std::to_string(line) + ": \"|\" without an entry before it";
                return false;
            }
            entry.push_back(trim(text.substr(1)));
            continue;
        }
        if (entry.empty()) entry.emplace_back();
        std::string& s = entry.back();
        s += (s.empty() ? "" : " ") + text;
    }
    close_entry();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mklib SOURCE OUTPUT\n");
        return 2;
    }
    std::error_code ec;
    const fs::path out = fs::absolute(argv[2], ec);
    const std::string name = out.filename().string();
    const size_t dot = name.find('.');
    if (ec || !plat::dos_valid_83(name) || dot == std::string::npos) {
        std::fprintf(stderr, "mklib: %s: the library name must be a DOS 8.3 name\n", argv[2]);
        return 2;
    }
    std::vector<doc_entry> entries;
    std::string error;
    if (!parse(argv[1], entries, error)) {
        std::fprintf(stderr, "mklib: %s\n", error.c_str());
        return 2;
    }
    if (entries.empty() || entries.size() > size_t(kMaxDocs)) {
        std::fprintf(stderr, "mklib: %s: 1 to %d entries are needed\n", argv[1], kMaxDocs);
        return 2;
    }
    // A field's documents: each string must fit the field it goes into.
    const std::string id = name.substr(0, dot);
    const int number = field_id_to_number(id.c_str());
    if (number >= 0) {
        int page = 0, field = 0;
        field_position(number, page, field);
        const DocumentGroup g = document_group(form_pages[page].letter, page_in_section_of(page), field);
        for (size_t e = 0; e < entries.size(); ++e) {
            if (entries[e].size() > size_t(g.count)) {
                std::fprintf(stderr, "mklib: %s: entry %zu has %zu texts, the field's documents %d\n",
                             argv[1], e + 1, entries[e].size(), g.count);
                return 2;
            }
            for (size_t k = 0; k < entries[e].size(); ++k) {
                const form_field& f = form_pages[page].fields[field + int(k)];
                if (entries[e][k].size() > size_t(f.len)) {
                    std::fprintf(stderr, "mklib: %s: entry %zu, text %zu: %zu characters, the field takes %d\n",
                                 argv[1], e + 1, k + 1, entries[e][k].size(), int(f.len));
                    return 2;
                }
            }
        }
    } else if (id != "SCRAP") {
        std::fprintf(stderr, "mklib: %s: a field id or SCRAP is needed\n", argv[2]);
        return 2;
    }
    fs::create_directories(out.parent_path(), ec);
    fs::remove(out, ec);
    plat::dosfs_map_drive('C', out.parent_path().string());
    plat::dosfs_set_current_drive('C');
    plat::headless_start({});
    const std::string path = "C:\\" + name;
    for (const doc_entry& e : entries) {
        if (write_doc(path.c_str(), e, -1) < 0) {
            std::fprintf(stderr, "mklib: %s cannot be written\n", out.c_str());
            return 1;
        }
    }
    // The write lock's file is the writing program's, not the library's.
    std::string lock = out.string();
    lock.back() = '#';
    fs::remove(lock, ec);
    return 0;
}
