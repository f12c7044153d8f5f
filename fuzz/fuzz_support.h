// A private drive C: for a fuzz target: every input is written to one file
// there and read back through the DOS file layer.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dosfs.h"
#include "platform/headless.h"

namespace fuzz {

inline std::string& root() {
    static std::string dir;
    return dir;
}

inline void remove_root() {
    std::error_code ec;
    std::filesystem::remove_all(root(), ec);
}

inline void start() {
    char t[] = "/tmp/tarv-fuzz-XXXXXX";
    if (!::mkdtemp(t)) std::abort();
    root() = t;
    std::atexit(remove_root);
    plat::dosfs_map_drive('C', root());
    plat::dosfs_set_current_drive('C');
    plat::headless_start({});
}

inline void put(const char* name, const uint8_t* data, size_t size) {
    const std::string path = root() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace fuzz
