/*
 * Fills the screen with the program's versions, memory and disk figures, report sizes and special
 * keys, then waits for Enter. print_info gathers the figures as it prints, writing through say;
 * the free disk space comes from program_drive_free, which finds its drive in the launch block.
 */
#include "pkor/info.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "pak/reader.h"
#include "pkor/messages.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "print/state.h"
#include "screen/screen.h"

namespace {

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
    // One call prints at most 511 characters; the rest is cut.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    console_print(buf);
}

// For example 70000 becomes 65535, and so does an unlimited stack size.
unsigned clamp_u16(unsigned long long v) { return v > 0xFFFFu ? 0xFFFFu : unsigned(v); }

// The drive of the launch block's first program record.
long program_drive_free() {
    const uint8_t* d = launch_data();
    // The -1 is printed as the free disk space when there is no launch block.
    if (!d) return -1;
    // A letter in the drive field is used directly. Otherwise a directory beginning with "E:"
    // gives E, and one without a drive gives C.
    int letter = d[plat::lb::prog_drive(0)];
    if (!is_letter(letter)) {
        // No drive letter there: the directory may carry one.
        letter = d[plat::lb::prog_dir(0)];
        if (!is_letter(letter) || d[plat::lb::prog_dir(0) + 1] != ':') letter = 'C';
    }
    return disk_free(letter);
}

}  // namespace

void print_info() {
    clear_screen(0);
    say("Release version: %s\n", kReleaseVersion);
    say("Code version: %s  Pageing: %s  Expando: %s  Hard_replace: %s\n", "1.6U", "NOT ACTIVE",
        "NOT ACTIVE", "ACTIVE");
    say("Compile version: %s\n", "021992");
    say("Print version: %s\nPAK/PCD files. Version numbers that will work:\n", kPrintVersion);
    for (const char* v : kPakVersions) say("\t%s", v);
    // The figures of a 16-bit heap do not exist here: the nearest ones,
    // capped at what the fields held.
    const struct mallinfo2 mi = mallinfo2();
    struct rlimit rl{};
    getrlimit(RLIMIT_STACK, &rl);
    // _memavl and _memmax both show the allocator's free bytes.
    say("\nHeap: _memavl()=%u stackavail()=%u _memmax()=%u", clamp_u16(mi.fordblks),
        clamp_u16(rl.rlim_cur), clamp_u16(mi.fordblks));
    struct sysinfo si{};
    // freeram is counted in units of mem_unit, so the product is bytes; -1 stands for a failed
    // call.
    const long free_mem = sysinfo(&si) == 0 ? long(si.freeram * si.mem_unit) : -1;
    say("\nFree system memory: %ld    Free disk space: %ld", free_mem, program_drive_free());
    say("\nreport_filesize: %ld        reportaw_filesize: %ld", st.report_filesize,
        st.reportaw_filesize);
    // These keys are listed only in debug mode because debug_key ignores them otherwise.
    if (st.debug_mode) {
        say("\n\nSPECIAL KEYS:");
        say("\n   ALT-7  PAK trace toggle, spawn, args, stateline.  ALT-1 color 1.");
        say("\n   CTRL-D Dump data.                                 ALT-2 mono.");
        say("\n   ALT-U  Heap Walk.                                 ALT-3 color 2.");
        say("\n   ALT-S  DOS shell.      ALT-5 random ex test.      ALT-6 expando test.");
    }
    say("\nMISC KEYS:");
    say("\n   P     Stop printing.          F3    Exit print.");
    say("\n   ALT-T Tell print info.");
    say("\n   ALT-0 Infinite copies.");
    say("\n   ALT-A Will advance printer selected.");
    say("\n   ALT-C Configuration checking toggle (on/off).");
    while (plat::kbd_available()) plat::kbd_read();
    // Waiting keys have just been thrown away, so an Enter typed ahead cannot close the screen
    // unread. From here on, other keys only beep.
    put_text(24, 65, "* Hit RETURN *", 10);
    while (get_key() != plat::key::Enter) beep();
    clear_screen(0);
}
