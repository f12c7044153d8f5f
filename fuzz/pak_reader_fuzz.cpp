// PAK files of any content: the line reader, loadpak() and the title reader
// must stay within every buffer and limit, and report an error rather than
// fail otherwise. (Printer files have a target of their own.)
#include <string>

#include "fuzz/fuzz_support.h"
#include "pak/pak.h"
#include "print/state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::put("T.PAK", data, size);
    st = PrintState{};
    printers = PrinterTables{};
    // Some modifier bits allowed, so that masks get past the range check.
    printers.kind_count = size ? data[0] % 9 : 0;
    printers.feed_count = size > 1 ? data[1] % 9 : 0;
    st.order_f = "NIAQ"[size > 2 ? data[2] % 4 : 0];

    {
        PakReader r;
        if (!pak_open(r, "C:\\T.PAK")) __builtin_trap();
        for (int n = 0; n < 2000; ++n) {
            const PakLine l = read_pak_line(r, n % 2 == 0);
            if (l.type == kEndOfFile || l.type == kReadFailed) break;
            if (l.count < 0 || l.count > kPakNumbers) __builtin_trap();
        }
        if (r.error.failed() && r.error.text().empty()) __builtin_trap();
    }

    PakError err;
    const int rc = loadpak("C:\\T.PAK", err);
    if ((rc != 0) != err.failed()) __builtin_trap();
    if (pak.count < 0 || pak.count > kPakMaxBlocks) __builtin_trap();
    for (int b = 0; b < pak.count; ++b) {
        const PakBlock& blk = pak.blocks[size_t(b)];
        if (blk.commands.size() > size_t(kPakMaxCommands)) __builtin_trap();
        if (rc == 0 && blk.rep <= 0) __builtin_trap();
        if (rc == 0 && st.order_f == 'A' && blk.ord == 0) __builtin_trap();
    }
    if (!pak.blocks[size_t(pak.count)].title.empty()) __builtin_trap();

    std::string title;
    int printer = 0;
    read_pak_title("C:\\T.PAK", title, printer, err);
    if (title.size() > kPakLineMax) __builtin_trap();

    return 0;
}
