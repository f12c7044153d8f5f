// Small helpers shared by the test binaries.
#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// The whole file, bytes as they are ("" when it cannot be read).
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A built program: TARV_TEST_BIN is set by CTest.
inline std::string bin(const char* name) {
    const char* dir = std::getenv("TARV_TEST_BIN");
    return std::string(dir ? dir : "build/bin") + "/" + name;
}

}  // namespace test_support
