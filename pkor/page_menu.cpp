// The single-page menu of items B and D: the pages of item A's or C's PAK
// under letters, selected and printed one by one.
#include <cstdio>
#include <iterator>
#include <string>

#include "pak/pak.h"
#include "pkor/build_pak.h"
#include "pkor/debug.h"
#include "pkor/info.h"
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

constexpr int kLetters = 26;
// In one column 14 letters fill rows 6 to 19 ('A' is 65, less 59 is 6).
constexpr int kOneColumnMax = 14;   // more lettered pages take two columns

// spage_index 0 holds the pages of item A's PAK and 1 those of item C's, so each keeps its own
// selections.
SinglePageMenu& cur() { return spage[size_t(st.spage_index)]; }
const MenuItem& source_item() { return menus.items[st.spage_index == 0 ? 0 : 2]; }

bool any_selected() {
    for (bool s : cur().selected)
        if (s) return true;
    return false;
}

int selected_count() {
    int n = 0;
    for (bool s : cur().selected) n += s;
    return n;
}

// The selections a resumed job carries: for each page letter a bit per
// menu screen on which that letter's page was selected.
void apply_stateline_selection() {
    SinglePageMenu& m = cur();
    const std::string& sel = st.spage_selection;
    for (int j = 0; j < kSpageBlocks; ++j) {
        const char letter = m.shown[size_t(j)];
        if (!letter) continue;
        const size_t at = size_t(letter - 'A');
        const int screen = m.shownpg[size_t(j)];
        // Bit 0 stands for screen 1. A 'C' at a letter's place is 67 - 64 = 3, so that letter's
        // pages on screens 1 and 2 are selected. Letters past the end of the string are not.
        const bool on = at < sel.size() && screen >= 1 && screen <= 6 &&
                        ((uint8_t(sel[at]) - '@') >> (screen - 1) & 1);
        m.selected[size_t(j)] = on;
        m.block[size_t(j)] = on;
    }
}

void draw_entry(int j) {
    const SinglePageMenu& m = cur();
    const char letter = m.shown[size_t(j)];
    const int colour = m.selected[size_t(j)] ? 5 : 1;
    const std::string& title = pak.blocks[size_t(j)].title;
    if (m.num_shown <= kOneColumnMax) {
        const int row = letter - 59;
        put_char_at(row, 14, letter, colour);
        put_text_n(row, 16, title.c_str(), colour, 63);
        return;
    }
    // Splits the screen's letters in two halves, the left taking the odd one. With 'Z' as the last
    // letter the middle is 25 / 2 = 12, 'M', so N starts the right column on row 6 again.
    const char middle = char((m.menuend - 'A') / 2 + 'A');
    const bool left = letter <= middle;
    const int row = 6 + (left ? letter - 'A' : letter - middle - 1);
    put_char_at(row, left ? 2 : 42, letter, colour);
    put_text_n(row, left ? 4 : 44, title.c_str(), colour, 35);
}

void draw_page_menu() {
    SinglePageMenu& m = cur();
    clear_screen(0);
    draw_box(0, 0, 23, 79);
    put_centered(0, ("*** SINGLE PAGE PRINT-MENU [" + report_ext() + " Form] ***").c_str(), 0);
    put_centered(4, source_item().title.c_str(), 4);
    miscinfo(3);
    // The layout is done again for each drawing, since a key may have changed the screen number or
    // the selections. The loop below and the last letter in the prompt line depend on it.
    layout_single_pages(st.spage_index);
    for (int j = m.ablock; j <= m.last_block; ++j)
        if (m.shown[size_t(j)] && m.shownpg[size_t(j)] == m.page) draw_entry(j);
    ready_prompt();
    status_line();
    char text[40];
    if (m.num_shown > kLetters) {
        std::snprintf(text, sizeof text, "Menu screen %d of %d", m.page, m.maxpage);
        put_text(19, 19, text, 8);
        std::snprintf(text, sizeof text, "Selected: %3d out of %3d", selected_count(), m.num_shown);
        put_text(19, 44, text, 8);
    }
    put_text(22, 1,
             m.num_shown > kLetters ? "Enter: _  A-  PgUp/Dn Select   RETURN Execute   ESC Exit"
                                    : "Enter: _  A-  Select   RETURN Execute   ESC Exit",
             6);
    put_text(22, 68, "ALT-H HELP", 2);
    put_char_at(22, 13, m.menuend, 6);
    set_cursor(22, 8);
}

