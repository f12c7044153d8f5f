// The seven addendum sections, the pool of 400 lines they live in, and their
// file beside the report.
#include "addendum/sections.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "form/report.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/util.h"

// Keeps the addenda as doubly linked lists of lines inside one fixed pool, each section reached
// through its head index, and moves them to and from a file of length-prefixed records.
// load_addenda rebuilds the lists and takes the DEFAULTS text for sections the report's file
// leaves empty; write_addenda turns them back into bytes. first_content_line separates the user's
// text from rulers and default text, and so decides both what counts as content and what gets
// saved. The pool must be set up and the report named before a startup load, and nothing is
// written until a load has marked the pool ready.
addendum_state add;

// The order is also the order of the sections in the file, so moving a row would give stored text
// to another section. The second character of a menu text is overwritten by the content marker,
// and the row with an empty anchor ends the loops that search the table.
const addendum_section addendum_sections[kSectionCount + 1] = {
    {"1  1. <Beginning Addenda>", "1"},
    {"C  C. Present Improvements", "C-1-1"},
    {"C  C. Well/Septic Comments", "C-1-3"},
    {"D  D. Better Comparables Comments", "D-1-1"},
    {"D  D. Old Comparables Comments", "D-2-1"},
    {"D  D. Approaches to Value Comments", "D-3-3"},
    {"2  2. <Ending Addenda>", "2"},
    {"", ""},
};

