/*
 * Expands ampersand-delimited words in a command's text by table lookup, in two passes that share
 * one scanner, run_pass(). replace() runs the general table first, where an unknown name is copied
 * through, then copies the result aside and runs the photo table over it, where an unknown name is
 * an error. Each table row pairs a name with a function that works out its value at that moment
 * from the launch block, the report, the run state or the current printer record. The photo macros
 * read the form's fields, and PHOTO1& to PHOTO3& may also write a data file while expanding.
 */
#include "pak/macros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "form/form.h"
#include "form/report.h"
#include "pak/notices.h"
#include "platform/ascii.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "print/data_files.h"
#include "print/state.h"
#include "screen/util.h"

namespace {

constexpr const char* kFileMacro = "&FILE&";

// A macro's value; false when it cannot be had (the pass then fails).
using ValueFn = bool (*)(const char* after, std::string& out);

// Lookup compares only as many characters as the name has, so the closing ampersand is what keeps
// a name from matching a longer word. No name is the beginning of another, so the order of a
// table's rows does not matter.
struct Macro {
    const char* name;  // with its closing ampersand
    ValueFn value;
};

bool is_defaults_report() {
    return st.report_base.size() >= 8 && str_icmp(st.report_base.substr(0, 8).c_str(), "DEFAULTS") == 0;
}

// Drive and directory of a launch-block path entry, as make_path joins them.
bool path_value(int entry, std::string& out, const char* name = "") {
    using namespace plat::lb;
    // Without a launch block both parts are empty. strnlen stops at the field's width, so a drive
    // or directory that fills its field needs no terminating zero.
    const uint8_t* d = launch_data();
    const auto field = [d](size_t at, size_t size) {
        if (!d) return std::string();
        const char* p = reinterpret_cast<const char*>(d + at);
        return std::string(p, strnlen(p, size));
    };
    const std::string drive = field(path_drive(entry), kDriveSize);
    const std::string dir = field(path_dir(entry), kDirSize);
    char buf[kReportPathSize];
    if (make_path_in(buf, sizeof buf, drive.c_str(), dir.c_str(), name) != 0) return false;
    out = buf;
    return true;
}

// DATPATH&, PIMPATH& and ADDPATH& name the defaults directory for the
// defaults report's own files.
bool before_file(const char* after) { return std::strncmp(after, kFileMacro, std::strlen(kFileMacro)) == 0; }

// The name is DEFAULTS with the report's extension, its last letter replaced: with extension ABC
// and letter P it looks for DEFAULTS.ABP in the DEFPATH directory. An empty extension returns
// early, since back() on it would be undefined.
bool defaults_file_exists(char letter) {
    std::string ext = report_ext();
    if (ext.empty()) return false;
    ext.back() = letter;
    std::string path;
    if (!path_value(plat::lb::DEFPATH, path, ("DEFAULTS." + ext).c_str())) return false;
    return plat::dos_exists(path);
}

bool number_value(uint16_t n, std::string& out) {
    // Zero leaves out as run_pass() passed it, empty, so the macro expands to nothing rather than
    // to 0.
    if (n) out = std::to_string(n);
    return true;
}

// The path entry is a template argument because a table row holds a plain function pointer, which
// cannot carry a value of its own.
template <int Entry>
bool entry(const char*, std::string& out) {
    return path_value(Entry, out);
}

// An output file wins over any printer. With no file, no loaded record and no valid slot the value
// is empty, and the pass goes on.
bool outdev(const char*, std::string& out) {
    if (!st.output_file.empty()) {
        out = st.output_file;
        return true;
    }
    if (printers.current.number != 0) {
        out = printers.current.device;
        return true;
    }
    // Before its record is read the slot knows the device too.
    const int k = st.current_printer;
    if (k >= 1 && k < int(printers.pconfig.size())) out = printers.pconfig[size_t(k)].device;
    return true;
}

bool file(const char*, std::string& out) {
    out = st.report_base.substr(0, st.report_base.find('.'));
    return true;
}

bool appr(const char*, std::string& out) { return number_value(rpt.appraiser_number, out); }
bool rappr(const char*, std::string& out) { return number_value(rpt.rappr_number, out); }
bool client(const char*, std::string& out) { return number_value(rpt.client_number, out); }

bool datpath(const char* after, std::string& out) {
    // In &DATPATH&&FILE& the text after the first macro starts with &FILE&, so for a defaults
    // report the path becomes DEFPATH; followed by anything else it stays DATPATH.
    const bool defaults = before_file(after) && is_defaults_report();
    return path_value(defaults ? plat::lb::DEFPATH : plat::lb::DATPATH, out);
}

bool pimpath(const char* after, std::string& out) {
    // Unlike datpath(), the switch also needs the defaults file to exist; the && order leaves the
    // disk lookup for last.
    const bool defaults = before_file(after) && is_defaults_report() && defaults_file_exists('P');
    return path_value(defaults ? plat::lb::DEFPATH : plat::lb::PIMPATH, out);
}

bool addpath(const char* after, std::string& out) {
    const bool defaults = before_file(after) && is_defaults_report() && defaults_file_exists('A');
    return path_value(defaults ? plat::lb::DEFPATH : plat::lb::ADDPATH, out);
}

bool order(const char*, std::string& out) {
    // A locked order is kept in lower case, so upper-casing gives the same letter for a and A.
    out = std::string(1, plat::ascii_upper(st.order_f));
    return true;
}

bool temp(const char*, std::string& out) {
    const char* v = std::getenv("TEMP");
    if (v) out = v;
    return true;
}

// The argument of a printer command of the current record (after its type).
std::string printer_argument(int command) {
    const std::string& c = printers.current.commands[size_t(command)];
    return c.empty() ? std::string() : c.substr(1);
}

bool ltype(const char*, std::string& out) {
    out = printer_argument(pc_pattern_start);
    return true;
}

bool ina(const char*, std::string& out) {
    out = printer_argument(pc_pattern_line).substr(0, 1);
    return true;
}

bool prtline(const char*, std::string& out) {
    out = std::to_string(st.prtline);
    return true;
}

bool text_n(const char*, std::string& out) {
    out = "N";
    return true;
}
bool text_false(const char*, std::string& out) {
    out = "FALSE";
    return true;
}

const Macro kGeneral[] = {
    {"OUTDEV&", outdev},
    {"FILE&", file},
    {"APPR&", appr},
    {"RAPPR&", rappr},
    {"CLIENT&", client},
    {"MASPATH&", entry<plat::lb::MASPATH>},
    {"DATPATH&", datpath},
    {"DEFPATH&", entry<plat::lb::DEFPATH>},
    {"DOCPATH&", entry<plat::lb::DOCPATH>},
    {"PIMPATH&", pimpath},
    {"ADDPATH&", addpath},
    {"TEXTPATH&", entry<plat::lb::TEXTPATH>},
    {"PAKPATH&", entry<plat::lb::PAKPATH>},
    {"COMPATH&", entry<plat::lb::COMPATH>},
    {"COPYPATH&", entry<plat::lb::COPYPATH>},
    {"ARCPATH&", entry<plat::lb::ARCPATH>},
    {"ORDER&", order},
    {"TEMP&", temp},
    {"LTYPE&", ltype},
    {"INA&", ina},
    {"PRTLINE&", prtline},
    {"PIC&", text_n},
    {"APIC&", text_n},
    {"PP3&", text_false},
};

// ---- the photo pages (section H, pages 1 to 3) ---------------------------------

bool photo_filled(int n, int field) {
    const int page = page_index('H', n - 1);
    if (page < 0 || field >= page_field_count(page)) return false;
    const char* v = form_pages[page].fields[field].value;
    return v && v[0];
}

std::string photo_bg(int n) {
    if (photo_filled(n, 4)) return "100";
    if (photo_filled(n, 5)) return "101";
    return "102";
}

std::string photo_fg(int n) {
    // Field 4 decides alone. Otherwise field 5 selects the codes 101 to 103, and field 6 without
    // field 5 the codes 104 to 106; the first filled of fields 1, 2 and 3 chooses within the set.
    // Fields 6 and 2 filled give 105. An empty result makes photo() answer FALSE.
    if (photo_filled(n, 4)) return "100";
    const bool f5 = photo_filled(n, 5), f6 = photo_filled(n, 6);
    if (!f5 && !f6) return "";
    const bool second_set = !f5 && f6;
    if (photo_filled(n, 1)) return second_set ? "104" : "101";
    if (photo_filled(n, 2)) return second_set ? "105" : "102";
    if (photo_filled(n, 3)) return second_set ? "106" : "103";
    return "";
}

bool photo_has_content(int n) {
    if (photo_filled(n, 0)) return true;
    // Fields 1 to 6 do not count here: they select the codes above, so a page with nothing else
    // filled has no content.
    for (int f = 7; f <= 42; ++f)
        if (photo_filled(n, f)) return true;
    return false;
}

// The outside program that prints a photo page reads its data file.
bool photo_file_written(int n) { return write_photo_data(n) == 0; }

template <int N>
bool photo(const char*, std::string& out) {
    // The order matters because photo_file_written() writes the file: it must run only for a page
    // with content and a foreground code. A failed write gives FALSE, not a failed pass.
    const bool yes = photo_has_content(N) && !photo_fg(N).empty() && photo_file_written(N);
    out = yes ? "TRUE" : "FALSE";
    return true;
}
template <int N>
bool photo_bg_value(const char*, std::string& out) {
    out = photo_bg(N);
    return true;
}
template <int N>
bool photo_fg_value(const char*, std::string& out) {
    out = photo_fg(N);
    return true;
}

const Macro kPhoto[] = {
    {"PHOTO1&", photo<1>},           {"PHOTO2&", photo<2>},
    {"PHOTO3&", photo<3>},           {"PHOTOBG1&", photo_bg_value<1>},
    {"PHOTOBG2&", photo_bg_value<2>}, {"PHOTOBG3&", photo_bg_value<3>},
    {"PHOTOFG1&", photo_fg_value<1>}, {"PHOTOFG2&", photo_fg_value<2>},
    {"PHOTOFG3&", photo_fg_value<3>},
};

// ---- the passes -----------------------------------------------------------------

template <size_t N>
const Macro* find_macro(const Macro (&table)[N], const char* name) {
    for (const Macro& m : table)
        if (std::strncmp(name, m.name, std::strlen(m.name)) == 0) return &m;
    return nullptr;
}

// One pass over src into out. Copied text may fill out up to size - 3
// characters, a macro value up to size - 1; an expansion that would pass
// either is refused, never cut. `changed` tells whether an ampersand was met.
template <size_t N>
bool run_pass(const Macro (&table)[N], bool unknown_copied, const char* src, char* out, size_t size,
              bool& changed) {
    changed = false;
    out[0] = 0;
    // With a size of 127, copying stops at 124 characters while a value may reach 126; a size of 3
    // or less takes no copied character at all.
    const size_t copy_limit = size > 3 ? size - 3 : 0;
    size_t len = 0;
    const auto put = [&](char c) {
        if (len >= copy_limit) return false;
        out[len++] = c;
        out[len] = 0;
        return true;
    };
    for (const char* p = src; *p;) {
        if (*p != '&') {
            if (!put(*p++)) return false;
            continue;
        }
        changed = true;
        // A pair becomes one ampersand in each pass, so text going through replace() needs four to
        // keep one: A&&&&B turns into A&&B and then A&B.
        if (p[1] == '&') {
            if (!put('&')) return false;
            p += 2;
            continue;
        }
        const char* name = p + 1;
        if (const Macro* m = find_macro(table, name)) {
            const char* after = name + std::strlen(m->name);
            std::string value;
            if (!m->value(after, value)) return false;
            if (len + value.size() > size - 1) return false;
            std::memcpy(out + len, value.data(), value.size());
            len += value.size();
            out[len] = 0;
            p = after;
            continue;
        }
        // A name this pass does not know is left for the next one, up to and
        // including its closing ampersand.
        if (!unknown_copied) return false;
        const char* close = std::strchr(name, '&');
        if (!close) return false;
        for (; p <= close; ++p)
            if (!put(*p)) return false;
    }
    return true;
}

enum PassResult { pass_failed, pass_unchanged, pass_changed };

PassResult second_pass(const char* src, char* result, size_t size) {
    bool changed = false;
    if (!run_pass(kPhoto, false, src, result, size, changed)) {
        pak_warn("hard_replace() block %d, com %d <%.35s>", st.cur_block, st.cur_command, src);
        result[0] = 0;
        return pass_failed;
    }
    return changed ? pass_changed : pass_unchanged;
}

}  // namespace

