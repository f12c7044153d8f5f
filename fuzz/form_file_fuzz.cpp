// Custom-page files of any content: every custom field must come out with a
// type the editor knows, a length its buffer holds and a bounded label.
#include <cstring>

#include "form/form.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    alloc_field_values();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::put("KOR.FRM", data, size);
    load_form_file();
    for (int k = 0; k < kCustomFields; ++k) {
        const form_field& f = form_pages[kCustomPage].fields[k];
        const int type = field_type(f);
        if (type != UNDEFINED && type != TEXT && type != HOT_BOX && type != NUMBER &&
            type != RIGHTTEXT)
            __builtin_trap();
        if (f.len < 1 || f.len > kCustomLen) __builtin_trap();
        if (f.label_text && std::strlen(f.label_text) > size_t(kCustomLabelMax)) __builtin_trap();
        if ((f.fmt & 0x0F) != 0x06 || (f.fmt >> 4) > 3) __builtin_trap();
    }
    return 0;
}
