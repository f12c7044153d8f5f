// Report files of any content: the load must stay within every buffer, and
// what it read must save back in the form of a report.
#include <cstring>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    alloc_field_values();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::put("R.KOR", data, size);
    load_report("C:\\R.KOR");
    for (int n = 0; n < kFieldCount; ++n) {
        const form_field* f = field_by_number(n);
        if (std::strlen(f->value) > size_t(f->len)) __builtin_trap();
    }
    std::vector<uint8_t> out;
    report_bytes(out);
    if (long(out.size()) != report_size() || out[128] != 26) __builtin_trap();
    char stateline[80];
    header_stateline(stateline, sizeof stateline);
    if (std::strlen(stateline) > 74) __builtin_trap();
    return 0;
}