// The selected pages (and the hidden ones) in `key` copies.
void print_pages(char key) {
    SinglePageMenu& m = cur();
    const std::string path = source_item().pak_path;
    st.job_key = key;
    menus.copies = key - '0';
    // The first selected page is also the one whose paper job_open() checks. With none selected
    // nothing is opened.
    int first = -1;
    for (int j = 0; j < kSpageBlocks && first < 0; ++j)
        if (m.selected[size_t(j)]) first = j;
    if (first < 0) return;
    if (!job_open(first)) return;
    plat::video_scroll(st.status_row1, 1, st.status_row2, 78, 0, colour_attr(0));
    menus.shown_copy = '1';
    menus.shown_total = key;
    menus.shown_page = ' ';
    copies_status_line();
    bool stopped = false;
    int c = 1, j0 = 0;
    // A resumed job goes on at the copy and page it stopped at, with the
    // pages it had; it is taken once, so that pages not printed cannot hold
    // the loop on the same place.
    if (st.resuming) {
        // The copy is kept as one digit, so '0' stands for the tenth. A block outside the table
        // starts from 0.
        if (st.spage_copy >= '0' && st.spage_copy <= '9') c = st.spage_copy == '0' ? 10 : st.spage_copy - '0';
        j0 = st.spage_block >= 0 && st.spage_block < kSpageBlocks ? st.spage_block : 0;
        apply_stateline_selection();
    }
    // Only the first pass starts at the resumed block; the later copies start at block 0.
    for (; !stopped && (c <= menus.copies || st.infinite_copies); ++c, j0 = 0) {
        if (job_stop_hit()) break;
        copies_status(char('0' + c % 10), 0, 0);
        for (int j = j0; j < kSpageBlocks; ++j) {
            st.spage_copy = char('0' + c % 10);
            st.spage_block = j;
            st.align_due = true;
            // m.block also holds the hidden blocks, which run with the others and show '*' because
            // they have no letter.
            if (!m.block[size_t(j)] || !any_selected()) continue;
            copies_status(0, 0, m.shown[size_t(j)] ? m.shown[size_t(j)] : '*');
            if (job_run(st.status_row1, 3, path.c_str(), j + 1) == kMenuEsc) {
                stopped = true;
                break;
            }
        }
    }
    job_close();
    if (!stopped) {
        st.output_file.clear();
        st.d_block = st.d_command = 0xFF;
    }
    st.infinite_copies = false;
}

int pm_letter(uint16_t key) {
    SinglePageMenu& m = cur();
    // Letters past the last one on this screen are refused here, because find_bi() ends the
    // program when it finds no page.
    if (key > uint16_t(m.menuend)) {
        beep();
        return kMenuStay;
    }
    const int j = find_bi(char(key));
    m.selected[size_t(j)] = !m.selected[size_t(j)];
    m.block[size_t(j)] = m.selected[size_t(j)];
    return kMenuStay;
}

int pm_screen(int dir) {
    SinglePageMenu& m = cur();
    if (m.maxpage <= 1) {
        beep();
        return kMenuStay;
    }
    // Wraps at both ends; adding maxpage keeps the value from going negative. From screen 1 of 3
    // backwards: (0 - 1 + 3) % 3 + 1 = 3.
    m.page = (m.page - 1 + dir + m.maxpage) % m.maxpage + 1;
    return kMenuStay;
}
int pm_next(uint16_t) { return pm_screen(1); }
int pm_prev(uint16_t) { return pm_screen(-1); }

int pm_clear(uint16_t) {
    SinglePageMenu& m = cur();
    m.selected.fill(false);
    // This also clears the hidden blocks; layout_single_pages() turns them on again at the next
    // drawing.
    m.block.fill(false);
    return kMenuStay;
}

int pm_all(uint16_t) {
    SinglePageMenu& m = cur();
    for (int j = 0; j < kSpageBlocks; ++j)
        if (m.shown[size_t(j)]) m.selected[size_t(j)] = m.block[size_t(j)] = true;
    return kMenuStay;
}

int pm_build(uint16_t) {
    if (!any_selected()) {
        info("You must have at least one page selected for BUILD A PAK");
        return kMenuStay;
    }
    build_a_pak();
    return kMenuStay;
}

int pm_help(uint16_t) {
    view_screen_file("FORM.HLP", 8);
    return kMenuStay;
}

int pm_copies(uint16_t key) {
    print_pages(char(key));
    return kMenuStay;
}

