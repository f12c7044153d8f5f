/*
 * Switches debug mode and carries out its keys. debug_key is the way in for the menus: it first
 * asks whether the settings allow debugging, then looks for the switch sequence, and only in debug
 * mode searches kFunctions for the key. The functions found there print to the console, flip flags
 * in st or write colours to the launch block. Debug mode can also be set at the start of the menus
 * or after a stateline has been read, under the same permission.
 */
#include "pkor/debug.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pak/pak.h"
#include "pkor/menus.h"
#include "pkor/messages.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "print/state.h"
#include "screen/screen.h"

namespace k = plat::key;

// set_colours copies a row whole, so each must keep its 16 bytes.
const uint8_t kDebugColours[3][16] = {
    {0x0C, 0x0E, 0x60, 0x0C, 0x0B, 0x30, 0x02, 0x0A, 0x70, 0x4E, 0xCE, 0x07, 0x5A, 0x5A, 0x00, 0x5A},
    {0x0F, 0x1C, 0x70, 0x07, 0x03, 0x50, 0x0E, 0x07, 0x1E, 0x1F, 0x9F, 0x07, 0x5A, 0x5A, 0x00, 0x5A},
    {0x1E, 0x17, 0x30, 0x1F, 0x13, 0x3F, 0x1B, 0x1F, 0x0F, 0x71, 0xCF, 0x1F, 0x5A, 0x5A, 0x00, 0x5A},
};

namespace {

void say(const std::string& text) { console_print(text); }

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    // Longer results are cut to 511 characters, which also limits one command line of the PAK
    // dump.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// Shows one part of the dump on a clear screen; false when Esc ends it.
bool dump_part(const std::string& text) {
    clear_screen(0);
    say(text);
    say("\n\nHit a key (ESC ends the dump).");
    return get_key() != k::Esc;
}

// The settings are unlocked when debug mode goes off as well as when it goes on; nothing here
// locks them again.
void switch_debug(bool on) {
    st.debug_mode = on;
    unlock_settings();
}

void toggle_trace() { st.pak_trace = !st.pak_trace; }

std::string printers_text() {
    std::string t = fmt("\n# of printers = %d   current = %d\n", printers.count, st.current_printer);
    // Slots count from 1, and all five are listed whatever printers.count says, so unused ones can
    // be looked at too.
    for (int i = 1; i <= 5; ++i) {
        const PrinterSlot& s = printers.pconfig[size_t(i)];
        t += fmt("\npconfig[%d] = %2d  %2d  %2d  %2d  <%-25.25s> >%s", i, s.record, s.feed, s.paper,
                 s.kind, s.name.c_str(), s.device.c_str());
    }
    return t;
}

std::string state_text() {
    std::string t;
    const struct {
        const char* name;
        char value;
    } members[] = {{"st.stage_f ", st.stage_f},
                   {"st.copies_f", st.copies_f},
                   {"st.queue_f ", st.queue_f},
                   {"st.order_f ", st.order_f},
                   {"st.spawn_f ", st.spawn_f}};
    // The number beside the character tells apart values that look alike or do not print: 'F' is
    // 70, a locked 'f' is 102.
    for (const auto& m : members) t += fmt("\n%s = '%c' %d.", m.name, m.value, m.value);
    return t;
}

std::string items_text() {
    std::string t = "\n";
    for (int i = 0; i < 9; ++i) {
        const MenuItem& m = menus.items[size_t(i)];
        // The letter comes from the index, so skipping an item does not rename those after it:
        // items[2] is C even when B is missing.
        if (!m.available) continue;
        t += fmt("%c = <%-20.20s> <%-20.20s> printer %d\n", 'A' + i, m.title.c_str(),
                 m.pak_path.c_str(), m.printer);
    }
    return t;
}

void dump_pak() {
    // Each block gets a screen of its own, and Esc on one of them drops the rest.
    for (int b = 0; b < pak.count; ++b) {
        const PakBlock& blk = pak.blocks[size_t(b)];
        std::string t = fmt("Block %d %c <%s>  N %d %d %d %d %d\n", b, blk.hidden ? 'H' : 'T',
                            blk.title.c_str(), blk.ord, blk.rep, blk.pagetype, blk.draft_ptype,
                            blk.final_ptype);
        // Bytes outside 32 to 126 are written in hex, so an escape byte appears as <1B> instead of
        // acting on the console. The loop takes them as unsigned, which keeps bytes from 128 up
        // positive for the test and the hex form.
        for (size_t c = 0; c < blk.commands.size(); ++c) {
            std::string shown;
            for (unsigned char ch : blk.commands[c].text)
                shown += ch >= 32 && ch < 127 ? std::string(1, char(ch)) : fmt("<%02X>", ch);
            t += fmt("  %2zu %02X %02X %s\n", c, blk.commands[c].kind_mask, blk.commands[c].feed_mask,
                     shown.c_str());
        }
        if (!dump_part(t)) return;
    }
}

void dump_data() {
    // Esc at one part ends the whole dump, including the question about the PAK blocks.
    if (!dump_part(printers_text())) return;
    if (!dump_part(state_text())) return;
    if (!dump_part(items_text())) return;
    clear_screen(0);
    say(fmt("The loaded PAK has %d blocks. Show them? Y/N <N> ", pak.count));
    const uint16_t key = get_key();
    // Any key but Y counts as no.
    if (key == 'Y' || key == 'y') dump_pak();
}

void heap_walk() {
    clear_screen(0);
    say("heapdump() Hit a key to start.\n\n");
    get_key();
    // The C library keeps its own books: its totals stand for the walk.
    const struct mallinfo2 mi = mallinfo2();
    say("OK - end of heap");
    say(fmt("\n%ld total heap size takeup.  %d used.  %d freed.", long(mi.arena), int(mi.uordblks),
            int(mi.fordblks)));
    struct rlimit rl{};
    getrlimit(RLIMIT_STACK, &rl);
    // An unlimited stack is printed as 4294967295.
    say(fmt("\nmemavl %u,  stackavail %u", unsigned(mi.fordblks),
            unsigned(rl.rlim_cur == RLIM_INFINITY ? 0xFFFFFFFFu : rl.rlim_cur)));
    // Waits so that the figures can be read before the caller redraws its menu.
    get_key();
}

void dos_shell() {
    clear_screen(0);
    say("DOS SHELL. Use EXIT to get back to print.\n");
    const plat::RunResult r = plat::run_command_line(plat::comspec());
    // Only a shell that could not be started is reported; the result of one that ran is not looked
    // at.
    if (!r.started) warning("DOS shell: %s", r.error.c_str());
}

void set_colours(int table) {
    uint8_t* d = launch_data();
    // Without a launch block there is no table to write to, and the key does nothing.
    if (d) std::memcpy(d + plat::lb::kColourTable, kDebugColours[table], 16);
}
void colour1() { set_colours(0); }
void colour_mono() { set_colours(1); }
void colour2() { set_colours(2); }
void test_mark5() { st.test_mark5 = !st.test_mark5; }
void test_mark6() { st.test_mark6 = !st.test_mark6; }

struct DebugFunction {
    uint16_t key;
    void (*run)();
};
// A new debug key needs just a row here, with a function that takes and returns nothing.
const DebugFunction kFunctions[] = {
    {k::alt_digit(7), toggle_trace}, {k::ctrl('d'), dump_data},      {k::alt('u'), heap_walk},
    {k::alt('s'), dos_shell},        {k::alt_digit(1), colour1},     {k::alt_digit(2), colour_mono},
    {k::alt_digit(3), colour2},      {k::alt_digit(5), test_mark5}, {k::alt_digit(6), test_mark6},
};

bool env_set(const std::string& name) {
    // A variable that exists with an empty value counts as set, since only its presence is tested.
    // An empty name counts as not set.
    const char* v = name.empty() ? nullptr : std::getenv(name.c_str());
    return v != nullptr;
}

}  // namespace

