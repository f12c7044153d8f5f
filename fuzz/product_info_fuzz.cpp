// Product information files of any content: the release version stays a
// text of at most 15 characters.
#include <cstring>

#include "form/product.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::put("KOR_MAP.FMI", data, size);
    std::strcpy(prod.release_version, "1.63.??");
    read_product_info();
    if (strnlen(prod.release_version, sizeof prod.release_version) > 15) __builtin_trap();
    return 0;
}