int pm_infinite(uint16_t) {
    // The flag keeps the loop going past copy 9; the '9' serves as the job key and the total on
    // the status line.
    st.infinite_copies = true;
    return pm_copies('9');
}

int pm_enter(uint16_t) { return pm_copies(uint16_t(st.copies_key)); }

int pm_esc(uint16_t) {
    // job_prepare() set the page order for this menu, so leaving it puts the order back first.
    restore_page_order();
    return kMenuEsc;
}

int pm_stop(uint16_t) {
    if (!ask_stop()) return kMenuStay;
    restore_page_order();
    return kMenuF3;
}

const MenuKey kPageKeys[] = {
    {'A', 'Z', pm_letter},
    {k::PgDn, k::PgDn, pm_next},
    {k::PgUp, k::PgUp, pm_prev},
    {k::shift_fn(9), k::shift_fn(9), pm_clear},
    {k::shift_fn(10), k::shift_fn(10), pm_all},
    {k::alt('b'), k::alt('b'), pm_build},
    {k::alt('h'), k::alt('h'), pm_help},
    {k::alt_digit(0), k::alt_digit(0), pm_infinite},
    {'1', '9', pm_copies},
    {k::Enter, k::Enter, pm_enter},
    {k::Esc, k::Esc, pm_esc},
    {k::F3, k::F3, pm_stop},
};

}  // namespace

// Gives the visible blocks letters and screen numbers in PAK order and works out what the menu
// needs of the current screen: its number, first block and last letter. Hidden blocks take no
// letter. m.selected must be set before, as m.block is copied from it.
void layout_single_pages(int index) {
    SinglePageMenu& m = spage[size_t(index)];
    m.last_block = pak.count > 0 ? pak.count - 1 : 0;
    int n = 0;
    for (int j = 0; j < kSpageBlocks; ++j) {
        const size_t b = size_t(j);
        if (j < pak.count && !pak.blocks[b].hidden) {
            // The 28th visible page has n = 27: letter 'B' (27 % 26 = 1) on screen 2.
            m.shown[b] = char('A' + n % kLetters);
            m.shownpg[b] = uint8_t(n / kLetters + 1);
            m.block[b] = m.selected[b];
            ++n;
        } else {
            m.shown[b] = 0;
            m.shownpg[b] = 0;
            m.selected[b] = false;
            // A hidden block of the PAK prints along with whatever is selected; places past its
            // end stay off.
            m.block[b] = j < pak.count;
        }
    }
    m.num_shown = n;
    m.maxpage = n > 0 ? (n - 1) / kLetters + 1 : 1;
    if (m.page < 1 || m.page > m.maxpage) m.page = 1;
    m.ablock = 0;
    for (int j = 0; j < pak.count; ++j)
        if (m.shown[size_t(j)] && m.shownpg[size_t(j)] == m.page) {
            m.ablock = j;
            break;
        }
    // With 53 pages the last screen is the third and ends at 'A', since 52 % 26 = 0; the screens
    // before it run to 'Z'.
    m.menuend = m.page == m.maxpage ? char('A' + (n > 0 ? (n - 1) % kLetters : 0)) : 'Z';
}

int find_bi(char letter) {
    const SinglePageMenu& m = cur();
    for (int j = m.ablock; j <= m.last_block && j < kSpageBlocks; ++j)
        if (m.shown[size_t(j)] == letter && m.shownpg[size_t(j)] == m.page) return j;
    error("find_bi()");
}

int dopmenu2() {
    put_centered(11, "....Loading....", 8);
    if (st.selected_item != 'B' && st.selected_item != 'D') error("dopmenu2()");
    st.spage_index = st.selected_item == 'B' ? 0 : 1;
    st.menu = 2;
    st.status_row1 = 21;
    st.status_row2 = 22;
    // The order matters: the record and page order come before the PAK is loaded, the letters
    // after it, and the resumed selections last because they are found by letter.
    job_prepare();
    job_load_pak(source_item().pak_path.c_str());
    layout_single_pages(st.spage_index);
    if (st.resuming) apply_stateline_selection();
    for (;;) {
        draw_page_menu();
        if (cur().num_shown == 0) {
            warning("No single pages to select from this PAK");
            restore_page_order();
            return kMenuEsc;
        }
        const uint16_t key = get_key();
        if (debug_key(key)) continue;
        const int result = dispatch_key(kPageKeys, std::size(kPageKeys), menu_key(key));
        if (result != kMenuStay) return result;
    }
}
