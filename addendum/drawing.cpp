#include "addendum/drawing.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "addendum/sections.h"
#include "form/form.h"
#include "form/report.h"
#include "launch/launch.h"
#include "platform/ascii.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "screen/screen.h"

namespace {

// What the first drawing program expects after its two picture files.
constexpr const char* kPenlineToken = "/TARV";
// DOS paths are at most this long; a longer APEX3 directory is no path.
constexpr size_t kDosPathMax = 66;

std::string data_text(size_t offset, size_t width) {
    const uint8_t* d = launch_data();
    if (!d) return {};
    const char* p = reinterpret_cast<const char*>(d + offset);
    return std::string(p, strnlen(p, width));
}

std::string program_record(int record) {
    using namespace plat::lb;
    return data_text(prog_drive(record), kDriveSize) + data_text(prog_dir(record), kDirSize) +
           data_text(prog_name(record), kProgNameSize);
}

bool defaults_report() {
    static const char kWord[] = "DEFAULTS";
    for (int i = 0; i < 8; ++i)
        if (!add.report_name[i] || to_upper_ascii(add.report_name[i]) != kWord[i]) return false;
    return true;
}

std::string base_name() {
    const std::string name = add.report_name;
    return name.substr(0, name.find('.'));
}

// NAME.KOx for the report (x the last letter given).
std::string companion(const std::string& base, char last) {
    std::string name = base + "." + report_ext();
    name.back() = last;
    return name;
}

// A file in launch-block path entry k, leaving the shared report path alone.
std::string entry_file(int k, const std::string& name) {
    char kept[kReportPathSize];
    std::memcpy(kept, util.report_path, sizeof kept);
    const int rc = make_entry_path(k, name.c_str());
    std::string path = rc == 0 ? std::string(util.report_path) : std::string();
    std::memcpy(util.report_path, kept, sizeof kept);
    return path;
}

std::string return_command(const char* word) {
    return program_record(plat::lb::kFormProgram) + " " + add.report_name + " " + word;
}

// Only a plain DOS path that is there counts as the program: the path goes
// on a command line that is split at blanks.
bool program_there(const std::string& path) {
    std::string full;
    return plat::dos_full_path(path, full) && plat::dos_exists(path) && !plat::dos_is_directory(path);
}

// The report and the addenda on disk, row 24 blanked. False when the user
// gave up the report's save: then nothing is handed over.
bool save_for_hand_off() {
    const int entry = defaults_report() ? plat::lb::DEFPATH : plat::lb::DATPATH;
    if (make_entry_path(entry, add.report_name) != 0) return false;
    if (save_with_retry() != retry_saved) return false;
    save_addenda();
    move_to(24, 0);
    put_chars(22, ' ', 11);
    return true;
}

// The two commands, or neither: a hand-over without its way back would
// leave the user outside the report.
bool hand_over(const draw_commands& c) {
    char old_return[plat::lb::kCommandSize + 1];
    if (get_return_command(old_return, sizeof old_return) < 0) old_return[0] = 0;
    if (set_return_command(c.ret.c_str()) != 0) return false;
    if (set_next_command(c.next.c_str()) != 0) {
        set_return_command(old_return);
        return false;
    }
    return true;
}

void not_found(int left, int top, int right, int bottom, const char* text, const char* path) {
    push_window(top, left, bottom + 1, right + 1);
    open_frame(left, top, right, bottom, "", 9);
    put_text(12, left + 2, text, 9);
    if (path) put_text_n(13, left + 2, path, 9, right - left - 3);
    beep();
    get_key();
    pop_window(top, left, bottom + 1, right + 1);
}

// A value as one line of the exchange file: a control character read from a
// damaged report would start a line of its own.
std::string field_value(const char* id) {
    const form_field* f = field_by_number(field_id_to_number(id));
    std::string v = f && f->value ? std::string(f->value) : std::string();
    for (char& c : v)
        if (uint8_t(c) < 32) c = ' ';
    return v;
}

}  // namespace

