/*
 * Writes the chosen pages of the loaded PAK to a new PAK file and makes that file a menu item.
 * build_pak_key() starts build_a_pak(), which asks for the target and title, has custom_pak_text()
 * produce the whole text, writes it and ends in make_menu_item(). The text reverses the work of
 * the line reader: command_line() turns each stored command back into a source line. The steps
 * share the active menu's selection in spage, which make_menu_item() clears for targets 1 and 3,
 * so the text has to be built before that.
 */
#include "pkor/build_pak.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "form/report.h"
#include "pak/pak.h"
#include "pkor/menus.h"
#include "pkor/messages.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "platform/video.h"
#include "print/state.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/util.h"

namespace {

namespace k = plat::key;

constexpr size_t kTitleMax = 40;
// The prompt's 17 characters start at column 3 and end at 19, so the field takes columns 20 to 59.
constexpr int kTitleCol = 20;
constexpr char kDel = 0x7F;  // between the strings of an I or J command

// Has to list the same types as the reader, which refuses modifier digits after any other.
bool takes_modifier(char type) { return std::strchr("ABCDEKOPRSWZ{", type) != nullptr; }
bool printable(uint8_t c) { return c >= 32 && c <= 126; }

std::string quoted(const std::string& s) {
    std::string out = "\"";
    // A quote inside is doubled, which next_token() reads back as one.
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string number(unsigned n) { return std::to_string(n) + " "; }

// The type letter with the command's printer and feed masks as octal digits,
// so that a command meant for some printers only stays so.
std::string command_head(const PakCommand& c) {
    // Needs a command with text. Masks 5 for printers and 2 for feeds give "C02.1"; with feeds
    // only it is "C.1", where the reader takes the dot as the separator after an empty first
    // group.
    std::string head(1, c.text[0]);
    if (!takes_modifier(c.text[0]) || (!c.kind_mask && !c.feed_mask)) return head;
    for (int bit = 0; bit < 8; ++bit)
        if (c.kind_mask >> bit & 1) head += char('0' + bit);
    if (c.feed_mask) {
        head += '.';
        for (int bit = 0; bit < 8; ++bit)
            if (c.feed_mask >> bit & 1) head += char('0' + bit);
    }
    return head;
}

// A C argument: runs of printable characters as quoted strings, the other
// bytes as numbers, one blank between, so that a long printer string still
// fits a line.
std::string c_argument(const std::string& arg) {
    std::string out;
    for (size_t i = 0; i < arg.size();) {
        if (!out.empty()) out += ' ';
        size_t j = i;
        while (j < arg.size() && printable(uint8_t(arg[j]))) ++j;
        // A single printable byte is shorter as a number than in quotes, so 1Bh 45h becomes 27 69,
        // while 1Bh followed by ABC becomes 27 "ABC".
        if (j - i >= 2) {
            out += quoted(arg.substr(i, j - i));
            i = j;
        } else {
            out += std::to_string(uint8_t(arg[i++]));
        }
    }
    return out;
}

std::string command_line(const PakCommand& c) {
    const char type = c.text[0];
    const std::string arg = c.text.substr(1);
    std::string body;
    switch (type) {
    case 'C':
        body = c_argument(arg);
        break;
    case 'X': {
        // The reader turns a number 0 on an X line into FFh.
        const bool ff = !arg.empty() && uint8_t(arg[0]) == 0xFF;
        // Only a leading FFh is written as 0; a later one goes out as 255, which reads back the
        // same. The 3 added below stands for the type letter, the blank and the line feed.
        // Modifier digits are not in it, but the check in custom_pak_text() measures the finished
        // line.
        for (size_t i = 0; i < arg.size(); ++i) body += number(i == 0 && ff ? 0u : uint8_t(arg[i]));
        // A long message keeps its text in quotes rather than not fitting.
        if (body.size() + 3 > kPakLineMax)
            body = ff ? "0 " + c_argument(arg.substr(1)) : c_argument(arg);
        break;
    }
    case 'P': {
        const unsigned page = arg.size() > 0 ? uint8_t(arg[0]) : 0, margin = arg.size() > 1 ? uint8_t(arg[1]) : 0;
        body = std::to_string(page) + " " + std::to_string(margin);
        break;
    }
    case 'A':
        for (size_t i = 0; i < 8; ++i) body += number(i < arg.size() ? uint8_t(arg[i]) : 0u);
        break;
    case 'I':
    case 'J':
        // Splits at each 7Fh, so a, 7Fh, b gives "a" "b". An empty argument still gives one empty
        // string.
        for (size_t at = 0;;) {
            const size_t del = arg.find(kDel, at);
            body += quoted(arg.substr(at, del == std::string::npos ? std::string::npos : del - at));
            if (del == std::string::npos) break;
            body += " ";
            at = del + 1;
        }
        break;
    default:
        body = arg;
    }
    return command_head(c) + " " + body;
}

// The blocks in the PAK file's own order: an INV table is walked backwards.
int block_count() {
    // The first block without a title ends the table.
    int n = 0;
    while (n < kPakMaxBlocks && !pak.blocks[size_t(n)].title.empty()) ++n;
    return n;
}

// Any index other than 1 counts as the first menu, which keeps the index into spage valid.
int active_menu() { return st.spage_index == 1 ? 1 : 0; }

std::string target_path(int target) {
    using namespace plat::lb;
    const uint8_t* d = launch_data();
    const auto field = [d](size_t at, size_t size) {
        if (!d) return std::string();
        const char* p = reinterpret_cast<const char*>(d + at);
        // The length is bounded by the field size, so a field filled to its end without a NUL is
        // not read past.
        return std::string(p, strnlen(p, size));
    };
    char buf[kReportPathSize];
    // A path that cannot be made comes back empty, and build_a_pak() treats that like a failed
    // write.
    if (make_path_in(buf, sizeof buf, field(path_drive(PAKPATH), kDriveSize).c_str(),
                     field(path_dir(PAKPATH), kDirSize).c_str(), custom_pak_name(target).c_str()) != 0)
        return {};
    return buf;
}

void clear_row(int row) { plat::video_scroll(row, 1, row, 78, 0, colour_attr(11)); }

// One of the keys; the others beep.
uint16_t ask(const char* keys) {
    for (;;) {
        const uint16_t key = get_key();
        // Keys from 100h up become 0, so they cannot match a letter by their low byte.
        const int c = key < 0x100 ? to_upper_ascii(key) : 0;
        if (c && std::strchr(keys, c)) return uint16_t(c);
        beep();
    }
}

// The title typed on the second row; false for Esc.
bool read_title(int row, std::string& title) {
    title.clear();
    clear_row(row);
    put_text(row, 3, "Enter PAK title: ", 6);
    put_text(row, kTitleCol, std::string(kTitleMax, '_').c_str(), 7);
    for (;;) {
        set_cursor(row, kTitleCol + int(title.size()));
        const uint16_t key = get_key();
        if (key == k::Esc) return false;
        if (key == k::Enter) return true;
        // On an empty title Backspace fails this test and ends in the beep. Enter is accepted with
        // no title typed.
        if (key == k::Backspace && !title.empty()) {
            title.pop_back();
            put_char_at(row, kTitleCol + int(title.size()), '_', 7);
        } else if (key < 0x100 && printable(uint8_t(key)) && title.size() < kTitleMax) {
            put_char_at(row, kTitleCol + int(title.size()), key, 7);
            title += char(key);
        } else {
            beep();
        }
    }
}

void single_page_of(MenuItem& item, char of) {
    item.available = true;
    item.title = std::string("Single page menu for above item ") + of + ".";
    item.pak_path.clear();
    item.printer = kSinglePageItem;
}

// Target k becomes the custom PAK's item.
void make_menu_item(int target, const std::string& title_line, const std::string& path) {
    // Targets count from 1 and items from 0.
    MenuItem& item = menus.items[size_t(target - 1)];
    const int menu = active_menu();
    // Drops the leading "T ", so title_line must start with those two characters.
    item.title = title_line.substr(2);
    item.pak_path = path;
    item.available = true;
    // The printer comes from the first item of the active menu's pair, index 0 or 2, even when the
    // target is another item.
    item.printer = menus.items[menu == 0 ? 0 : 2].printer;
    if (target != 1 && target != 3) return;
    // Item A's pages are offered as item B, item C's as item D.
    const int own = target == 1 ? 0 : 1;
    // Index target is the item after the target's own: for target 3 that is items[3], item D.
    MenuItem& pages = menus.items[size_t(target)];
    if (!pages.available) single_page_of(pages, target == 1 ? 'A' : 'C');
    SinglePageMenu& m = spage[size_t(own)];
    // The flags and letters belong to blocks of the PAK just replaced, and would pick unrelated
    // pages in the new one.
    m.selected.fill(false);
    m.block.fill(false);
    m.shown.fill(0);
    // The menu on the screen goes back to the main menu, which opens it
    // again over the new PAK.
    if (st.menu == 2 && menu == own) {
        push_key(k::Enter);
        push_key(k::Esc);
    }
}

}  // namespace

std::string custom_pak_name(int target) {
    // Target 1 gives the ending "-A.PAK", target 3 "-C.PAK".
    return report_ext() + "-" + char('A' + target - 1) + ".PAK";
}

bool custom_pak_text(const std::string& title_line, std::string& text, std::string& why) {
    // The version is one that check_version_line() accepts. The banner must keep its leading
    // blanks, as they make the reader skip it as a comment. On failure the text is left incomplete
    // and only `why` is of use.
    text = "V 071387\n\n  THIS CUSTOM PAK MADE BY BUILD-PAK FROM PRINT.\n\n" + title_line + "\n\n";
    const SinglePageMenu& m = spage[size_t(active_menu())];
    const int n = block_count();
    // A locked order is lower case, hence the folding. With three blocks in an INV table the loop
    // visits 2, 1, 0.
    const bool inv = to_upper_ascii(st.order_f) == 'I';
    for (int i = 0; i < n; ++i) {
        const int b = inv ? n - 1 - i : i;
        const PakBlock& block = pak.blocks[size_t(b)];
        // Hidden blocks go in whether selected or not, as H lines; the others only when their
        // block flag is set.
        if (!block.hidden && !m.block[size_t(b)]) continue;
        std::string lines = std::string(block.hidden ? "H " : "T ") + block.title + "\n";
        char nl[80];
        std::snprintf(nl, sizeof nl, "N %d %d %d %d %d\n", block.ord, block.rep, block.pagetype,
                      block.draft_ptype, block.final_ptype);
        lines += nl;
        for (size_t c = 0; c < block.commands.size(); ++c) {
            const PakCommand& cmd = block.commands[c];
            // The first empty command ends the list; command_line() could not take it, as it reads
            // the type from the first character.
            if (cmd.text.empty()) break;
            const std::string line = command_line(cmd);
            // The reader takes 120 characters with the line feed.
            if (line.size() + 1 > kPakLineMax) {
                why = "Custom PAK not built: command " + std::to_string(c + 1) + " of page \"" +
                      block.title.substr(0, 40) + "\" makes a line of " + std::to_string(line.size() + 1) +
                      " characters, more than " + std::to_string(kPakLineMax);
                return false;
            }
            lines += line + "\n";
        }
        // The "*" line ends the block. A block is added only when all its lines fit.
        text += lines + "*\n\n";
    }
    return true;
}

void build_a_pak() {
    const int row1 = st.status_row1, row2 = st.status_row1 + 1;
    int target = kDefaultPakTarget;
    std::string path;
    for (;;) {
        // Made anew on every pass, since the target may have changed.
        path = target_path(target);
        clear_row(row1);
        clear_row(row2);
        put_text(row1, 3, "BUILD CUSTOM PAK: ", 2);
        put_text(row1, 21, path.c_str(), 8);
        put_text(row2, 3, "  (Y/N) Build custom PAK from selected pages?", 6);
        const uint16_t key = get_key();
        // These are the control codes 1 to 9, not the digit keys; each selects a target and shows
        // its path before the question is asked again.
        if (key >= 1 && key <= 9) {
            target = key;
            continue;
        }
        const int c = key < 0x100 ? to_upper_ascii(key) : 0;
        if (c == 'N' || key == k::Esc) return;
        if (c == 'Y') break;
        beep();
    }
    std::string title;
    if (!read_title(row2, title)) return;
    uint8_t attr = 0;
    // Found attributes mean that the file exists, and only then is there a question about
    // overwriting.
    if (plat::dos_get_attr(path, attr)) {
        clear_row(row2);
        put_text(row2, 3, "  (Y/N) Overwrite existing PAK file?", 6);
        beep();
        if (ask("YN\x1B") != 'Y') return;
    }

    const plat::DosDate d = plat::clock_date();
    // The year is written as years since 1900: 1988 gives 88, and 2001 gives 101.
    const std::string title_line = "T [CUSTOM " + std::to_string(d.month) + "-" + std::to_string(d.day) + "-" +
                                   std::to_string(d.year - 1900) + "] " + title;
    std::string text, why;
    // The text is complete before the file is touched, so a command that does not fit leaves an
    // existing file as it was.
    if (!custom_pak_text(title_line, text, why)) {
        warning("%s", why.c_str());
        return;
    }
    // Text lines as DOS writes them; the old file stays whole unless the
    // new one is.
    std::string bytes;
    for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    if (path.empty() || !plat::dos_write_file_atomic(path, bytes.data(), bytes.size()))
        error("build_a_pak() file open error");
    make_menu_item(target, title_line, path);
}

void build_pak_key() {
    const SinglePageMenu& m = spage[size_t(active_menu())];
    // One selected flag is enough to start; which pages go in is decided by the block flags in
    // custom_pak_text().
    for (bool s : m.selected)
        if (s) return build_a_pak();
    info("You must have at least one page selected for BUILD A PAK");
}
