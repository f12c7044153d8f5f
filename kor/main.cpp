// kor: the form program.
#include <cstdio>
#include <string>

#include "kor/main_loop.h"
#include "platform/platform.h"
#include "platform/whole_file.h"

int main(int argc, char** argv) {
    std::string error;
    if (!plat::platform_init(error)) {
        std::fprintf(stderr, "kor: %s\n", error.c_str());
        return 2;
    }
    // The help file is read page by page when asked for; a bad one is
    // refused now, before there is work to lose.
    plat::dos_require_usable_file("FORM.HLP", plat::whole_file_limit::kHelp);
    kor_main(argc, argv);
}