bool debug_allowed() { return plat::platform_config().debug_mode; }

bool debug_key(uint16_t key) {
    if (!debug_allowed()) return false;
    // This comes before the test of debug_mode, because the sequence must also work while the mode
    // is off.
    if (key == 0xFE || key == 0xFF) {
        const std::string& letters = plat::platform_config().debug_letters;
        for (char want : letters) {
            const uint16_t got = get_key();
            // Upper and lower case are equal, and codes above 0xFF never match. The first wrong
            // key ends the sequence with a beep; it still returns true, as the keys have been used
            // up and the caller should redraw.
            if (got > 0xFF || to_upper_ascii(int(got)) != to_upper_ascii(uint8_t(want))) {
                beep();
                return true;
            }
        }
        switch_debug(!st.debug_mode);
        return true;
    }
    // False hands the key back to the caller, to be treated as an ordinary menu key.
    if (!st.debug_mode) return false;
    for (const DebugFunction& f : kFunctions)
        if (f.key == key) {
            f.run();
            return true;
        }
    return false;
}

void debug_at_menu_start() {
    // The variable can only switch the mode on here; its absence leaves the mode as it was.
    if (debug_allowed() && env_set(plat::platform_config().debug_variable)) switch_debug(true);
}

void debug_from_stateline(bool debug, bool trace) {
    if (!debug_allowed()) return;
    // Both flags replace the present state, so a stateline can also switch debugging off. The
    // variable is looked at afterwards and therefore wins over the stateline.
    st.debug_mode = debug;
    st.pak_trace = trace;
    if (env_set(plat::platform_config().debug_stateline_variable)) {
        st.debug_mode = st.pak_trace = true;
        unlock_settings();
    }
}
