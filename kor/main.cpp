// kor: the form program.
#include <cstdio>
#include <string>

#include "kor/main_loop.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    std::string error;
    if (!plat::platform_init(error)) {
        std::fprintf(stderr, "kor: %s\n", error.c_str());
        return 2;
    }
    kor_main(argc, argv);
}
