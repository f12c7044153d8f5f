#include "pkor/shell.h"

#include <cstdio>
#include <cstring>

#include "form/form.h"
#include "form/product.h"
#include "form/report.h"
#include "launch/launch.h"
#include "pak/commands.h"
#include "pak/interpreter.h"
#include "pak/notices.h"
#include "pak/pak.h"
#include "pak/pcd.h"
#include "pkor/info.h"
#include "pkor/menus.h"
#include "pkor/messages.h"
#include "pkor/print_menu.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "platform/video.h"
#include "print/data_files.h"
#include "print/output.h"
#include "print/state.h"
#include "screen/screen.h"

PkorRun pk;

namespace {

constexpr const char* kStatelineA =
    "F~A1~0101NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";
constexpr const char* kStatelineC =
    "F~C1~0101NF1F01TN0000FFFF~1~130~F000100~FF~01@@@@@@@@@@@@@@@@@@@@@@@@@@~4";
constexpr uint8_t kMaxArgument = 124;  // a command line holds no more

// The one way out, whatever ends the program: the module code and the saved
// return command go back into the launch block.
void leave_cleanup() {
    set_module_code(plat::kKorModuleCode);
    set_next_command(pk.return_command.data());
    pk.message_buf = {};
    pk.copy_buf = {};
    free_field_values();
}

bool begins_defaults(const char* name) {
    char head[9] = {};
    std::strncpy(head, name, 8);
    return std::strlen(head) == 8 && str_icmp(head, "DEFAULTS") == 0;
}

// Report names are checked as the form program checks them; `name` is the
// checked name (upper case, the report extension added when none was given).
bool checked_name(const char* typed, std::string& name, std::string& why) {
    return check_report_name(typed, report_ext(), name, why);
}

// Copies an argument, refusing one that does not fit.
void copy_argument(char* dst, size_t size, const char* src, int index) {
    const size_t n = std::strlen(src);
    if (n >= size)
        error("Argument %d is too long: %zu characters, at most %zu", index, n, size - 1);
    str_copy(dst, size, src);
}

void start_screen() {
    clear_screen(0);
    put_text(22, 56, "Version:  ", 0);
    put_text(22, 66, kReleaseVersion, 0);
    put_text(10, 27, " SETTING UP PRINT DATA... ", 8);
}

long file_size(const std::string& path) {
    long size = -1;
    return plat::dos_file_size(path, size) ? size : -1;
}

void one_report(const char* path, bool queue_default) {
    if (!load_print_report(path)) return;
    // The outside programs a PAK runs read the report from the print data file.
    st.report_base = std::string(pk.report_name.data()).substr(0, std::strcspn(pk.report_name.data(), "."));
    if (write_print_data() != 0) {
        warning("The print data file %s cannot be written: %s; not printed", data_file_path('S').c_str(),
                plat::dos_error_text(plat::dos_last_error()));
        return;
    }
    p_init();
    // A command that hands over restarts the program on the queue being
    // walked, else on the report, with the return command behind it.
    restart = Restart{};
    restart.name = pk.queue_name[0] ? pk.queue_name.data() : pk.report_name.data();
    restart.report = pk.report_name.data();
    restart.saved_return = pk.return_command.data();
    // The stateline is the argument after the name.
    if (queue_default) {
        if (pk.args.size() < 3) pk.args.resize(3);
        pk.args[2] = default_stateline();
    }
    std::vector<char*> argv;
    for (std::string& a : pk.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    print_menu(int(pk.args.size()), argv.data());
    plat::dos_delete(data_file_path('S'));
}

// Reads one line of the queue from the current position: false at the end
// of the file. `too_long` when it held more than kQueueLineMax characters.
bool read_queue_line(FILE* fp, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    int c;
    bool any = false;
    while ((c = std::fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() < kQueueLineMax) line += char(c);
        else too_long = true;
    }
    return any;
}

bool rewrite_first_byte(FILE* fp, long pos, int byte) {
    if (std::fseek(fp, pos, SEEK_SET) != 0) return false;
    if (std::fputc(byte, fp) == EOF) return false;
    if (std::fflush(fp) != 0) return false;
    return std::fseek(fp, pos, SEEK_SET) == 0;
}

// Clears bit 7 of every line's first byte. False when positioning fails.
bool unmark_all(FILE* fp) {
    if (std::fseek(fp, 0, SEEK_SET) != 0) return false;
    for (;;) {
        const long pos = std::ftell(fp);
        const int first = std::fgetc(fp);
        if (first == EOF) return true;
        if (first & 0x80) {
            if (!rewrite_first_byte(fp, pos, first & 0x7F)) return false;
            std::fgetc(fp);
        }
        if (first != '\n') {
            int c;
            while ((c = std::fgetc(fp)) != EOF && c != '\n') {
            }
        }
    }
}

}  // namespace

const char* default_stateline() { return menus.items[2].available ? kStatelineC : kStatelineA; }

bool report_file_path(const char* name, std::string& path) {
    const int entry = begins_defaults(name) ? plat::lb::DEFPATH : plat::lb::DATPATH;
    if (make_entry_path(entry, name) != 0 || !util.report_path[0]) return false;
    path = util.report_path;
    return true;
}

static uint16_t header_word(size_t at) { return uint16_t(rpt.loaded_header[at] | rpt.loaded_header[at + 1] << 8); }

bool load_print_report(const char* path) {
    rpt.client_number = rpt.appraiser_number = rpt.rappr_number = 0;
    const ReportLoad r = load_report(path);
    if (r == load_ok) {
        if (rpt.running_checksum % 255 == rpt.loaded_header[rh::kChecksum]) {
            rpt.client_number = header_word(rh::kClient);
            rpt.appraiser_number = header_word(rh::kAppraiser);
            rpt.rappr_number = header_word(rh::kReviewer);
        }
        return true;
    }
    if (r == load_old_version) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "First Run Maint to Convert Old %s File (%s).",
                      report_ext().c_str(), pk.report_name.data());
        put_text(23, 0, msg, 10);
        beep();
        get_key();
        plat::video_scroll(23, 0, 23, 79, 0, colour_attr(0));
        return false;
    }
    // Skipped, but never in silence.
    if (r == load_unreadable) {
        ReportOpen o;
        o.load = r;
        o.dos_error = plat::dos_last_error();
        warning("%s; not printed", report_open_message(o, path).c_str());
        return false;
    }
    const char* why = r == load_missing   ? "is not there"
                      : r == load_empty   ? "holds no report"
                      : r == load_foreign ? "is not a report of this form"
                                          : "is damaged";
    warning("Report %s %s; not printed", path, why);
    return false;
}

