// kor from start to end: start-up, the loop between the form and the
// selection menu, and leaving with the hand-over commands.
#include "kor/main_loop.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/extract_link.h"
#include "addendum/drawing.h"
#include "addendum/sections.h"
#include "form/form.h"
#include "form/product.h"
#include "form/report.h"
#include "kor/menu.h"
#include "launch/launch.h"
#include "platform/ascii.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "platform/whole_file.h"
#include "screen/screen.h"

namespace k = plat::key;

// Shared by menu_loop, main_loop, leave_program and kor_main. start_key is the section to open
// next, menu_first puts the menu before the form, and left_from_menu tells kor_main where to
// return after a save was given up.
KorState kor;

namespace {

constexpr int kAltP = k::alt('p'), kAltI = k::alt('i'), kAltR = k::alt('r');
const int kShiftF1 = k::shift_fn(1);

// create, DRAW or APEX in any case: the words that may follow the name.
bool is_mode_word(const char* word) {
    return word && (str_icmp(word, "create") == 0 || str_icmp(word, "DRAW") == 0 ||
                    str_icmp(word, "APEX") == 0);
}

// These keys end main_loop and select the commands that write_commands hands over. F1, Shift-F1
// and F4 stay inside the program.
bool is_leaving(int key) { return key == k::F3 || key == kAltP || key == kAltI || key == kAltR; }
bool in_abcde(int key) { return key >= 'A' && key <= 'E'; }
bool is_section(int key) { return key >= 'A' && key <= 'I'; }

// A field may fill its width without a NUL, so strnlen sets the end. Without a launch block the
// text is empty.
std::string data_text(size_t offset, size_t width) {
    const uint8_t* d = launch_data();
    if (!d) return {};
    const char* p = reinterpret_cast<const char*>(d + offset);
    return std::string(p, strnlen(p, width));
}

std::string program_path(int record) {
    using namespace plat::lb;
    return data_text(prog_drive(record), kDriveSize) + data_text(prog_dir(record), kDirSize) +
           data_text(prog_name(record), kProgNameSize);
}

std::string return_command_text() {
    return program_path(plat::lb::kFormProgram) + " " + ed.report_name;
}

// Without a dot, find gives npos and the whole name is kept; JONES.KOR gives JONES.
std::string base_name() {
    std::string base = ed.report_name;
    return base.substr(0, base.find('.'));
}

// Words compared without regard to case or spacing.
std::string normalised(const std::string& line) {
    std::string out;
    for (const std::string& w : plat::split_command_line(line)) {
        if (!out.empty()) out += ' ';
        out += plat::ascii_upper(w);
    }
    return out;
}

// kor started with DRAW or APEX by the return command that the drawing
// hand-off wrote: the launch block still holds that very command.
bool is_draw_restart(const char* word) {
    const uint8_t* head = launch_head();
    if (!head) return false;
    const char* p = reinterpret_cast<const char*>(head + plat::lb::kReturnCommand);
    const std::string ret(p, strnlen(p, plat::lb::kCommandSize));
    // An empty return command never counts as a restart. For JONES.KOR and DRAW the block must
    // hold this program's path, JONES.KOR and DRAW, in any case and spacing.
    return !normalised(ret).empty() && normalised(ret) == normalised(return_command_text() + " " + word);
}

// A message on row 23 that the user acknowledges with any key.
void warn_and_wait(const std::string& message) {
    // Text is cut to the 80 columns of the row; the blanks written after the key clear the same
    // width.
    put_text(23, 0, message.substr(0, 80).c_str(), 9);
    put_text(24, 0, "Press any key to continue", 9);
    beep();
    get_key();
    put_text(23, 0, std::string(80, ' ').c_str(), 11);
    put_text(24, 0, std::string(80, ' ').c_str(), 11);
}

// Where the report's backup goes (NAME.KOK beside the data or the defaults),
// for the save to keep the old report there; false when it has no path.
bool backup_path(std::string& name, std::string& path) {
    std::string ext = report_ext();
    ext.back() = 'K';
    name = base_name() + "." + ext;
    const int entry = is_defaults_report(ed.report_name) ? plat::lb::DEFPATH : plat::lb::DATPATH;
    const std::string report = util.report_path;
    const bool ok = make_entry_path(entry, name.c_str()) == 0;
    path = util.report_path;
    std::snprintf(util.report_path, sizeof util.report_path, "%s", report.c_str());
    return ok;
}

// The menu loop of the main loop; returns the key that ends it.
int menu_loop(int key) {
    bool shifted = false;
    if (rpt.current_letter > 'E') {
        kor.menu_first = true;
    } else {
        // Shift-F1 makes every section chosen in this visit open singly. The letter, field and
        // page noted here are the place to which F4 goes back.
        shifted = key == kShiftF1;
        if (rpt.current_letter) kor.start_key = rpt.current_letter;
        kor.menu_field = rpt.current_field;
        kor.menu_page = rpt.page_in_section;
    }
    for (;;) {
        int k2 = selection_menu();
        kor.left_from_menu = true;
        // Picking A to E from the opening menu does not edit here. For C, start_key becomes C and
        // F4 is returned, so main_loop opens the form there.
        if (kor.menu_first && in_abcde(k2)) {
            kor.menu_first = false;
            kor.start_key = k2;
            kor.menu_field = 0;
            kor.menu_page = 0;
            k2 = k::F4;
        } else {
            // Any other key shows the menu again.
            if (!is_section(k2) && !is_leaving(k2) && k2 != k::F4) continue;
            if (is_section(k2)) {
                rpt.current_field = -1;
                ed.resume_field = 0;
                rpt.resume_page = 0;
                const bool single = shifted || k2 > 'E';
                k2 = edit_form(k2, single, 1);
                kor.left_from_menu = false;
            }
        }
        if (is_leaving(k2) || k2 == k::F4) {
            // Editing a section from the menu has overwritten the resume place, so the one noted
            // on entry is put back.
            rpt.entry_field = -1;
            ed.resume_field = kor.menu_field;
            rpt.resume_page = kor.menu_page;
            return k2;
        }
    }
}

void write_commands(int key) {
    using namespace plat::lb;
    const uint8_t* d = launch_data();
    if (key == k::F3) {
        // Without launch data the picker is used. The return command is left untouched on this
        // path.
        set_next_command(d && d[kUseChooser] ? "chooser.exe" : "picker.exe");
        return;
    }
    std::string next;
    if (key == kAltP) {
        next = program_path(kPrintProgram) + " " + ed.report_name;
    } else if (key == kAltI) {
        // This form's signature has no scan definition: the name stays empty.
        build_report_path();
        // The path was just built again because write_backup may have left util.report_path naming
        // the backup.
        next = data_text(prog_drive(kFormProgram), kDriveSize) +
               data_text(prog_dir(kFormProgram), kDirSize) + "OCRFILL.EXE /i: /o:" + util.report_path;
    } else if (key == kAltR) {
        if (ed.review_view_only && d) {
            char marker[kReportPathSize];
            review_marker_path(marker, sizeof marker);
            char line[200];
            std::snprintf(line, sizeof line, "SCRUTOR.EXE %s /S:3 /B /A1:%d /A2:%d /A3:%d", marker,
                          d[kColourTable + 7], d[kColourTable + 2], d[kColourTable + 5]);
            next = line;
        }
        // A new analysis has no command for this form: the launcher goes on
        // with the return command.
    }
    set_next_command(next.c_str());
    // Names this program and the report for each leaving key except F3.
    set_return_command(return_command_text().c_str());
}

// Returns only when the user gave up the save: nothing was handed over.
void leave_program(int key) {
    util.editor_active = false;
    kor.menu_first = false;
    if (ed.save_on_exit) {
        // An addendum the user gave up saving is as much work lost as the report.
        if (save_addenda() != 0) return;
        if (build_report_path() != 0) return;
        const uint8_t* d = launch_data();
        // A file that held no sound report must not replace the last good
        // backup (a damaged one's bytes are kept in NAME.KO$).
        const bool keep_old_backup = kor.opened_as == load_damaged || kor.opened_as == load_empty;
        const bool backup = d && d[plat::lb::kKeepBackup] && !keep_old_backup && plat::dos_exists(util.report_path);
        // The old report becomes the backup in the save's own step, once the
        // new one is written whole.
        std::string name, path;
        const bool have_path = backup && backup_path(name, path);
        rpt.backup_to = have_path ? path : std::string();
        rpt.backup_error = backup && !have_path ? plat::dos_path_not_found : 0;
        const int saved = save_with_retry();
        rpt.backup_to.clear();
        if (saved != retry_saved) return;
        if (rpt.backup_error)
            warn_and_wait("The report is saved, but not its backup " + name + ": " +
                          plat::dos_error_text(rpt.backup_error));
    }
    write_commands(key);
    if (key == kAltR) {
        put_text(24, 0, "On-Screen Scrutor...Please Wait...", 9);
        set_cursor(24, 40);
        fatal_exit(0, nullptr);
    }
    if (make_entry_path(plat::lb::DATPATH, (base_name() + ".$R$").c_str()) == 0 &&
        plat::dos_exists(util.report_path))
        plat::dos_delete(util.report_path);
    const char* message = key == kAltP   ? "Loading Print Program..."
                          : key == kAltI ? "Loading Pagereader Program..."
                                         : "Loading File Selector...";
    fatal_exit(0, message);
}

// Alternates between the form and the menu until a leaving key.
int main_loop(bool reopen_menu) {
    int last = 0;
    for (;;) {
        if (kor.start_key == k::F3 || is_leaving(last)) return last;
        util.editor_active = true;
        kor.left_from_menu = false;
        // Acting as if Shift-F1 had been pressed sends control straight to menu_loop without
        // opening the form.
        if (kor.menu_first) {
            last = kShiftF1;
        } else if (reopen_menu) {
            // Cleared at once, so only the first pass goes to the menu for this reason.
            reopen_menu = false;
            last = k::F1;
        } else {
            // A start key with no page of its own falls back to section A.
            if (find_page(kor.start_key) < 0) kor.start_key = 'A';
            last = edit_form(kor.start_key, 0, 0);
        }
        // Must come before menu_loop, which sets resume_page to the noted page on its way out;
        // clearing it afterwards would lose that page.
        rpt.resume_page = 0;
        if (last == k::F1 || last == kShiftF1) last = menu_loop(last);
        if (last == k::F4) rpt.resume_flag = 1;
        if (last == k::F3) return last;
    }
}

}  // namespace

