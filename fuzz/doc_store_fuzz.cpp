// Library files of any content: entries keep their limits, and a write either
// is refused or changes exactly the entry it names.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "library/store.h"

namespace {
// Writes the input as a library file, reads every entry into memory, then makes one write and
// compares the file with what the copy in memory predicts. A mismatch traps. The store's messages
// go to a function that drops them.
void quiet(const char*) {}

bool sane(const doc_entry& e) {
    if (e.size() > size_t(kDocStrings)) return false;
    for (const std::string& s : e)
        if (s.size() > kDocStringMax || s.find('\0') != std::string::npos ||
            s.find(kDocEnd) != std::string::npos)
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    doc_store.show = quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = "C:\\LIB.KOD";
    fuzz::put("LIB.KOD", data, size);
    const int count = count_docs(path);
    if (count < 0 || count > kMaxDocs) __builtin_trap();
    std::vector<doc_entry> before;
    // Entries are numbered from 1, so 0 and count + 1 must both give nothing.
    for (int n = 1; n <= count; ++n) {
        auto e = read_doc(path, n);
        if (!e || !sane(*e)) __builtin_trap();
        before.push_back(*e);
    }
    if (read_doc(path, count + 1) || read_doc(path, 0)) __builtin_trap();

    // The literal is split because \x1A followed directly by b would be read as one longer hex
    // escape. The store is expected to drop that character, which leaves "ab".
    const doc_entry mine = {"fuzz", std::string("a\x1A" "b"), ""};
    const doc_entry stored = {"fuzz", "ab", ""};
    const int number = size ? int(data[0] % 4) : 0;   // 0 appends
    const int r = write_doc(path, mine, number);
    if (r < 0) {
        if (count_docs(path) != count) __builtin_trap();
        return 0;
    }
    // A number past the end appends: with 1 entry and number 3, r must be 1.
    const bool replaced = number >= 1 && number <= count;
    if (r != (replaced ? number - 1 : count)) __builtin_trap();
    if (!replaced) before.push_back(stored);
    else before[size_t(r)] = stored;
    if (count_docs(path) != int(before.size())) __builtin_trap();
    for (size_t i = 0; i < before.size(); ++i)
        if (read_doc(path, int(i) + 1) != before[i]) __builtin_trap();
    return 0;
}