void p_init() {
    printers = PrinterTables{};
    pak = PakTable{};
    menus = PrintMenus{};

    std::string path;
    if (!report_file_path(pk.report_name.data(), path)) error("p_init() file_spec size out");
    st.report_filesize = file_size(path);
    std::string addendum = path;
    addendum.back() = 'A';
    st.reportaw_filesize = file_size(addendum);

    const uint8_t* d = launch_data();
    const uint8_t offsets = d ? d[plat::lb::kPrintOffsets] : 0;
    st.top_lines = offsets >> 4;
    st.left_margin = offsets & 0xF0;
    st.report_base = pk.report_name.data();
    if (const size_t dot = st.report_base.find('.'); dot != std::string::npos)
        st.report_base.resize(dot);

    st.spage_index = 0;
    st.config_check = true;
    st.infinite_copies = false;
    st.resuming = false;
    st.output_file.clear();
    st.d_block = st.d_command = 0xFF;
    st.status_row1 = 14;
    st.status_row2 = 15;

    PakError err;
    if (loadpaper(err) != 0) errmsg(err);
    pak_warning(err);
    st.saved_order = st.order_f;
    st.current_printer = 1;
    st.selected_item = 'A';
    build_menu_items();
}

void walk_queue(const char* path, bool fresh) {
    FILE* fp = plat::dos_fopen(path, "r+b");
    if (!fp) {
        warning("Print queue %s cannot be opened", path);
        return;
    }
    // Only the queue name given: every report gets the default stateline;
    // after a restart the first one goes on with the stateline given.
    bool queue_default = pk.args.size() == 2;
    const bool marks_ok = !fresh || unmark_all(fp);
    if (marks_ok && std::fseek(fp, 0, SEEK_SET) == 0) {
        int line_no = 0;
        for (;;) {
            const long pos = std::ftell(fp);
            std::string line;
            bool too_long;
            if (pos < 0 || !read_queue_line(fp, line, too_long)) {
                unmark_all(fp);
                break;
            }
            ++line_no;
            if (!line.empty() && (uint8_t(line[0]) & 0x80)) continue;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (line.empty()) continue;
            if (too_long) {
                warning("Print queue %s, line %d: longer than %zu characters, skipped", path, line_no,
                        kQueueLineMax);
                continue;
            }
            std::string name, why, report;
            if (!checked_name(line.c_str(), name, why) || !report_file_path(name.c_str(), report)) {
                if (why.empty()) why = "the path is too long";
                warning("Print queue %s, line %d: \"%.40s\" skipped: %s", path, line_no, line.c_str(),
                        why.c_str());
                continue;
            }
            str_copy(pk.report_name.data(), pk.report_name.size(), name.c_str());
            one_report(report.c_str(), queue_default);
            queue_default = true;
            // Mark the line printed, then go on after it.
            if (!rewrite_first_byte(fp, pos, uint8_t(line[0]) | 0x80)) break;
            std::string again;
            bool ignored;
            read_queue_line(fp, again, ignored);
        }
    }
    std::fclose(fp);
}

