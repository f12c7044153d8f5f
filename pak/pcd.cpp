/*
 * Reads the paper file, a text of sections each closed by a * line, and fills printers with its
 * slots, record names and name lists, and st with its default settings. loadpaper() or
 * loadpaper_from() comes first; loadpt() then reads one record's commands from the same file into
 * printers.current, since the full read keeps only names and devices. config_ok() calls loadpt()
 * when a block's paper needs another slot, closing and reopening an open output around the change.
 * printer_order() lets the loaded record override the page order and can put the old one back.
 */
#include "pak/pcd.h"

#include <string>
#include <vector>

#include "pak/pak.h"
#include "platform/launch_block.h"
#include "print/output.h"
#include "print/printer_tables.h"
#include "print/state.h"
#include "screen/util.h"

namespace {

constexpr int kRecordCommands = kLastPrinterCommand - kFirstPrinterCommand + 1;

// Always returns false, so a caller can report and leave in one return. Where the caller's failure
// value is 1 or 0 instead, it follows a comma operator that drops this result.
bool fail(PakReader& r, PakError& err, int code) {
    pak_fail(r, code);
    err = r.error;
    return false;
}

// An error found after the file was read, at the line it belongs to.
bool fail_at(PakReader& r, PakError& err, int code, int line) {
    r.line_count = line;
    return fail(r, err, code);
}

bool fixed(PakError& err, const std::string& message, const std::string& file) {
    err = PakError{};
    err.code = pe_fixed;
    err.fixed = message;
    err.file = file;
    return false;
}

// The next non-comment line; false with err set on an error and at the end
// of the file, where a section would still have lines.
bool next(PakReader& r, PakError& err, PakLine& l, bool with_type = false) {
    l = read_pak_line(r, with_type);
    if (l.type == kReadFailed) return err = r.error, false;
    if (l.type == kEndOfFile) return fail(r, err, pe_premature_eof);
    return true;
}

// The * that closes a section; another line of the list's type means the
// list was too long.
bool read_end(PakReader& r, PakError& err, int list_type) {
    PakLine l;
    if (!next(r, err, l)) return false;
    if (l.type == '*') return true;
    return fail(r, err, l.type == list_type ? pe_expected_end_of_block : pe_wrong_line_type);
}

// Kept because the slots are checked only after the whole file is read, when the reader's own line
// count has moved on. Index 0 is unused, as slots count from 1.
struct SlotLines {
    int line[kPrinterSlots + 1] = {};
};

bool read_slots(PakReader& r, PakError& err, SlotLines& lines) {
    for (int k = 1; k <= kPrinterSlots; ++k) {
        PakLine l;
        if (!next(r, err, l)) return false;
        if (l.type != 'N') return fail(r, err, pe_wrong_line_type);
        if (l.count != 4) return fail(r, err, pe_number_count);
        PrinterSlot& s = printers.pconfig[size_t(k)];
        s.record = r.numbers[0];
        s.feed = r.numbers[1];
        s.paper = r.numbers[2];
        s.kind = r.numbers[3];
        lines.line[k] = r.line_count;
    }
    // Counting stops at the first slot without a record: record numbers 2, 1, 0, 3 give a count of
    // 2, and the fourth slot is neither checked nor named.
    printers.count = 0;
    while (printers.count < kPrinterSlots && printers.pconfig[size_t(printers.count + 1)].record != 0)
        ++printers.count;
    return read_end(r, err, 'N');
}

// The value of a default line: its first character, or after a word
// beginning with L (the lock) the first character of the next word.
bool setting_value(PakReader& r, PakError& err, const std::string& text, char& value, bool& locked) {
    // The text "LOCK D" gives D with locked set, and "draft" gives D without it. A lone word
    // beginning with L is an error, as no value follows it.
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
        PakLine l;
        if (!next(r, err, l)) return false;
        if (l.type != 'T') return fail(r, err, pe_wrong_line_type);
        char v = 0;
        bool locked = false;
        if (!setting_value(r, err, l.text, v, locked)) return false;
        // The lock is kept in the letter's case: a plain D is stored as D, a locked one as d, so
        // code that reads these settings must fold case before comparing.
        const auto store = [&](char value) { return locked ? char(to_lower_ascii(value)) : value; };
        switch (k) {
        case 1:
            if (v != 'D' && v != 'F') return fail(r, err, pe_syntax_bad);
            st.stage_f = store(v);
            break;
        // A digit has no case to carry the lock, so it goes into copies_f as L, or N when
        // unlocked.
        case 2:
            if (v < '1' || v > '9') return fail(r, err, pe_number_range);
            st.copies_key = v;
            st.copies_f = locked ? 'L' : 'N';
            break;
        case 3:
            if (v != 'N' && v != 'Q') return fail(r, err, pe_syntax_bad);
            // The file's letters are not the stored ones: N becomes F and Q becomes N, or f and n
            // when locked.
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
    return read_end(r, err, 'T');
}

// A printer command's modifiers, checked once the kinds and feeds are known.
struct MaskUse {
    int line;
    uint8_t kind_mask, feed_mask;
};

// A record after its name line: the device, commands 3-13, the numbers, *.
bool read_record(PakReader& r, PakError& err, PrinterRecord& rec, std::vector<MaskUse>* masks) {
    PakLine l;
    if (!next(r, err, l)) return false;
    if (l.type != 'T') return fail(r, err, pe_wrong_line_type);
    rec.device = l.text;
    if (!rec.device.empty() && rec.device.back() == ':') rec.device.pop_back();
    for (int k = 0; k < kRecordCommands; ++k) {
        if (!next(r, err, l, true)) return false;
        switch (l.type) {
        case 'B': case 'C': case 'S': case 'W': case 'Z':
            break;
        default:
            return fail(r, err, pe_wrong_line_type);
        }
        // The type character stays at the front of the text; printer_argument() in the macros and
        // printer_order() skip it to reach the argument.
        rec.commands[size_t(kFirstPrinterCommand + k)] = std::move(l.text);
        if (masks && (l.kind_mask || l.feed_mask)) masks->push_back({r.line_count, l.kind_mask, l.feed_mask});
    }
    if (!next(r, err, l)) return false;
    if (l.type != 'N') return fail(r, err, pe_wrong_line_type);
    if (l.count != 4) return fail(r, err, pe_number_count);
    rec.check_char = r.numbers[0] & 0xFF;
    rec.left_margin = r.numbers[1];
    rec.type = r.numbers[2];
    rec.fourth = r.numbers[3];
    return read_end(r, err, 'N');
}

bool read_records(PakReader& r, PakError& err, std::vector<MaskUse>& masks) {
    for (int n = 1;; ++n) {
        PakLine l;
        if (!next(r, err, l)) return false;
        // Each record's own * is consumed by read_record(), so a * where a name should stand
        // closes the section.
        if (l.type == '*') return true;
        if (n > kMaxPrinterRecords) return fail(r, err, pe_too_many_printers);
        if (l.type != 'T') return fail(r, err, pe_wrong_line_type);
        PrinterRecord rec;
        rec.name = std::move(l.text);
        // Only name and device are kept from here; the commands are dropped with rec and read
        // again by loadpt().
        if (!read_record(r, err, rec, &masks)) return false;
        printers.record_names[size_t(n)] = std::move(rec.name);
        printers.record_devices[size_t(n)] = std::move(rec.device);
        printers.record_count = n;
    }
}

bool read_list(PakReader& r, PakError& err, size_t limit, std::vector<std::string>& names) {
    for (;;) {
        PakLine l;
        if (!next(r, err, l)) return false;
        if (l.type == '*') return true;
        if (l.type != 'T') return fail(r, err, pe_wrong_line_type);
        if (names.size() == limit) return fail(r, err, pe_expected_end_of_block);
        names.push_back(std::move(l.text));
    }
}

// A number of a list: an index into it; 0 stands also for a list without
// names.
bool names_one(int number, size_t list_size) {
    // With three names the numbers 0 to 2 pass; 0 passes even with none, so code that uses the
    // index must allow for an empty list.
    return number == 0 || (number > 0 && size_t(number) < list_size);
}

// What the slots and the printer commands name must exist, or a printer
// would index past the tables when it is used.
bool check_numbers(PakReader& r, PakError& err, const SlotLines& lines, const std::vector<MaskUse>& masks) {
    for (int k = 1; k <= printers.count; ++k) {
        const PrinterSlot& s = printers.pconfig[size_t(k)];
        const bool ok = s.record >= 1 && s.record <= printers.record_count &&
                        names_one(s.feed, printers.feeds.size()) &&
                        names_one(s.paper, printers.papers.size()) &&
                        s.kind <= kMaxPrinterKind && names_one(s.kind, printers.kinds.size());
        if (!ok) return fail_at(r, err, pe_number_range, lines.line[k]);
    }
    // Bit n of a mask stands for entry n of the list: mask 4 is bit 2 and needs at least three
    // entries.
    for (const MaskUse& m : masks)
        for (int bit = 0; bit < 8; ++bit)
            if ((((m.kind_mask >> bit) & 1) && bit >= printers.kind_count) ||
                (((m.feed_mask >> bit) & 1) && bit >= printers.feed_count))
                return fail_at(r, err, pe_modifier_range, m.line);
    return true;
}

int read_paper_file(const char* path, PakError& err) {
    PakReader r;
    if (!pak_open(r, path)) {
        fixed(err, std::string("loadpaper() Paper file [") + path + "] not found", path);
        return 1;
    }
    // The kinds and feeds come after the records: their commands' masks are
    // checked at the end.
    r.kind_count = r.feed_count = 8;
    if (check_version_line(r) != 0) return err = r.error, 1;
    SlotLines lines;
    std::vector<MaskUse> masks;
    // The calls follow the order of the sections in the file, and || stops at the first failure,
    // whose err is already set.
    if (!read_slots(r, err, lines) || !read_defaults(r, err) || !read_records(r, err, masks) ||
        !read_list(r, err, kMaxKindNames, printers.kinds) ||
        !read_list(r, err, kMaxSecondNames, printers.second_names) ||
        !read_list(r, err, kMaxFeedNames, printers.feeds) ||
        !read_list(r, err, kMaxPaperNames, printers.papers))
        return 1;
    printers.kind_count = int(printers.kinds.size());
    printers.feed_count = int(printers.feeds.size());
    if (!check_numbers(r, err, lines, masks)) return 1;
    // Must come after check_numbers(), which proves that each counted slot's record is a valid
    // index.
    for (int k = 1; k <= printers.count; ++k) {
        PrinterSlot& s = printers.pconfig[size_t(k)];
        s.name = printers.record_names[size_t(s.record)];
        s.device = printers.record_devices[size_t(s.record)];
    }
    closefile(r);
    err.warning = r.warning;
    return 0;
}

std::string paper_file_path() {
    // A file already set wins, so loadpt() reads the one the tables came from; loadpaper() clears
    // it first to get the standard path.
    if (!printers.file.empty()) return printers.file;
    make_entry_path(plat::lb::PAKPATH, "tarv.pcd");
    return util.report_path;
}

int read_printer_record(const std::string& path, int record, PakError& err) {
    const std::string bad = "loadpt() Bad config table value? location=" + std::to_string(record);
    // While record_count is 0, as before a paper file is loaded, only the fixed maximum limits the
    // number.
    if (record < 1 || record > kMaxPrinterRecords ||
        (printers.record_count > 0 && record > printers.record_count))
        return fixed(err, bad, path), 0;
    PakReader r;
    if (!pak_open(r, path.c_str()))
        return fixed(err, "loadpaper() Paper file [" + path + "] not found", path), 0;
    if (check_version_line(r) != 0) return err = r.error, 0;
    // Record r begins after the (r+1)-th * of the file.
    for (int stars = 0; stars < record + 1;) {
        PakLine l;
        if (!next(r, err, l)) return 0;
        if (l.type == '*') ++stars;
    }
    PakLine l;
    if (!next(r, err, l)) return 0;
    if (l.type == '*') return fixed(err, bad, path), 0;
    if (l.type != 'T') return fail(r, err, pe_wrong_line_type), 0;
    PrinterRecord& rec = printers.current;
    rec.name = std::move(l.text);
    if (!read_record(r, err, rec, nullptr)) return 0;
    // Set last: outdev() takes a nonzero number to mean that the record is loaded.
    rec.number = record;
    closefile(r);
    err.warning = r.warning;
    return record;
}

}  // namespace

int loadpaper_from(const char* path, PakError& err) {
    err = PakError{};
    // Everything is replaced, the loaded record included, so path must not point into printers.
    printers = PrinterTables{};
    printers.file = path ? path : "";
    if (read_paper_file(printers.file.c_str(), err) == 0) return 0;
    // A file that fails leaves no printer behind.
    const std::string file = printers.file;
    printers = PrinterTables{};
    printers.file = file;
    return 1;
}

int loadpaper(PakError& err) {
    printers.file.clear();
    const std::string path = paper_file_path();
    return loadpaper_from(path.c_str(), err);
}

int loadpt(int record, PakError& err) {
    err = PakError{};
    printers.current = PrinterRecord{};
    const int n = read_printer_record(paper_file_path(), record, err);
    if (n == 0) printers.current = PrinterRecord{};
    return n;
}

int config_ok(int block, PakError& err) {
    err = PakError{};
    if (!st.config_check) return 0;
    if (block < 0 || block >= pak.count) return fixed(err, "config_ok()", printers.file), 1;
    const PakBlock& b = pak.blocks[size_t(block)];
    int paper;
    switch (to_upper_ascii(uint8_t(st.stage_f))) {
    case 'D': paper = b.draft_ptype; break;
    case 'F': paper = b.final_ptype; break;
    default: return fixed(err, "config_ok()", printers.file), 1;
    }
    const int cur = st.current_printer;
    if (cur >= 1 && cur <= kPrinterSlots && printers.pconfig[size_t(cur)].paper == paper) return 0;
    const int k = printer_for_paper(paper);
    // With no matching slot the current printer stays and the result is still 0.
    if (k != kNoPrinterMatch) {
        const bool was_open = prt.open;
        const auto output_failed = [&] { return fixed(err, prt.error, printers.file), 1; };
        // The end command and the closing come before loadpt(), which overwrites the record they
        // belong to; the start command after reopening is the new printer's.
        if (was_open) {
            run_printer_command(pc_end);
            if (prtclose() != 0) return output_failed();
        }
        st.current_printer = k;
        if (loadpt(printers.pconfig[size_t(k)].record, err) == 0) return 1;
        if (was_open) {
            if (prtopen() != 0) return output_failed();
            run_printer_command(pc_start);
        }
    }
    if (prt_hooks.redraw_status) prt_hooks.redraw_status();
    return 0;
}

// Mode 0 applies the record's order, saving the old one first; mode 1 restores the saved one and
// mode 2 saves without changing. Mode 1 needs an earlier save, and a mode 0 that returns early
// makes none.
void printer_order(int mode) {
    switch (mode) {
    case 2:
        st.saved_order = st.order_f;
        return;
    case 1:
        st.order_f = st.saved_order;
        return;
    case 0: {
        // The record's order applies only to a page printer, and a resumed run keeps the order it
        // has.
        if (st.resuming || printers.current.type != kPagePrinter) return;
        const std::string& c = printers.current.commands[pc_pattern_line];
        if (c.size() < 2) return;
        const char order = char(to_upper_ascii(uint8_t(c[1])));
        if (order != 'A' && order != 'I' && order != 'N') return;
        st.saved_order = st.order_f;
        // A locked order stays locked.
        const bool locked = st.order_f >= 'a' && st.order_f <= 'z';
        st.order_f = locked ? char(to_lower_ascii(order)) : order;
        if (prt_hooks.redraw_info_line) prt_hooks.redraw_info_line();
        return;
    }
    default:
        return;
    }
}
