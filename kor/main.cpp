// kor: the form program. For now it knows the launcher hand-off only: it
// shows which report it would open and leaves to the file selector (F3) or
// hands the report to the print program (Alt-P).
#include <cstdio>
#include <cstring>
#include <string>

#include "form/product.h"
#include "form/report.h"
#include "launch/launch.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace {

std::string field(const uint8_t* data, size_t offset, size_t width) {
    const char* p = reinterpret_cast<const char*>(data + offset);
    return std::string(p, strnlen(p, width));
}

bool is_defaults(const char* name) {
    static const char kWord[] = "DEFAULTS";
    for (int i = 0; i < 8; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != kWord[i]) return false;
    }
    return true;
}

// Drive and directory of a path entry, with "0:" read as the master entry.
std::string entry_dir(const uint8_t* data, int k) {
    using namespace plat::lb;
    std::string drive = field(data, path_drive(k), kDriveSize);
    std::string dir = field(data, path_dir(k), kDirSize);
    if (drive == "0:") drive = field(data, path_drive(MASPATH), kDriveSize);
    if (dir == "0:") dir = field(data, path_dir(MASPATH), kDirSize);
    return drive + dir;
}

std::string program_command(const uint8_t* data, int record) {
    using namespace plat::lb;
    return field(data, prog_drive(record), kDriveSize) + field(data, prog_dir(record), kDirSize) +
           field(data, prog_name(record), kProgNameSize);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!plat::platform_init(error)) {
        std::fprintf(stderr, "kor: %s\n", error.c_str());
        return 2;
    }
    set_fatal_underline_cursor(true);
    attach_launch_block(plat::kKorModuleCode);
    read_product_info();
    check_access();
    set_report_saver(save_report);
    if (argc < 2) fatal_exit(0, "Loading Previous Program...");

    const char* report = argv[1];
    const uint8_t* data = launch_data();
    const std::string dir =
        entry_dir(data, is_defaults(report) ? plat::lb::DEFPATH : plat::lb::DATPATH);

    clear_screen(11);
    put_text(0, 36, "KORVALE", 0);
    put_text(2, 2, ("Report " + std::string(report)).c_str(), 7);
    put_text(3, 2, ("Report file " + dir + report).c_str(), 4);
    put_text(5, 2, "The form of this report cannot be shown by this version of the program.", 4);
    put_text(24, 0, "F3 File Selector   Alt-P Print", 1);
    plat::video_set_cursor(24, 79);

    for (;;) {
        const uint16_t key = get_key();
        if (key == plat::key::F3) {
            set_next_command(data[plat::lb::kUseChooser] ? "chooser.exe" : "picker.exe");
            fatal_exit(0, "Loading File Selector...");
        }
        if (key == plat::key::alt('p')) {
            const std::string next = program_command(data, plat::lb::kPrintProgram) + " " + report;
            const std::string back = program_command(data, plat::lb::kFormProgram) + " " + report;
            if (set_next_command(next.c_str()) == 0 && set_return_command(back.c_str()) == 0)
                fatal_exit(0, "Loading Print Program...");
        }
    }
}
