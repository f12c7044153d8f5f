// Help files of any content, paged through with any keys: the viewer stays
// within its page buffer, never leaves a window on the stack and gives the
// screen and the cursor back as it found them.
//
// Input: byte 0 is the first page asked for (signed), byte 1 the number of
// keys (at most 32), then one byte per key (a key of the viewer's table), then
// the help file.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace {
constexpr uint16_t kKeys[] = {plat::key::Up,  plat::key::PgUp, plat::key::Down,
                              plat::key::PgDn, plat::key::Home, plat::key::End};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    plat::headless_throw_on_exhaustion(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int first_page = int(int8_t(data[0]));
    size_t nkeys = data[1] % 33;
    if (nkeys > size - 2) nkeys = size - 2;
    std::vector<plat::ScriptKey> keys;
    for (size_t i = 0; i < nkeys; ++i) {
        const uint8_t k = data[2 + i];
        // Mostly paging keys; now and then one that leaves.
        keys.push_back({k < 0xF0 ? kKeys[k % 4] : kKeys[4 + k % 2], false});
    }
    keys.push_back({plat::key::Esc, false});
    fuzz::put("FORM.HLP", data + 2 + nkeys, size - 2 - nkeys);

    plat::headless_start(keys);
    put_text(3, 5, "under the help", 2);
    set_cursor(7, 9);
    const plat::CellBuffer before = plat::video_cells();
    const plat::CursorState cursor = plat::video_cursor();
    try {
        view_screen_file("C:\\FORM.HLP", first_page);
    } catch (const plat::ScriptExhausted&) {
        // The viewer asked for more keys than the script has: it must have
        // left on Esc.
        __builtin_trap();
    }
    if (window_depth() != 0) __builtin_trap();
    if (plat::video_cells() != before) __builtin_trap();
    const plat::CursorState& after = plat::video_cursor();
    if (after.row != cursor.row || after.col != cursor.col) __builtin_trap();
    return 0;
}