namespace {

constexpr int kRecordMin = 7;   // a record's length byte covers links, NUL, flags, extra

bool is_head(int line) {
    for (int s = 0; s < kSectionCount; ++s)
        if (add.head[s] == line) return true;
    return false;
}

// A section made of a single line has no links either, so this shape alone does not prove a line
// free; alloc_line and count_remaining_lines also ask is_head.
bool is_free_shape(const addendum_line& l) { return l.prev == -1 && l.next == -1; }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Compares the first eight letters without regard to case, so an extension after them does not
// matter. A shorter name stops at its NUL.
bool defaults_name(const char* name) {
    static const char kWord[] = "DEFAULTS";
    for (int i = 0; i < 8; ++i)
        if (!name[i] || upper(name[i]) != kWord[i]) return false;
    return true;
}

// The DOS path of a file in launch-block path entry k, without disturbing the
// shared report path.
std::string entry_path(int k, const char* name) {
    // make_entry_path writes into util.report_path, so its contents are kept here and put back
    // whether or not the call succeeds. A failure gives an empty path.
    char kept[sizeof util.report_path];
    std::memcpy(kept, util.report_path, sizeof kept);
    const int rc = make_entry_path(k, name);
    std::string path = rc == 0 ? std::string(util.report_path) : std::string();
    std::memcpy(util.report_path, kept, sizeof kept);
    return path;
}

std::string file_in(const char* report, bool defaults_first) {
    char name[24];
    addendum_file_name(report, name, sizeof name);
    if (defaults_first) {
        // The DEFPATH copy is used only if it exists; otherwise the ADDPATH name is returned even
        // when no such file is there, and opening it settles the matter.
        std::string p = entry_path(plat::lb::DEFPATH, name);
        if (!p.empty() && plat::dos_exists(p)) return p;
    }
    return entry_path(plat::lb::ADDPATH, name);
}

// Frees a section's lines so that none is lost when it is read again.
void clear_section(int s) {
    int l = add.head[s];
    // The head is dropped first so that its slot no longer counts as in use once it is freed. The
    // guard ends the walk even if the links form a ring.
    add.head[s] = -1;
    for (int guard = 0; l >= 0 && l < kPoolLines && guard < kPoolLines; ++guard) {
        // The link must be read before free_line, which resets the whole line.
        const int next = add.line[size_t(l)].next;
        free_line(l);
        l = next;
    }
}

// Inserts the line between at and its old successor. a.next is overwritten last because the two
// steps before it still need the old value.
void link_after(int at, int line) {
    addendum_line& a = add.line[size_t(at)];
    addendum_line& n = add.line[size_t(line)];
    n.prev = int16_t(at);
    n.next = a.next;
    if (a.next >= 0) add.line[size_t(a.next)].prev = int16_t(line);
    a.next = int16_t(line);
}

// Appends a new empty line after a trailing ruler or default line.
int append_empty(int at) {
    const int l = alloc_line();
    if (l < 0) return -1;
    add.line[size_t(l)] = addendum_line{};
    link_after(at, l);
    // Closing the paragraph keeps the ruler or default text apart from what the user types on the
    // new line.
    add.line[size_t(at)].flags |= LINE_PARA_END;
    return l;
}

void put_le16(std::vector<uint8_t>& out, int16_t v) {
    out.push_back(uint8_t(uint16_t(v) & 0xFF));
    out.push_back(uint8_t(uint16_t(v) >> 8));
}

int16_t get_le16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

// The text "AB" gives a length byte of 2 + 7 = 9, then two links of two bytes, the two letters, a
// NUL, the flags and the extra byte. The length byte does not count itself.
void put_record(std::vector<uint8_t>& out, const addendum_line& l) {
    const size_t n = strnlen(l.text, kLineTextMax);
    out.push_back(uint8_t(n + kRecordMin));
    put_le16(out, l.prev);
    put_le16(out, l.next);
    out.insert(out.end(), l.text, l.text + n);
    out.push_back(0);
    out.push_back(l.flags);
    out.push_back(l.extra);
}

// NAME.KOA -> NAME.KA$ beside it: where a damaged file's bytes go before a
// save replaces them.
std::string aside_path(const std::string& file) {
    const size_t dot = file.rfind('.');
    // A backslash after the last dot means the dot belongs to a directory, as in C:\A.B\NAME, so
    // the new extension is appended instead of cutting the path there.
    if (dot == std::string::npos || file.find('\\', dot) != std::string::npos) return file + ".KA$";
    return file.substr(0, dot) + ".KA$";
}

bool keep_aside(const std::string& file) {
    FILE* f = plat::dos_fopen(file, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    // A read error gives false without writing, so a partial copy never passes for the whole file.
    return ok && plat::dos_write_file_atomic(aside_path(file), bytes.data(), bytes.size());
}

}  // namespace

void alloc_addendum_pool() {
    add = addendum_state{};
    add.remaining_lines = kPoolLines;
}

void set_addenda_report(const char* name) { str_copy(add.report_name, sizeof add.report_name, name); }

void addendum_file_name(const char* report_name, char* out, int size) {
    std::string name(report_name ? report_name : "");
    const size_t dot = name.find('.');
    // Cuts at the first dot, then adds the report extension with its last letter turned into A:
    // HOUSE.XYZ with an extension of KOR gives HOUSE.KOA.
    if (dot != std::string::npos) name.resize(dot);
    name += "." + report_ext();
    name.back() = 'A';
    str_copy(out, size_t(size), name.c_str());
}

// Looks through the pool once, starting after the slot handed out last, and returns -1 when none
// is free. The slot still looks free until the caller links it or makes it a head, so that has to
// follow promptly.
int alloc_line() {
    for (int looks = 0; looks < kPoolLines; ++looks) {
        add.cursor = (add.cursor + 1) % kPoolLines;
        if (is_free_shape(add.line[size_t(add.cursor)]) && !is_head(add.cursor)) {
            --add.remaining_lines;
            return add.cursor;
        }
    }
    return -1;
}

// Does not mend the links of neighbouring lines or a head that names this line; callers see to
// those. An index outside the pool is ignored.
void free_line(int line) {
    if (line < 0 || line >= kPoolLines) return;
    add.line[size_t(line)] = addendum_line{};
    ++add.remaining_lines;
}

// Counts afresh and stores the result, replacing the running figure that alloc_line and free_line
// keep.
int count_remaining_lines() {
    int n = 0;
    for (int i = 0; i < kPoolLines; ++i) {
        const addendum_line& l = add.line[size_t(i)];
        if (is_free_shape(l) && !l.text[0] && !is_head(i)) ++n;
    }
    add.remaining_lines = n;
    return n;
}

// Walks past rulers and default text to the first line that is the user's. It may change the pool:
// when only such lines exist it appends an empty one, so that there is somewhere to type. It
// returns -1 for a bad section, a missing head or a full pool and, with past_default_paragraph,
// when nothing but default text and blanks follows.
int first_content_line(int section, bool past_default_paragraph) {
    if (section < 0 || section >= kSectionCount) return -1;
    int l = add.head[section];
    if (l < 0) return -1;
    while (add.line[size_t(l)].flags & LINE_RULER) {
        if (add.line[size_t(l)].next < 0 && append_empty(l) < 0) return -1;
        l = add.line[size_t(l)].next;
    }
    while (add.line[size_t(l)].flags & LINE_DEFAULT) {
        if (add.line[size_t(l)].next < 0 && append_empty(l) < 0) return -1;
        // append_empty sets LINE_PARA_END on the line it extends, so this test must come after it;
        // a default paragraph without an end mark is then still recognised as finished.
        if (past_default_paragraph && (add.line[size_t(l)].flags & LINE_PARA_END)) {
            // The rest of the DEFAULTS text is not the user's either.
            for (int k = add.line[size_t(l)].next; k >= 0; k = add.line[size_t(k)].next) {
                const addendum_line& c = add.line[size_t(k)];
                if (c.text[0] && !(c.flags & (LINE_RULER | LINE_DEFAULT))) return k;
            }
            return -1;
        }
        l = add.line[size_t(l)].next;
        // A ruler after the default text is stepped over like the first.
        while (add.line[size_t(l)].flags & LINE_RULER) {
            if (add.line[size_t(l)].next < 0 && append_empty(l) < 0) return -1;
            l = add.line[size_t(l)].next;
        }
    }
    return l;
}

int section_has_content(int section) {
    const int l = first_content_line(section, false);
    // A single empty line means no content, but an empty line with others after it counts, as the
    // user has then entered at least a line break.
    return l >= 0 && (add.line[size_t(l)].text[0] || add.line[size_t(l)].next >= 0) ? 1 : 0;
}

// Works in three ways: with refill false it loads the report's own file, with refill true and no
// path the DEFAULTS text, and with a path that file. A section of -1 means all of them, otherwise
// only that one is replaced.
int load_addenda(bool refill, int section, const char* path) {
    const bool startup = !refill;
    const bool from_defaults = refill && !path;
    std::string file;
    if (path) file = path;
    else if (startup) file = file_in(add.report_name, defaults_name(add.report_name));
    else file = file_in("DEFAULTS", true);

    auto loading = [section](int s) { return section == -1 || section == s; };
    auto give_empty_heads = [&loading] {
        for (int s = 0; s < kSectionCount; ++s)
            if (loading(s) && add.head[s] < 0) {
                const int l = alloc_line();
                if (l >= 0) add.head[s] = int16_t(l);
            }
    };
    add.pool_ready = true;
    if (startup) add.damaged_section = -1;

    FILE* f = file.empty() ? nullptr : plat::dos_fopen(file, "rb");
    // Only the presence of the format byte matters here: an empty file is handled like one that
    // could not be opened.
    int format = f ? std::fgetc(f) : EOF;
    if (format == EOF) {
        if (f) std::fclose(f);
        // A report without a file starts from DEFAULTS. The inner call has refill set, so it
        // cannot come back here if DEFAULTS is missing too; it leaves empty heads instead.
        if (startup) return load_addenda(true, -1, nullptr) == addenda_damaged ? addenda_damaged
                                                                                : addenda_missing;
        for (int s = 0; s < kSectionCount; ++s)
            if (loading(s)) clear_section(s);
        give_empty_heads();
        return addenda_missing;
    }

    int result = addenda_loaded;
    bool at_end = false;
    // The file has no index, so the records of unwanted sections are still read, just not stored,
    // to reach the wanted one.
    for (int s = 0; s < kSectionCount; ++s) {
        if (loading(s)) clear_section(s);
        bool title = true;    // the DEFAULTS text's first paragraph
        bool storing = true;  // a full pool stops storing, not reading
        int last = -1;
        while (!at_end) {
            const int len = std::fgetc(f);
            if (len == EOF) {
                at_end = true;
                break;
            }
            uint8_t rec[256];
            // The length is a single byte, at most 255, so rec always has room. A short read stops
            // all further reading; later sections being loaded are cleared and end with an empty
            // head.
            if (std::fread(rec, 1, size_t(len), f) != size_t(len)) {
                if (!from_defaults && add.damaged_section < 0) add.damaged_section = s;
                if (!from_defaults) result = addenda_damaged;
                at_end = true;
                break;
            }
            if (len < kRecordMin) {
                // Its links cannot be trusted: where the section ends is lost.
                if (!from_defaults && add.damaged_section < 0) add.damaged_section = s;
                if (!from_defaults) result = addenda_damaged;
                at_end = true;
                break;
            }
            const int n = len - kRecordMin;
            // The stored links are slot numbers from the pool that was saved. Only -1 has a
            // meaning here; the lines are linked anew in file order.
            const int16_t prev = get_le16(rec);
            const int16_t next = get_le16(rec + 2);
            const char* text = reinterpret_cast<const char*>(rec + 4);
            // The text ends at its NUL, at the record's end or at kLineTextMax, whichever comes
            // first, so the copy below stays within the line.
            const size_t text_len = strnlen(text, size_t(n < kLineTextMax ? n : kLineTextMax));
            if (prev == -1 && next == -1 && text_len == 0) {
                // A blank record stands for a section without user text, which is filled from
                // DEFAULTS. The inner call opens its own file and touches section s alone, so this
                // read carries on where it was.
                if (startup || (path && section == s)) load_addenda(true, s, nullptr);
                break;
            }
            if (loading(s) && storing) {
                const int l = alloc_line();
                if (l < 0) {
                    storing = false;
                } else {
                    addendum_line& line = add.line[size_t(l)];
                    line = addendum_line{};
                    std::memcpy(line.text, text, text_len);
                    line.flags = rec[5 + n];
                    line.extra = rec[6 + n];
                    if (from_defaults) {
                        line.flags |= LINE_DEFAULT;
                        if (title) line.flags |= LINE_COLOUR2;
                        // Cleared after the colour is set, so the line that closes the first
                        // paragraph still belongs to the title.
                        if (rec[5 + n] & LINE_PARA_END) title = false;
                    }
                    if (last < 0) add.head[s] = int16_t(l);
                    else link_after(last, l);
                    last = l;
                }
            }
            if (next == -1) break;
        }
        // Refilled text always ends a paragraph, so lines added after it do not run into it.
        if (refill && last >= 0) add.line[size_t(last)].flags |= LINE_PARA_END;
    }
    std::fclose(f);
    // Runs after all sections are read, so spare lines go to stored text first; sections left
    // without a head then get one empty line if the pool has any.
    give_empty_heads();
    // What could not be read would be lost with the next save.
    if (startup && result == addenda_damaged) add.kept_aside = keep_aside(file);
    return result;
}

bool addenda_file_bytes(std::vector<uint8_t>& out) {
    out.clear();
    out.push_back(2);
    bool any = false;
    for (int s = 0; s < kSectionCount; ++s) {
        const int c = first_content_line(s, true);
        // A section holding only rulers and default text is written as one blank record, so the
        // next load takes the DEFAULTS text as it is then. With user text, the whole section is
        // written from its head, default lines included.
        if (c < 0 || (!add.line[size_t(c)].text[0] && add.line[size_t(c)].next < 0)) {
            put_record(out, addendum_line{});
            continue;
        }
        any = true;
        int guard = 0;
        for (int l = add.head[s]; l >= 0 && guard < kPoolLines; l = add.line[size_t(l)].next, ++guard)
            put_record(out, add.line[size_t(l)]);
    }
    return any;
}

// A report named DEFAULTS is saved to DEFPATH, where file_in looks first when the DEFAULTS text is
// wanted. An empty result means no report name or no usable path.
std::string addenda_path() {
    if (!add.report_name[0]) return std::string();
    char name[24];
    addendum_file_name(add.report_name, name, sizeof name);
    return entry_path(defaults_name(add.report_name) ? plat::lb::DEFPATH : plat::lb::ADDPATH, name);
}

// Returns 0 when written or when there is nothing to do, 1 on failure. Before a load has set
// pool_ready it leaves the disk alone, so an unfilled pool cannot delete a report's addenda.
int write_addenda() {
    if (!add.pool_ready || !add.report_name[0]) return 0;
    const std::string file = addenda_path();
    if (file.empty()) return 1;
    std::vector<uint8_t> out;
    if (!addenda_file_bytes(out)) {
        // Nothing of the user's: an old file would bring back what was emptied.
        if (plat::dos_exists(file) && !plat::dos_delete(file)) return 1;
        return 0;
    }
    return plat::dos_write_file_atomic(file, out.data(), out.size()) ? 0 : 1;
}

int save_addenda() {
    for (;;) {
        if (write_addenda() == 0) return 0;
        // The old file is as it was: the user decides whether to try again.
        const std::string file = addenda_path();
        char msg[kReportPathSize + 40];
        // With no path to show, the report name stands in for it in the message.
        std::snprintf(msg, sizeof msg, "Error writing %s:  A=Abort/R=Retry ",
                      file.empty() ? add.report_name : file.c_str());
        put_text(23, 4, msg, 9);
        // The message ends in a space, and the cursor is put on it, or on column 79 when the
        // message runs past the screen edge.
        const int end = 4 + int(std::strlen(msg)) - 1;
        set_cursor(23, end < 79 ? end : 79);
        const int key = wait_key_in("AR\r", 1);
        put_text(23, 2, std::string(76, ' ').c_str(), 11);
        // Any other accepted key, Enter included, goes round again and writes once more.
        if (key == 'A') return 1;
    }
}

int addendum_status(const char* field_id) {
    if (!field_id || !field_id[0]) return -1;
    for (int s = 0; addendum_sections[s].anchor[0]; ++s)
        if (s > 0 && s < kSectionCount - 1 && std::strcmp(addendum_sections[s].anchor, field_id) == 0)
            return section_has_content(s);
    return -1;
}

