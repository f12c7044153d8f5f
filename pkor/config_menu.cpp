/*
 * Runs the menu that changes the current printer and the print settings kept in st. The loop in
 * config_menu draws the screen, takes a key, offers it to debug_key and then passes it to the
 * handlers listed in kConfigKeys. A result of kMenuStay leads to a fresh drawing, which also wipes
 * a question asked in between; another result ends the loop. Locks are held in the settings
 * themselves.
 */
#include "pkor/config_menu.h"

#include <iterator>

#include "pkor/debug.h"
#include "pkor/menus.h"
#include "pkor/messages.h"
#include "pkor/print_job.h"
#include "pkor/print_menu.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "form/report.h"
#include "print/state.h"
#include "screen/screen.h"

namespace {

namespace k = plat::key;

// The copies lock is a capital 'L' in copies_f, which locked() would not recognise, so it needs a
// test of its own.
bool copies_locked() { return st.copies_f == 'L'; }
// Lower case is a setting the printer file locked.
bool locked(char setting) { return setting >= 'a' && setting <= 'z'; }

void draw_config() {
    clear_screen(0);
    draw_box(0, 0, 23, 79);
    put_centered(0, ("*** CONFIGURATION PRINT-MENU [" + report_ext() + " Form] ***").c_str(), 0);
    printer_list(3, 3);
    miscinfo(10);
    status_line();
    put_text(11, 3, "MODIFY CONFIGUATION MENU:", 4);
    int row = 13;
    // Rows are counted as lines are written, so a locked setting leaves no gap. With nothing
    // locked the lines fill rows 13 to 18 and the prompt is on row 20; with all four locked it
    // moves up to row 16.
    const auto line = [&](const char* text) { put_text(row++, 3, text, 1); };
    line("ESC.......Exit this menu.");
    line("P.........Change current selected printer.");
    if (!copies_locked()) line("C.........Change default copies number.");
    if (!locked(st.stage_f)) line("S.........Toggle print stage final/draft.");
    if (!locked(st.queue_f)) line("Q.........Toggle print queuing on/off.");
    if (!locked(st.order_f)) line("O.........Switch PAK page order (NORM, INV, ALT).");
    ++row;
    put_text(row, 3, "_ Your choice?", 6);
    set_cursor(row, 3);
}

// A question of its own in place of the choices: a digit 1 ... `top`, or
// Esc (0). Other keys beep and ask again.
int ask_digit(const char* title, const char* question, int top) {
    plat::video_scroll(11, 1, 22, 78, 0, colour_attr(0));
    put_text(11, 3, title, 4);
    put_text(13, 3, question, 1);
    for (;;) {
        set_cursor(13, 3);
        const uint16_t key = get_key();
        if (key == k::Esc) return 0;
        // With `top` 3 the keys '1' to '3' give 1 to 3. `top` must not pass 9, since only one
        // character is read.
        if (key >= '1' && key < '1' + top) return key - '0';
        beep();
    }
}

int cfg_esc(uint16_t) { return kMenuEsc; }

int cfg_printer(uint16_t) {
    const int slot = ask_digit("CHANGE CURRENT PRINTER SELECTED", "_ Enter number of printer to select.",
                               printers.count);
    if (slot == 0) return kMenuStay;
    st.current_printer = slot;
    job_load_printer();
    st.config_check = false;
    return kMenuStay;
}

int cfg_copies(uint16_t) {
    if (copies_locked()) {
        beep();
        return kMenuStay;
    }
    const int n = ask_digit("CHANGE COPIES NUMBER", "_ Enter new copies number 1 to 9", 9);
    // The number is kept as a character, '1' to '9'; after Esc the old one stays.
    if (n != 0) st.copies_key = char('0' + n);
    return kMenuStay;
}

// Switches an unlocked setting to the value after the one it has.
int cycle(char& setting, const char* values) {
    // The lock is tested here too, because the key still reaches its handler when draw_config has
    // left out its line.
    if (locked(setting)) {
        beep();
        return kMenuStay;
    }
    for (const char* p = values; *p; ++p)
        if (*p == setting) {
            // With "NIA" the order goes N, I, A and back to N. A value not in the list ends the
            // loop and becomes the first one.
            setting = p[1] ? p[1] : values[0];
            return kMenuStay;
        }
    setting = values[0];
    return kMenuStay;
}
int cfg_stage(uint16_t) { return cycle(st.stage_f, "FD"); }
int cfg_queue(uint16_t) { return cycle(st.queue_f, "FN"); }
int cfg_order(uint16_t) { return cycle(st.order_f, "NIA"); }

int cfg_stop(uint16_t) {
    if (menus.entered_from != 1) {
        beep();
        return kMenuStay;
    }
    return ask_stop() ? kMenuF3 : kMenuStay;
}

const MenuKey kConfigKeys[] = {
    {k::Esc, k::Esc, cfg_esc},     {'P', 'P', cfg_printer}, {'C', 'C', cfg_copies},
    {'S', 'S', cfg_stage},         {'Q', 'Q', cfg_queue},   {'O', 'O', cfg_order},
    {k::F3, k::F3, cfg_stop},
};

}  // namespace

int config_menu(uint16_t first_key) {
    menus.entered_from = st.menu;
    const int before = st.menu;
    st.menu = 3;
    uint16_t key = first_key;
    int result = kMenuStay;
    while (result == kMenuStay) {
        draw_config();
        // `first_key` is used on the first pass only; it is zeroed below, so later passes wait for
        // a key.
        if (!key) key = get_key();
        if (debug_key(key)) {
            key = 0;
            continue;
        }
        // Only codes below 0x100 are characters to be raised to upper case, which the letters in
        // kConfigKeys need; larger key codes pass unchanged.
        const uint16_t k2 = key < 0x100 ? uint16_t(to_upper_ascii(key)) : key;
        key = 0;
        result = dispatch_key(kConfigKeys, std::size(kConfigKeys), k2);
    }
    st.menu = before;
    return result;
}
