// pkor: the print program. For now it knows the launcher hand-off only: it
// keeps the return command it was given and hands it back when it ends.
#include <cstdio>
#include <string>

#include "form/product.h"
#include "launch/launch.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace {
char g_return_command[126];

void leave(int code, const char* message) {
    set_module_code(plat::kKorModuleCode);
    set_next_command(g_return_command);
    fatal_exit(code, message);
}
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!plat::platform_init(error)) {
        std::fprintf(stderr, "pkor: %s\n", error.c_str());
        return 2;
    }
    attach_launch_block(plat::kKorModuleCode);
    read_product_info();
    check_access();
    get_return_command(g_return_command, sizeof g_return_command);
    if (argc < 2) leave(0, "");

    plat::video_scroll(0, 0, 24, 79, 0, colour_attr(11));
    put_text(0, 33, "KORVALE Print", 0);
    put_text(2, 2, ("Report " + std::string(argv[1])).c_str(), 7);
    put_text(4, 2, "Printing is not available in this version of the program.", 4);
    put_text(24, 0, "F3 Return", 1);
    plat::video_set_cursor(24, 79);
    while (get_key() != plat::key::F3) {
    }
    leave(0, "");
}