int kor_save_report(const char* path) {
    put_text(24, 0, std::string(22, ' ').c_str(), 11);
    put_text(24, 1, "Saving...", 5);
    for (;;) {
        // Only a full disk leads to the question; any other result goes straight back to the
        // caller.
        const int rc = save_report(path);
        if (rc != save_disk_full) return rc;
        put_text(24, 0, "Disk Full!: A=Abort/R=Retry ", 9);
        set_cursor(24, 27);
        beep();
        // R and Enter both try again, since only A is tested below.
        const int key = wait_key_in("AR\r", 1);
        put_text(24, 0, std::string(76, ' ').c_str(), 11);
        if (key == 'A') return save_aborted;
    }
}

void kor_main(int argc, char** argv) {
    util.editor_active = false;
    attach_launch_block(plat::kKorModuleCode);
    read_product_info();
    check_access();

    set_fatal_underline_cursor(true);
    set_report_saver(kor_save_report);
    set_report_path_builder(build_report_path);
    set_addenda_saver([] { save_addenda(); });
    link_extraction();
    alloc_field_values();
    alloc_addendum_pool();

    const uint8_t* d = launch_data();
    ed = editor_state{};
    ed.autosave_countdown = d ? d[plat::lb::kAutosaveCount] : 0;
    rpt.resume_letter = -1;
    rpt.resume_page = 0;
    rpt.entry_field = -1;
    kor.menu_first = false;
    rpt.resume_flag = 0;

    if (argc < 2) fatal_exit(0, "Loading Previous Program...");
    // Words after the name that are no mode word belong to the name: the
    // launcher splits a name with a blank in it.
    std::string typed = argv[1];
    const char* mode = "";
    if (argc == 3 && is_mode_word(argv[2]))
        mode = argv[2];
    else
        for (int i = 2; i < argc; ++i) typed += std::string(" ") + argv[i];
    std::string name, why;
    if (!check_report_name(typed, report_ext(), name, why)) {
        const std::string msg = "Not a report file name: " + why;
        fatal_exit(1, msg.substr(0, 80).c_str());
    }
    set_report_name(name.c_str());
    set_addenda_report(name.c_str());
    load_form_file();
    build_report_path();
    rpt.current_field = -1;

    kor.start_key = k::Enter;
    const ReportOpen opened = open_report(util.report_path);
    kor.opened_as = opened.load;
    if (opened.load == load_old_version || opened.load == load_unreadable)
        fatal_exit(1, report_open_message(opened, util.report_path).c_str());
    if (opened.load == load_damaged) warn_and_wait(report_open_message(opened, util.report_path));
    if (!report_was_read(opened.load) || str_icmp(mode, "create") == 0) {
        kor.start_key = 'A';
    } else if (!rpt.resume_flag) {
        kor.menu_first = true;
    }
    if (load_addenda() == addenda_damaged) {
        char koa[24];
        addendum_file_name(add.report_name, koa, sizeof koa);
        std::string aside = koa;
        aside.replace(aside.size() - 2, 2, "A$");
        warn_and_wait(std::string("Damaged addendum ") + koa + ": the lines read are kept" +
                      (add.kept_aside ? "; copied to " + aside : "; not copied aside"));
    }
    if (in_abcde(kor.start_key)) {
        rpt.resume_letter = -1;
        rpt.resume_page = 0;
        rpt.entry_field = ed.resume_field = -1;
    } else if (!kor.menu_first) {
        kor.start_key = rpt.resume_letter;
        rpt.resume_flag = 1;
    }
    reset_bufs();
    if ((str_icmp(mode, "DRAW") == 0 || str_icmp(mode, "APEX") == 0) && !is_draw_restart(mode)) {
        char word[5];
        str_copy(word, sizeof word, mode);
        draw_hand_off(str_upper(word));
    }

    bool reopen_menu = false;
    for (;;) {
        leave_program(main_loop(reopen_menu));
        // The save was given up: back to where the user was.
        ed.save_on_exit = true;
        reopen_menu = kor.left_from_menu || !in_abcde(rpt.current_letter);
        if (!reopen_menu) {
            kor.start_key = rpt.current_letter;
            rpt.resume_flag = 1;
            rpt.resume_page = rpt.page_in_section;
            rpt.entry_field = rpt.current_field;
        }
    }
}