std::string apex_directory(const char* apex3) {
    if (apex3) {
        const std::string value = plat::ascii_upper(std::string_view(apex3));
        const size_t at = value.find("DIR:");
        if (at != std::string::npos) {
            std::string dir = value.substr(at + 4);
            dir = dir.substr(0, dir.find(';'));
            if (dir.empty() || dir.back() != '\\') dir += '\\';
            return dir;
        }
    }
    return "\\APEX\\";
}

draw_commands penline_commands() {
    draw_commands c;
    const std::string base = base_name();
    const std::string picture =
        entry_file(defaults_report() ? plat::lb::DEFPATH : plat::lb::PIMPATH, companion(base, 'P'));
    c.program = data_text(plat::lb::prog_drive(plat::lb::kDrawProgram), plat::lb::kDriveSize) +
                data_text(plat::lb::prog_dir(plat::lb::kDrawProgram), plat::lb::kDirSize) +
                "PENLINE.EXE";
    c.usable = program_there(c.program);
    const std::string defaults_picture = companion("DEFAULTS", 'P');
    std::string default_path = entry_file(plat::lb::DEFPATH, defaults_picture);
    if (default_path.empty() || !plat::dos_exists(default_path))
        default_path = entry_file(plat::lb::PIMPATH, defaults_picture);
    c.next = c.program + " " + picture + " " + default_path + " " + kPenlineToken;
    c.ret = return_command("DRAW");
    return c;
}

draw_commands apex_commands() {
    draw_commands c;
    const std::string dir = apex_directory(std::getenv("APEX3"));
    c.program = dir + "APEX.EXE";
    c.usable = dir.size() <= kDosPathMax && program_there(c.program);
    const std::string ext = report_ext() + "  ";
    const std::string base = base_name();
    std::string cwd = std::string(1, plat::dosfs_current_drive()) + ":" + plat::dosfs_getcwd(0);
    if (cwd.size() > 79) cwd.resize(79);
    c.next = c.program + " " + base + "._" + ext.substr(0, 2) + " -x " + cwd + " NUL " + base;
    c.ret = return_command("APEX");
    return c;
}

bool write_apex_exchange(const std::string& apex_dir) {
    static const char* const kLines[9] = {"A-1-2", "A-1-3", "A-1-5", nullptr, nullptr,
                                          "A-1-4", nullptr,  "A-1-1", nullptr};
    std::string text;
    for (const char* id : kLines) text += (id ? field_value(id) : std::string()) + "\r\n";
    const std::string path = apex_dir + base_name() + ".API";
    return plat::dos_write_file_atomic(path, text.data(), text.size());
}

void run_penline() {
    if (!save_for_hand_off()) return;
    const draw_commands c = penline_commands();
    if (!c.usable) {
        not_found(22, 10, 58, 14, "Error...Cannot find Draw program", nullptr);
        return;
    }
    if (!hand_over(c)) return;
    fatal_exit(0, "Loading Draw Program...");
}

void run_apex() {
    if (!save_for_hand_off()) return;
    const draw_commands c = apex_commands();
    if (!c.usable) {
        not_found(20, 10, 59, 15, "Error...Cannot find APEX II program", c.program.c_str());
        return;
    }
    const std::string dir = c.program.substr(0, c.program.rfind('\\') + 1);
    // The drawing program does without the file when it cannot be written.
    write_apex_exchange(dir);
    if (!hand_over(c)) return;
    plat::DosPathParts parts;
    if (plat::dos_split_path(c.program, parts) && plat::dosfs_set_current_drive(parts.drive))
        plat::dosfs_chdir(std::string(1, parts.drive) + ":" + parts.dir);
    fatal_exit(0, "Loading APEX II Program...");
}

void draw_menu() {
    static const char* const kItems[] = {"11. Penline", "22. Apex II"};
    switch (menu_pick(31, 9, 48, 15, "DRAW MENU", kItems, 2, 0)) {
    case 0: run_penline(); break;
    case 1: run_apex(); break;
    default: break;
    }
}

void draw_hand_off(const char* word) {
    if (!word) return;
    if (str_icmp(word, "DRAW") == 0) run_penline();
    else if (str_icmp(word, "APEX") == 0) run_apex();
}