char* hard_replace(const char* src, char* result, size_t size) {
    if (!result || size == 0) return nullptr;
    if (!src) {
        result[0] = 0;
        return nullptr;
    }
    return second_pass(src, result, size) == pass_changed ? result : nullptr;
}

char* replace(const char* src, char* result, size_t size) {
    // Checked before anything is written: work below has kMacroBufSize bytes, and pak_fatal() does
    // not return.
    if (size > kMacroBufSize) pak_fatal("replace() hstr[] to small");
    if (!result || size == 0) return nullptr;
    result[0] = 0;
    if (!src) return nullptr;
    bool changed = false;
    if (!run_pass(kGeneral, true, src, result, size, changed)) {
        pak_warn("replace() block %d, com %d <%.35s>", st.cur_block, st.cur_command, src);
        result[0] = 0;
        return nullptr;
    }
    // run_pass() clears its output before reading its source, so the second pass needs its source
    // in a separate buffer.
    char work[kMacroBufSize];
    std::memcpy(work, result, std::strlen(result) + 1);
    // A second pass that fails leaves nothing expanded: the command keeps
    // its own text rather than running with an empty one.
    const PassResult second = second_pass(work, result, size);
    if (second == pass_failed) return nullptr;
    return changed || second == pass_changed ? result : nullptr;
}