void pkor_main(int argc, char** argv) {
    attach_launch_block(plat::kKorModuleCode);
    read_product_info();
    check_access();
    pk = PkorRun{};
    get_return_command(pk.return_command.data(), pk.return_command.size());
    set_fatal_cleanup(leave_cleanup);
    pak_notices.warning = [](const char* text) { warning("%s", text); };
    pak_notices.error = [](const char* text) { error("%s", text); };
    pak_shell.info = [](const char* text) { info("%s", text); };
    pak_shell.ask_stop = ask_stop;
    install_pak_engine();
    // Output errors end the program in the error box.
    prt_hooks.fatal = [](const char* message) { error("%s", message); };
    prt_hooks.warning = [](const char* message) { warning("%s", message); };
    pk.message_buf.assign(1000, 0);
    pk.copy_buf.assign(4096, 0);
    // The print program keeps the report's saved position when it saves.
    rpt.current_letter = 0;

    start_screen();
    if (argc < 2) fatal_exit(0, "Loading Previous Program...");

    for (int i = 0; i < argc; ++i) {
        if (std::strlen(argv[i]) > kMaxArgument)
            error("Argument %d is too long: %zu characters, at most %u", i, std::strlen(argv[i]),
                  unsigned(kMaxArgument));
        pk.args.emplace_back(argv[i]);
    }
    std::string name, why;
    if (!checked_name(argv[1], name, why)) error("%.40s: %s", argv[1], why.c_str());
    copy_argument(pk.report_name.data(), pk.report_name.size(), name.c_str(), 1);
    // After a J stateline the saved return command travels as the last words.
    // Without them there was none: the block's return command is then this
    // restart itself, which would start the print program again and again.
    if (argc > 2 && (argv[2][0] == 'J' || argv[2][0] == 'j')) {
        pk.return_command[0] = 0;
        if (argc > 3) {
            std::string ret = argv[3];
            if (argc > 4) ret += std::string(" ") + argv[4];
            copy_argument(pk.return_command.data(), pk.return_command.size() - 2, ret.c_str(), 3);
        }
    }

    load_form_file();
    alloc_field_values();
    std::string path;
    if (!report_file_path(pk.report_name.data(), path)) error("p_init() file_spec size out");
    pk.queue_name = {};
    if (to_upper_ascii(uint8_t(path.back())) == 'Q') {
        str_copy(pk.queue_name.data(), pk.queue_name.size(), pk.report_name.data());
        const bool fresh = !(argc > 2 && (argv[2][0] == 'J' || argv[2][0] == 'j'));
        walk_queue(path.c_str(), fresh);
    } else {
        one_report(path.c_str(), false);
    }
    fatal_exit(0, "Loading Previous Program...");
}
