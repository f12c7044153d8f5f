// pkor: the print program.
#include <cstdio>
#include <string>

#include "pkor/shell.h"
#include "platform/platform.h"

// Exit code 2 tells of a failed platform start; no menu or job code has run by then.
int main(int argc, char** argv) {
    std::string error;
    if (!plat::platform_init(error)) {
        std::fprintf(stderr, "pkor: %s\n", error.c_str());
        return 2;
    }
    pkor_main(argc, argv);
}
