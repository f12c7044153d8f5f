// Statelines of any content, as they arrive on the command line or in a
// report's header: the checks and the reader must stay within every buffer,
// refuse every field out of its range, and whatever they accept must build
// again into a stateline they accept. The same text goes through macro
// substitution, which must keep to its 127-byte result.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "pak/macros.h"
#include "pak/notices.h"
#include "pak/pak.h"
#include "pak/stateline.h"
#include "platform/ascii.h"
#include "print/state.h"
#include "screen/keyboard.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    return 0;
}

namespace {

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

void check_state() {
    if (!in(st.carried, 0, 255) || !in(st.prtline, 0, 255)) __builtin_trap();
    if (!std::strchr("NIAnia", st.order_f) || !std::strchr("FDfd", st.stage_f)) __builtin_trap();
    if (!in(st.copies_key, '1', '9')) __builtin_trap();
    if (!in(st.current_printer, 1, printers.count > 1 ? printers.count : 1)) __builtin_trap();
    if (!in(st.cur_block, 0, kPakMaxBlocks - 1) || !in(st.cur_command, 0, kPakMaxCommands - 1))
        __builtin_trap();
    const bool no_d = st.d_block == 0xFF && st.d_command == 0xFF;
    if (!no_d && (!in(st.d_block, 0, kPakMaxBlocks - 1) || !in(st.d_command, 0, kPakMaxCommands - 1)))
        __builtin_trap();
    if (!in(st.main_copy, '0', '9') || !in(st.spage_copy, '0', '9')) __builtin_trap();
    if (!in(st.spage_block, 0, kPakMaxBlocks - 1) || !in(st.run_block, 0, kPakMaxBlocks - 1))
        __builtin_trap();
    if (!in(st.loop_count, 0, 9) || !in(st.reps_left, 0, 255)) __builtin_trap();
    if (!in(st.spage_index, 0, 1) || !in(spage[size_t(st.spage_index)].page, 1, 9)) __builtin_trap();
    if (st.spage_selection.size() != 26) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 400) return 0;
    // The first byte sets the printers and the printer file's locks.
    const uint8_t setup = size ? data[0] : 0;
    const std::string text(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    const char* sl = text.c_str();  // stops at an embedded NUL, as a C string does

    st = PrintState{};
    printers = PrinterTables{};
    spage = {};
    kbd = {};
    pak_notices = PakNotices{};
    printers.count = setup % 6;
    if (setup & 0x08) st.stage_f = 'd';
    if (setup & 0x10) st.order_f = 'a';
    if (setup & 0x20) st.copies_f = 'L', st.copies_key = '7';
    st.pak_trace = setup & 0x40;
    const char stage = st.stage_f, order = st.order_f;

    PakError err;
    if ((ck_stateline(sl, err) != 0) != err.failed()) __builtin_trap();
    if (err.failed() && err.text().empty()) __builtin_trap();

    StatelineFlags flags;
    const PrintState before = st;
    const int rc = get_stateline_data(sl, flags, err);
    if ((rc != 0) != err.failed()) __builtin_trap();
    if (rc != 0) {
        // A refused stateline changes nothing.
        if (st.stateline != before.stateline || st.current_printer != before.current_printer) __builtin_trap();
    } else {
        check_state();
        if (std::strlen(sl) > kStatelineMax) __builtin_trap();
        // The locks hold.
        if ((setup & 0x08) && st.stage_f != stage) __builtin_trap();
        if ((setup & 0x10) && st.order_f != order) __builtin_trap();
        if ((setup & 0x20) && st.copies_key != '7') __builtin_trap();
        // What was read builds again, and reads back.
        const char* second = std::strchr(sl + 2, '~');
        const std::string keys(sl + 2, size_t(second - sl - 2));
        st.selected_item = plat::ascii_upper(keys[0]);
        st.menu = keys.size() == 3 ? 2 : 1;
        st.job_key = keys.back();
        if (build_stateline(sl[0], err) != 0) __builtin_trap();
        const std::string built = st.stateline;
        if (get_stateline_data(built.c_str(), flags, err) != 0) __builtin_trap();
    }

    if ((replay_menu_keys(sl, err) != 0) != err.failed()) __builtin_trap();
    kbd = {};

    pak_notices.kept.clear();
    char out[kMacroBufSize];
    const char* r = replace(sl, out, sizeof out);
    if (r && r != out) __builtin_trap();
    if (strnlen(out, sizeof out) >= sizeof out) __builtin_trap();
    if (!r && !pak_notices.kept.empty() && out[0]) __builtin_trap();
    return 0;
}
