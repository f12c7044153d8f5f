// The main selection menu between visits to the form.
#include "kor/menu.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "addendum/drawing.h"
#include "addendum/sections.h"
#include "form/product.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace k = plat::key;

namespace {

// Draws the whole menu and leaves the cursor in the prompt, so a caller that let another screen
// overwrite the menu needs only this one call.
void draw_menu_screen() {
    clear_screen(11);
    draw_box(5, 22, 15, 58);
    draw_box(17, 13, 20, 66);
    for (int row : {7, 9, 11, 13}) draw_divider(row, 22, 1, 36);
    struct Item {
        int row, col;
        const char* text;
        int colour;
    };
    static const Item kItems[] = {
        {0, 26, "KORVALE", 0},
        {1, 26, "Please Make a Selection < >", 5},
        {2, 27, "F3 to Exit", 1},
        {2, 40, "<ALT-H> Help", 1},
        {6, 24, "A. Subject", 1},
        {8, 24, "B. Subject Sales History", 1},
        {10, 24, "C. Site", 1},
        {12, 24, "D. Market Data Analysis", 1},
        {14, 24, "E. Certification", 1},
        {18, 15, "F. Invoice", 1},
        {18, 40, "G. Letter of Transmittal", 1},
        {19, 15, "H. Extra Photo Pages", 1},
        {19, 40, "I. Custom", 1},
        {23, 11, "<Alt> P - PRINT", 1},
        {23, 33, "<Alt> D - DRAW", 1},
        {23, 51, "<Alt> A - ADDENDUM", 1},
    };
    for (const Item& it : kItems) put_text(it.row, it.col, it.text, it.colour);
    // Set flush right in the bottom edge of the lower box: the text ends at column 65, one short
    // of the corner at 66. An 8-character version starts at column 58.
    put_text(20, 66 - int(std::strlen(prod.release_version)), prod.release_version, 3);
    // The blank between the brackets of "< >": the prompt starts at column 26 and has 24
    // characters before the "<", which puts "<" at 50 and the blank at 51.
    set_cursor(1, 51);
}

}  // namespace

void version_screen() {
    clear_screen(11);
    set_cursor(0, 0);
    char text[512];
    const long pages = sysconf(_SC_AVPHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a figure it cannot supply; the memory then shows as 0 instead of a
    // negative product.
    const long free_memory = pages > 0 && page_size > 0 ? pages * page_size : 0;
    // Segment registers do not exist here: they read as 0.
    std::snprintf(text, sizeof text,
                  "Form: %s\r\nCompile version: %s\r\nRelease version: %s\r\n\r\nHeap: "
                  "\r\n_memavl()=%u \r\nstackavail()=%u \r\nsbrk(0)=%u\r\n\r\nFree system "
                  "memory: %ld   \r\nds=%u \r\ncs=%u",
                  "KORVALE", compile_version(), prod.release_version, unsigned(buf_free()), 0u,
                  unsigned(reinterpret_cast<uintptr_t>(sbrk(0)) & 0xFFFFu), free_memory, 0u, 0u);
    plat::tty_write(text, colour_attr(11));
    // Holds the figures until a key is pressed. The screen is left cleared, so the caller has to
    // draw its own again.
    get_key();
    clear_screen(11);
}

// Loops until a key leaves the menu; the other commands run here and wait for the next key.
// Letters, F3 and F4 return with save_on_exit as it stood, so an earlier Alt-D, for example, still
// counts.
int selection_menu() {
    draw_menu_screen();
    for (;;) {
        int key = get_key();
        key = plat::ascii_upper(key);
        if (key >= 'A' && key <= 'I') return key;
        switch (key) {
        case k::F3:
        case k::F4:
            return key;
        case k::Esc:
            // A confirmed Esc comes back as F3, and only the cleared save_on_exit tells it from a
            // real F3. A declined one sets the flag again, so that staying in the menu does not
            // lose the save.
            if (exit_warning()) {
                ed.save_on_exit = false;
                return k::F3;
            }
            ed.save_on_exit = true;
            draw_menu_screen();
            break;
        case k::alt('p'):
            ed.save_on_exit = true;
            return key;
        case k::alt('r'):
            // The key goes back to the caller only after a yes. After a no, save_on_exit is
            // untouched and just the cursor returns to the prompt.
            if (review_prompt()) {
                ed.save_on_exit = true;
                return key;
            }
            set_cursor(1, 51);
            break;
        case k::alt('i'):
            if (scan_prompt()) {
                ed.save_on_exit = true;
                return key;
            }
            set_cursor(1, 51);
            break;
        case k::alt('t'):
            version_screen();
            // version_screen ends with an empty screen, so the menu is drawn in full and not just
            // the cursor set.
            draw_menu_screen();
            break;
        case k::alt('a'):
            addendum_sections_menu();
            set_cursor(1, 51);
            break;
        case k::alt('d'):
            ed.save_on_exit = true;
            draw_menu();
            set_cursor(1, 51);
            break;
        case k::alt('h'):
            view_screen_file("FORM.HLP", 6);
            set_cursor(1, 51);
            break;
        case k::F2:
            save_command();
            draw_menu_screen();
            break;
        default:
            break;
        }
    }
}
