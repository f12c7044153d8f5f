// The prompt through which the block commands name a block file: the block
// files of a directory as a sorted list that pages, and a name typed under
// the 8.3 rules. With names_only (writing, deleting) nothing but a name of
// DOCPATH can come out of it.
#include "addendum/pick_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "form/report.h"
#include "platform/dosfs.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "screen/screen.h"

namespace {

// Runs a modal prompt that shows block files ten at a time and turns what is typed into a full
// path. run_pick owns the key loop and one pick_state: take decides which characters enter the
// input, and Enter hands the text to enter. That either yields a path through accept, or moves the
// list to another directory or pattern through complete and canonical_search, after which draw
// reads the directory again. A refused name clears the input and leaves the list alone.
// complete_file_name offers the same name completion without the screen.
constexpr int kLeft = 26, kTop = 8, kRight = 51, kBottom = 23;
constexpr int kPromptRow = 10;
constexpr int kInputRow = 11, kInputCol = 29, kInputMax = 20;
constexpr int kListRow = 13, kListRows = 10, kNameCol = 33, kExtCol = 42;
constexpr int kMaxNames = 300;
// The columns between the two frame borders: 51 - 26 - 1 = 24. draw cuts longer titles to this.
constexpr int kTitleMax = kRight - kLeft - 1;
constexpr uint8_t kFindAttr = 0x27;   // normal, read-only, hidden, system, archived
constexpr const char* kNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
constexpr const char* kPathChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890*\\.:";
constexpr const char* kAnyBlockExt = ".??D";

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Works on its own copy, so callers may pass text they still need in its first spelling.
std::string upper(std::string s) {
    for (char& c : s) c = char(to_upper_ascii(static_cast<unsigned char>(c)));
    return s;
}

// Up to and including the last '\' or ':'; the part after it.
std::string dir_part(const std::string& p) {
    const size_t cut = p.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}
std::string last_part(const std::string& p) {
    const size_t cut = p.find_last_of("\\:");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

// A field may fill its width without a closing NUL, hence strnlen rather than a plain string copy.
// With no launch data the field reads as empty.
std::string data_field(size_t offset, size_t width) {
    const uint8_t* d = launch_data();
    if (!d) return "";
    const char* p = reinterpret_cast<const char*>(d + offset);
    return std::string(p, strnlen(p, width));
}

std::string docpath_dir() {
    using namespace plat::lb;
    char out[kReportPathSize];
    const std::string drive = data_field(path_drive(DOCPATH), kDriveSize);
    const std::string dir = data_field(path_dir(DOCPATH), kDirSize);
    // A directory that cannot be composed gives an empty string, which canonical_search later
    // rejects, so run_pick then keeps the search path as it was built.
    if (make_path_in(out, sizeof out, drive.c_str(), dir.c_str(), "") != 0) return "";
    return out;
}

// The block files' extension: the report extension ending in 'D'.
std::string block_ext() {
    std::string ext = report_ext();
    // Only the last letter changes: KOR gives KOD. The report extension must not be empty here,
    // since back() needs a character.
    ext.back() = 'D';
    return ext;
}

// Builds a path from the typed text and fills in what is missing from base: the directory, the
// drive and the extension. With base C:\DOC\*.KOD, "AB" becomes C:\DOC\AB.KOD, ".." becomes
// C:\DOC\..\*.KOD and "\X" becomes C:\X.KOD. Nothing is looked up on disk, so the result need not
// exist.
std::string complete(const std::string& base, const std::string& typed) {
    if (typed.empty()) return "";
    const std::string base_last = last_part(base);
    const size_t base_dot = base_last.rfind('.');
    const std::string def = base_dot == std::string::npos ? kAnyBlockExt : base_last.substr(base_dot);

    std::string p;
    const std::string home = base.empty() ? docpath_dir() : dir_part(base);
    if (typed.size() >= 2 && typed[1] == ':') {
        p = typed;
    } else if (typed[0] == '\\') {
        // The root of the listed drive.
        p = (home.size() >= 2 && home[1] == ':' ? home.substr(0, 2) : std::string()) + typed;
    } else {
        // Relative names, directories included, are taken from the listed
        // directory.
        p = home + typed;
    }

    const std::string last = last_part(p);
    // The path ends in a directory, so a pattern is added to list it. A "." or ".." needs its own
    // backslash first, while an empty last part already has one before it.
    if (last.empty() || last == "." || last == "..") {
        if (!last.empty()) p += '\\';
        p += "*" + def;
    } else {
        const size_t dot = last.find('.');
        const std::string ext = dot == std::string::npos ? std::string() : last.substr(dot);
        // A typed extension is kept only when it ends in D and has at least one character after
        // the dot. "AB.X1D" stays as typed; "AB." and "AB.TXT" have the extension replaced.
        if (ext.size() < 2 || to_upper_ascii(static_cast<unsigned char>(ext.back())) != 'D') {
            // A plain name is a file: it never gets a pattern for extension.
            const std::string e = has_wildcard(def) && !has_wildcard(last) ? "." + block_ext() : def;
            // Cuts the path at the dot of its last part, or keeps all of it when there is none.
            // C:\DOC\AB.TXT has 13 characters and a last part of 6 with its dot at 2, so 13 - 6 +
            // 2 = 9 characters stay: C:\DOC\AB.
            p = p.substr(0, p.size() - last.size() + (dot == std::string::npos ? last.size() : dot)) + e;
        }
    }
    return p;
}

// A search path made canonical: the full directory, then the pattern. False
// when the directory is not there or the pattern is no 8.3 pattern.
bool canonical_search(const std::string& search, std::string& out) {
    const std::string pattern = upper(last_part(search));
    std::string dir = dir_part(search);
    if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.pop_back();
    // Twelve characters are the longest 8.3 name: eight, a dot and three.
    if (dir.empty() || pattern.empty() || pattern.size() > 12) return false;
    for (char c : pattern)
        if (!std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-~$!#@&%'(){}^`*?.", c)) return false;
    std::string full;
    if (!plat::dos_full_path(dir, full) || !plat::dos_is_directory(full)) return false;
    // A root comes back with its backslash already there, so one is added only when it is missing.
    if (full.back() != '\\') full += '\\';
    out = full + pattern;
    // The length is checked after out is set, so callers may use out only on true.
    return out.size() < kReportPathSize;
}

struct pick_name {
    char base[9];
    char ext[4];
};

// The 8.3 counters of what has been typed.
struct input_rules {
    int name = 0;
    bool name_on = true;   // counted from the start, a ':' or a '\'; stops at a '.'
    int ext = 0;
    bool ext_on = false;   // counted from a '.'
    int dots = 0;          // in a row
    int slashes = 0;       // in a row
};

// The test for ch > 0 is needed because strchr also finds the closing NUL of the set, which would
// let a zero key pass.
bool allowed(int ch, bool names_only) {
    return ch > 0 && ch < 128 && std::strchr(names_only ? kNameChars : kPathChars, ch) != nullptr;
}

// Whether ch may follow the input; when it may, the counters take it.
bool take(input_rules& r, const char* input, int len, int ch, bool names_only) {
    if (names_only && (ch == '-' || ch == '.' || ch == ':' || ch == '\\')) return false;
    if (ch == '.') {
        // Two dots in a row are let through so that ".." can be typed; a third is refused.
        if (len >= kInputMax || r.dots >= 2) return false;
        ++r.dots;
        r.slashes = 0;
        r.name_on = false;
        r.ext_on = true;
        r.ext = 0;
        return true;
    }
    if (ch == ':') {
        // A colon is taken only as the second character, after a letter. The name count then
        // starts again, because the drive letter is no part of the name.
        if (len != 1 || !is_letter(static_cast<unsigned char>(input[0]))) return false;
        r.dots = r.slashes = 0;
        r.name_on = true;
        r.name = 0;
        r.ext_on = false;
        return true;
    }
    if (ch == '\\') {
        if (len >= kInputMax || (len > 0 && input[len - 1] == '\\')) return false;
        r.dots = 0;
        ++r.slashes;
        // Each directory level gets its own eight characters, so "ABCDEFGH\" may be followed by
        // eight more.
        r.name_on = true;
        r.name = 0;
        r.ext_on = false;
        return true;
    }
    if (ch != '-' && !allowed(ch, names_only)) return false;
    // The check on dots means that after ".." nothing but a backslash can follow. The name and
    // extension limits apply only while their part is being counted.
    if (len >= kInputMax || (r.name_on && r.name >= 8) || (r.ext_on && r.ext >= 3) || r.dots >= 2) return false;
    r.dots = r.slashes = 0;
    if (r.name_on) ++r.name;
    if (r.ext_on) ++r.ext;
    return true;
}

// What the prompt keeps while it is open.
struct pick_state {
    std::string prompt;
    bool names_only = false;
    std::string home, search;   // DOCPATH's directory; the listed path and pattern
    std::array<pick_name, kMaxNames> names{};
    int count = 0, first = 0;
    bool show_ext = false;
    char input[kInputMax + 1] = {};
    int len = 0;
    input_rules rules;
};

// Replays the whole input through take, since a counter cannot simply be stepped back: removing
// the dot from "AB." has to bring back a name count of 2, which the dot had stopped.
void recount(pick_state& p) {
    p.rules = input_rules{};
    for (int i = 0; i < p.len; ++i) take(p.rules, p.input, i, static_cast<unsigned char>(p.input[i]), p.names_only);
}

void clear_input(pick_state& p) {
    p.len = 0;
    p.input[0] = 0;
    p.rules = input_rules{};
    move_to(kInputRow, kInputCol);
    draw_underline(kInputMax);
    set_cursor(kInputRow, kInputCol);
}

// Fills names from the directory, then sorts by base and extension without regard to case. The
// scan ends at 300 accepted names, and the sort sees only those.
void list_names(pick_state& p) {
    p.count = 0;
    const std::string pattern = last_part(p.search);
    const size_t dot = pattern.find('.');
    p.show_ext = dot == std::string::npos ||
                 str_icmp(pattern.substr(dot).c_str(), ("." + block_ext()).c_str()) != 0;
    plat::DosFind f;
    for (bool ok = plat::dos_findfirst(p.search, kFindAttr, f); ok && p.count < kMaxNames;
         ok = plat::dos_findnext(f)) {
        // The search attributes also bring in hidden and system files, so directories and volume
        // labels are turned away here by their attribute bits.
        if ((f.attr & (plat::attr_directory | plat::attr_volume)) || !plat::dos_valid_83(f.name)) continue;
        const size_t d = f.name.find('.');
        const std::string base = f.name.substr(0, d);
        const std::string ext = d == std::string::npos ? std::string() : f.name.substr(d + 1);
        if (base.empty() || base.size() > 8 || ext.size() > 3) continue;
        // SCRAP is never offered, and enter and accept refuse it when typed, so the list and the
        // typed name follow the same rule.
        if (str_icmp(base.c_str(), "SCRAP") == 0) continue;
        bool fits = true;
        for (char c : base) fits = fits && allowed(to_upper_ascii(static_cast<unsigned char>(c)), p.names_only);
        if (!fits) continue;
        pick_name& n = p.names[size_t(p.count++)];
        str_copy(n.base, sizeof n.base, base.c_str());
        str_copy(n.ext, sizeof n.ext, ext.c_str());
    }
    // Only the first count entries are sorted; those beyond may hold names from an earlier, longer
    // list.
    std::sort(p.names.begin(), p.names.begin() + p.count, [](const pick_name& a, const pick_name& b) {
        const int c = str_icmp(a.base, b.base);
        return c != 0 ? c < 0 : str_icmp(a.ext, b.ext) < 0;
    });
}

void show_names(const pick_state& p) {
    // The rows are wiped first because a short page paints fewer than ten names and would leave
    // old ones below.
    scroll_window(kLeft + 1, kListRow, kRight - 1, kListRow + kListRows - 1, 0, colour_attr(11));
    for (int i = 0; i < kListRows && p.first + i < p.count; ++i) {
        const pick_name& n = p.names[size_t(p.first + i)];
        put_text(kListRow + i, kNameCol, n.base, 7);
        if (p.show_ext) put_text(kListRow + i, kExtCol, n.ext, 7);
    }
    // Painting the list moves the cursor, so it goes back to the end of the input.
    set_cursor(kInputRow, kInputCol + p.len);
}

void draw(pick_state& p) {
    std::string title = p.search;
    // Keeps the end of a long path, where the pattern is: "..." and the last 21 characters make
    // 24.
    if (int(title.size()) > kTitleMax) title = "..." + title.substr(title.size() - size_t(kTitleMax - 3));
    open_frame(kLeft, kTop, kRight, kBottom, title.c_str(), 11);
    const int plen = int(p.prompt.size());
    // Centres the prompt within the frame: 20 characters start at column 26 + (51 - 26 - 20 + 1) /
    // 2 = 29.
    put_text(kPromptRow, kLeft + (kRight - kLeft - plen + 1) / 2, p.prompt.c_str(), 3);
    put_text(kBottom, 34, "PGUP/PGDN", 3);
    clear_input(p);
    list_names(p);
    p.first = 0;
    show_names(p);
}

// Returns false so that callers can pass it straight on, which keeps the key loop running.
bool refuse(pick_state& p) {
    beep();
    clear_input(p);
    return false;
}

// The typed name as a path, without any extension handling.
std::string typed_path(const pick_state& p, const std::string& typed) {
    if (typed.size() >= 2 && typed[1] == ':') return typed;
    const std::string home = dir_part(p.search);
    if (typed[0] == '\\') return (home.size() >= 2 && home[1] == ':' ? home.substr(0, 2) : std::string()) + typed;
    return home + typed;
}

// The last gate before a path leaves the prompt. The checks run on the resolved path, so dots and
// relative parts cannot hide the real name or directory.
bool accept(pick_state& p, const std::string& path, std::string& result) {
    std::string full;
    if (!plat::dos_full_path(path, full) || full.size() >= kReportPathSize) return refuse(p);
    std::string name = last_part(full);
    name = name.substr(0, name.find('.'));
    if (str_icmp(name.c_str(), "SCRAP") == 0) return refuse(p);
    if (p.names_only) {
        std::string home;
        if (!plat::dos_full_path(p.home, home)) return refuse(p);
        if (home.back() != '\\') home += '\\';
        // Both sides have been through dos_full_path and end in a backslash, so a plain comparison
        // is enough.
        if (dir_part(full) != home) return refuse(p);
    }
    result = full;
    return true;
}

// True with the result (empty: nothing chosen); false when the list changed
// or the name was refused and the prompt goes on.
bool enter(pick_state& p, std::string& result) {
    std::string typed(p.input, size_t(p.len));
    if (typed.empty()) {
        result.clear();
        return true;
    }
    if (p.names_only) {
        // Only letters and digits can have been typed: a name of DOCPATH.
        if (str_icmp(typed.c_str(), "SCRAP") == 0) return refuse(p);
        return accept(p, p.home + typed + "." + block_ext(), result);
    }
    // A bare drive such as "C:" becomes "C:.", the current directory of that drive, so that the
    // directory test below can recognise it.
    if (typed.back() == ':') typed += '.';
    const std::string completed = complete(p.search, typed);
    const bool pattern = typed.find('*') != std::string::npos;
    const bool ends_dir = typed.back() == '\\';
    bool directory = false;
    if (!pattern && !ends_dir) {
        std::string full;
        // When both a directory OLD and the completed file OLD.KOD exist, the file wins; the
        // directory can still be opened by typing "OLD\".
        directory = plat::dos_full_path(typed_path(p, typed), full) && plat::dos_is_directory(full) &&
                    !plat::dos_exists(completed);
    }
    if (pattern || ends_dir || directory) {
        std::string canonical;
        if (!canonical_search(complete(dir_part(p.search), directory ? typed + "\\" : typed), canonical))
            return refuse(p);
        p.search = canonical;
        draw(p);
        return false;
    }
    return accept(p, completed, result);
}

std::string run_pick(pick_state& p) {
    namespace k = plat::key;
    p.home = docpath_dir();
    p.search = p.home + "*." + block_ext();
    std::string canonical;
    if (canonical_search(p.search, canonical)) p.search = canonical;
    draw(p);
    for (;;) {
        uint16_t key = get_key();
        // Letters are raised before take sees them, as the allowed sets hold capitals only.
        if (key >= 'a' && key <= 'z') key = uint16_t(key - 'a' + 'A');
        if (key == k::Backspace) {
            if (p.len > 0) {
                p.input[--p.len] = 0;
                put_char_at(kInputRow, kInputCol + p.len, '_', 6);
                set_cursor(kInputRow, kInputCol + p.len);
                // The counters are worked out again from the shortened input; otherwise take would
                // judge the next key by the removed character.
                recount(p);
            }
        } else if (key == k::Enter) {
            std::string result;
            if (enter(p, result)) return result;
        } else if (key == k::Esc) {
            return "";
        } else if (key == k::PgUp) {
            p.first = std::max(0, p.first - kListRows);
            show_names(p);
        } else if (key == k::PgDn) {
            if (p.first < p.count) {
                p.first += kListRows;
                // The last page is kept full: with 25 names, first goes 0, 10, then 20 is pulled
                // back to 15, and further presses stay at 15.
                if (p.count - p.first < kListRows) p.first = std::max(0, p.count - kListRows);
            }
            show_names(p);
        } else if (key < 128 && take(p.rules, p.input, p.len, key, p.names_only)) {
            p.input[p.len] = char(key);
            put_char_at(kInputRow, kInputCol + p.len, key, 7);
            p.input[++p.len] = 0;
            set_cursor(kInputRow, kInputCol + p.len);
        } else {
            beep();
        }
    }
}

}  // namespace

void complete_file_name(char* out, int size, const char* base, const char* typed) {
    // The output is emptied before any work, and a path that does not fit is dropped rather than
    // cut, since a shortened path could name another file.
    if (!out || size <= 0) return;
    out[0] = 0;
    const std::string p = complete(base ? base : "", typed ? typed : "");
    if (p.size() < size_t(size)) std::memcpy(out, p.c_str(), p.size() + 1);
}

int pick_file(char* out, int size, const char* prompt, bool names_only) {
    if (out && size > 0) out[0] = 0;
    // The whole screen is saved here and restored below with the same corners, after run_pick has
    // returned by any of its ways out.
    push_window(0, 0, 24, 79);
    // Nearly 4 KB of names, kept off the get_buf arena that the caller may
    // be using.
    pick_state p;
    p.prompt = prompt ? prompt : "";
    p.names_only = names_only;
    const std::string result = run_pick(p);
    pop_window(0, 0, 24, 79);
    // A result too long for the caller counts as nothing chosen, with the output left empty.
    if (!out || size <= 0 || result.size() >= size_t(size)) return 0;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return int(result.size());
}
