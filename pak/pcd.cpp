#include "pak/pcd.h"

#include <string>

#include "platform/launch_block.h"
#include "print/state.h"
#include "screen/util.h"

namespace {

bool fail(PakReader& r, PakError& err, int code) {
    pak_fail(r, code);
    err = r.error;
    return false;
}

bool read_slots(PakReader& r, PakError& err) {
    for (int k = 1; k <= 5; ++k) {
        const PakLine l = read_pak_line(r, false);
        if (l.type == kReadFailed) return err = r.error, false;
        if (l.type == kEndOfFile) return fail(r, err, pe_premature_eof);
        if (l.type != 'N') return fail(r, err, pe_wrong_line_type);
        if (l.count != 4) return fail(r, err, pe_number_count);
        PrinterSlot& s = printers.pconfig[size_t(k)];
        s.record = r.numbers[0];
        s.feed = r.numbers[1];
        s.paper = r.numbers[2];
        s.kind = r.numbers[3];
    }
    printers.count = 0;
    while (printers.count < 5 && printers.pconfig[size_t(printers.count + 1)].record != 0)
        ++printers.count;
    return true;
}

// The value of a default line: its first character, or after a word
// beginning with L (the lock) the first character of the next word.
bool setting_value(PakReader& r, PakError& err, const std::string& text, char& value, bool& locked) {
    locked = false;
    const char* p = skip_blanks(text.c_str());
    if (!*p) return fail(r, err, pe_syntax_bad);
    if (to_upper_ascii(uint8_t(*p)) == 'L') {
        locked = true;
        while (*p && *p != ' ') ++p;
        p = skip_blanks(p);
        if (!*p) return fail(r, err, pe_premature_eol);
    }
    value = char(to_upper_ascii(uint8_t(*p)));
    return true;
}

bool read_defaults(PakReader& r, PakError& err) {
    for (int k = 1; k <= 5; ++k) {
        const PakLine l = read_pak_line(r, false);
        if (l.type == kReadFailed) return err = r.error, false;
        if (l.type == kEndOfFile) return fail(r, err, pe_premature_eof);
        if (l.type != 'T') return fail(r, err, pe_wrong_line_type);
        char v = 0;
        bool locked = false;
        if (!setting_value(r, err, l.text, v, locked)) return false;
        const auto store = [&](char value) { return locked ? char(to_lower_ascii(value)) : value; };
        switch (k) {
        case 1:
            if (v != 'D' && v != 'F') return fail(r, err, pe_syntax_bad);
            st.stage_f = store(v);
            break;
        case 2:
            if (v < '1' || v > '9') return fail(r, err, pe_number_range);
            st.copies_key = v;
            st.copies_f = locked ? 'L' : 'N';
            break;
        case 3:
            if (v != 'N' && v != 'Q') return fail(r, err, pe_syntax_bad);
            st.queue_f = store(v == 'N' ? 'F' : 'N');
            break;
        case 4:
            if (v != 'A' && v != 'I' && v != 'N') return fail(r, err, pe_syntax_bad);
            st.order_f = store(v);
            break;
        case 5:
            if (v != 'N' && v != 'S') return fail(r, err, pe_syntax_bad);
            st.spawn_f = store(v == 'N' ? 'F' : 'N');
            break;
        }
    }
    return true;
}

// The * that closes a section.
bool read_end(PakReader& r, PakError& err, int list_type) {
    const PakLine l = read_pak_line(r, false);
    if (l.type == kReadFailed) return err = r.error, false;
    if (l.type == kEndOfFile) return fail(r, err, pe_premature_eof);
    if (l.type == '*') return true;
    return fail(r, err, l.type == list_type ? pe_expected_end_of_block : pe_wrong_line_type);
}

}  // namespace

int loadpaper_from(const char* path, PakError& err) {
    err = PakError{};
    PakReader r;
    if (!pak_open(r, path)) {
        err.code = pe_fixed;
        err.fixed = std::string("loadpaper() Paper file [") + path + "] not found";
        err.file = path;
        return 1;
    }
    if (check_version_line(r) != 0) return err = r.error, 1;
    if (!read_slots(r, err) || !read_end(r, err, 'N')) return 1;
    if (!read_defaults(r, err) || !read_end(r, err, 'T')) return 1;
    closefile(r);
    err.warning = r.warning;
    return 0;
}

int loadpaper(PakError& err) {
    make_entry_path(plat::lb::PAKPATH, "tarv.pcd");
    const std::string path = util.report_path;
    return loadpaper_from(path.c_str(), err);
}
