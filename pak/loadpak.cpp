/*
 * Reads a PAK file into the global table pak and puts its blocks into the order st.order_f asks
 * for. loadpak() clears the table and calls read_pak(), which checks the version line, takes the
 * title, reads block after block through read_block() and ends with set_pakorder(). Errors come
 * back in the caller's PakError. read_pak_title() reads just the opening lines and leaves the
 * table alone.
 */
#include "pak/pak.h"

#include <utility>

#include "print/state.h"
#include "screen/util.h"

PakTable pak;

namespace {

// The result is false in each case, so bool callers return it directly, while int callers use the
// comma operator to return their own code.
bool fail(PakReader& r, PakError& err, int code) {
    pak_fail(r, code);
    err = r.error;
    return false;
}

// The next non-comment line; false with err set on an error.
bool next_line(PakReader& r, PakError& err, PakLine& l, bool with_type) {
    l = read_pak_line(r, with_type);
    // End of file counts as success here; callers must test for kEndOfFile themselves.
    if (l.type != kReadFailed) return true;
    err = r.error;
    return false;
}

// A new command type needs an entry here and one in the interpreter's kControls: without the first
// the load fails, without the second the run does.
bool is_stored_command(int type) {
    switch (type) {
    case ':': case 'A': case 'B': case 'C': case 'D': case 'E': case 'G': case 'I': case 'J':
    case 'K': case 'L': case 'O': case 'P': case 'S': case 'W': case 'X': case 'Z': case '{':
        return true;
    default:
        return false;
    }
}

bool read_block(PakReader& r, PakError& err, PakBlock& b) {
    PakLine l;
    if (!next_line(r, err, l, false)) return false;
    if (l.type == kEndOfFile) return fail(r, err, pe_premature_eof);
    if (l.type != 'N') return fail(r, err, pe_wrong_line_type);
    if (l.count != 5) return fail(r, err, pe_number_count);
    b.ord = r.numbers[0];
    b.rep = r.numbers[1];
    b.pagetype = r.numbers[2];
    b.draft_ptype = r.numbers[3];
    b.final_ptype = r.numbers[4];
    // run_blocks() makes at least one pass over a block, so a count of zero could not be honoured.
    if (b.rep <= 0) return fail(r, err, pe_copies_range);
    // 34 commands and the closing * at most: the 36th line fails whatever it is.
    for (int lines = 1;; ++lines) {
        if (!next_line(r, err, l, true)) return false;
        if (l.type == kEndOfFile) return fail(r, err, pe_premature_eof);
        if (lines > kPakMaxCommands + 1) return fail(r, err, pe_too_many_commands);
        if (l.type == '*') return true;
        if (!is_stored_command(l.type)) return fail(r, err, pe_wrong_line_type);
        if (l.type == 'A' && l.text.size() < 1 + 7) return fail(r, err, pe_type_a_args);
        b.commands.push_back({std::move(l.text), l.kind_mask, l.feed_mask});
    }
}

int read_pak(const char* path, PakError& err) {
    err = PakError{};
    PakReader r;
    if (!pak_open(r, path)) {
        err.code = pe_fixed;
        err.fixed = std::string("loadpak() PAK file [") + (path ? path : "") + "] not found";
        err.file = path ? path : "";
        return 1;
    }
    if (check_version_line(r) != 0) {
        err = r.error;
        return 1;
    }
    PakLine l;
    if (!next_line(r, err, l, false)) return 1;
    if (l.type == kEndOfFile) return fail(r, err, pe_premature_eof), 1;
    if (l.type != 'T') return fail(r, err, pe_wrong_line_type), 1;
    for (int index = 0;; ++index) {
        if (!next_line(r, err, l, false)) return 1;
        // Only between blocks is the end of the file its normal end. It is tested before the
        // limit, so a file with exactly kPakMaxBlocks blocks loads.
        if (l.type == kEndOfFile) break;
        if (index == kPakMaxBlocks) return fail(r, err, pe_too_many_blocks), 1;
        if (l.type != 'T' && l.type != 'H') return fail(r, err, pe_wrong_line_type), 1;
        PakBlock& b = pak.blocks[size_t(index)];
        b.title = std::move(l.text);
        b.hidden = l.type == 'H';
        if (!read_block(r, err, b)) return 1;
        pak.count = index + 1;
    }
    closefile(r);
    err.warning = r.warning;
    return set_pakorder(err);
}

}  // namespace

// The previous PAK is gone as soon as a load begins, so pointers into its blocks must not be kept
// across this call.
int loadpak(const char* path, PakError& err) {
    pak = PakTable{};
    // A file that fails leaves no part of itself behind.
    if (read_pak(path, err) == 0) return 0;
    pak = PakTable{};
    return 1;
}

int set_pakorder(PakError& err) {
    const int n = pak.count;
    auto& b = pak.blocks;
    switch (to_upper_ascii(uint8_t(st.order_f))) {
    case 'N':
        return 0;
    case 'I':
        for (int lo = 0, hi = n - 1; lo < hi; ++lo, --hi) std::swap(b[size_t(lo)], b[size_t(hi)]);
        return 0;
    case 'A': {
        // Selects block by block: orders 2, 0, 1 become 1, 0, 2 and then 1, 2, 0. The pass below
        // drops the 0 and leaves a count of 2.
        for (int i = 0; i + 1 < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (b[size_t(j)].ord == i + 1) {
                    std::swap(b[size_t(i)], b[size_t(j)]);
                    break;
                }
        // Blocks outside the ALT order are dropped; the rest close up, so a
        // gap in the numbering loses no page behind it.
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            if (b[size_t(i)].ord == 0) continue;
            // The test avoids moving a block onto itself, which could lose its contents.
            if (kept != i) b[size_t(kept)] = std::move(b[size_t(i)]);
            ++kept;
        }
        // The run ends at an empty title, not at pak.count, so the slots behind the kept blocks
        // must be cleared or dropped blocks could still run.
        for (int i = kept; i < n; ++i) b[size_t(i)] = PakBlock{};
        pak.count = kept;
        return 0;
    }
    default:
        err.code = pe_fixed;
        err.fixed = "set_pakorder()";
        return 1;
    }
}

// A file that cannot be opened gives title_missing with err empty, so callers can tell it from a
// bad file. After title_failed the title may already be filled, since it is stored at the first
// step.
int read_pak_title(const char* path, std::string& title, int& printer, PakError& err) {
    err = PakError{};
    title.clear();
    printer = kNoPrinterMatch;
    PakReader r;
    if (!pak_open(r, path)) return title_missing;
    if (check_version_line(r) != 0) {
        err = r.error;
        return title_failed;
    }
    PakLine l;
    const int want[] = {'T', 0, 'N'};  // 0: a block header, T or H
    for (int step = 0; step < 3; ++step) {
        if (!next_line(r, err, l, false)) return title_failed;
        if (l.type == kEndOfFile) return fail(r, err, pe_premature_eof), title_failed;
        const bool ok = want[step] ? l.type == want[step] : (l.type == 'T' || l.type == 'H');
        if (!ok) return fail(r, err, pe_wrong_line_type), title_failed;
        if (step == 0) title = l.text;
    }
    // The numbers are those of the first block's N line; index 4 is the one read_block() keeps as
    // final_ptype.
    printer = printer_for_paper(r.numbers[4]);
    closefile(r);
    err.warning = r.warning;
    return title_found;
}
