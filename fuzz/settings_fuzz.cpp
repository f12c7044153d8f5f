// Settings files of any content: the loader answers yes or no with a
// message, and what it accepts fills a launch block within its fields.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/config.h"
#include "platform/launch_block.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::put("TARVRUN.INI", data, size);
    plat::Config cfg;
    std::string error;
    if (!plat::config_load(fuzz::root() + "/TARVRUN.INI", cfg, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    static uint8_t block[plat::kLaunchBlockSize + 16];
    std::memset(block, 0x5A, sizeof block);
    plat::config_fill_block(cfg, block);
    for (size_t i = plat::kLaunchBlockSize; i < sizeof block; ++i)
        if (block[i] != 0x5A) __builtin_trap();
    // Every text field of the block keeps its closing NUL.
    const uint8_t* d = block + plat::lb::kHeadSize;
    for (int k = 0; k < plat::lb::kPathCount; ++k)
        if (d[plat::lb::path_dir(k) + plat::lb::kDirSize - 1] != 0) __builtin_trap();
    return 0;
}
