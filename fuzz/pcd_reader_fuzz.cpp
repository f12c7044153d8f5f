// Printer files of any content: loadpaper() and loadpt() must stay within
// every table and limit, and a file they accept must name only records,
// feeds, papers and kinds it defines.
#include <string>

#include "fuzz/fuzz_support.h"
#include "pak/pcd.h"
#include "print/printer_tables.h"
#include "print/state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    return 0;
}

namespace {

// Zero stands for no entry and passes even for an empty table. With a size of 3, the numbers 0, 1
// and 2 pass, while 3 and -1 do not.
bool names_one(int number, size_t size) { return number == 0 || (number > 0 && size_t(number) < size); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::put("T.PCD", data, size);
    // Only st is reset here. printers keeps what the previous input left, so the zero counts
    // required after a refusal have to come from the loader.
    st = PrintState{};
    PakError err;
    const int rc = loadpaper_from("C:\\T.PCD", err);
    if ((rc != 0) != err.failed()) __builtin_trap();
    if (err.failed() && err.text().empty()) __builtin_trap();
    if (printers.count < 0 || printers.count > kPrinterSlots) __builtin_trap();
    if (printers.record_count < 0 || printers.record_count > kMaxPrinterRecords) __builtin_trap();
    if (printers.kinds.size() > size_t(kMaxKindNames) || printers.second_names.size() > size_t(kMaxSecondNames) ||
        printers.feeds.size() > size_t(kMaxFeedNames) || printers.papers.size() > size_t(kMaxPaperNames))
        __builtin_trap();
    if (rc != 0) {
        if (printers.count != 0 || printers.record_count != 0) __builtin_trap();
        return 0;
    }
    // Slots and records both count from 1, so index 0 is not checked here.
    for (int k = 1; k <= printers.count; ++k) {
        const PrinterSlot& s = printers.pconfig[size_t(k)];
        if (s.record < 1 || s.record > printers.record_count) __builtin_trap();
        if (!names_one(s.feed, printers.feeds.size()) || !names_one(s.paper, printers.papers.size()) ||
            !names_one(s.kind, printers.kinds.size()) || s.kind > kMaxPrinterKind)
            __builtin_trap();
        if (s.name != printers.record_names[size_t(s.record)]) __builtin_trap();
    }
    // Every record the file has, and numbers it has not.
    for (int r = -1; r <= printers.record_count + 1; ++r) {
        // A fresh error for each number keeps the failure of one from showing up in the next.
        PakError e;
        const int n = loadpt(r, e);
        if ((n == 0) != e.failed()) __builtin_trap();
        // Success returns the number asked for and failure returns 0. With 3 records, r runs from
        // -1 to 4.
        if (n != 0 && (n != r || printers.current.number != r)) __builtin_trap();
        // A failed load must also clear the current record, or the one loaded before would pass
        // for it.
        if (n == 0 && printers.current.number != 0) __builtin_trap();
        if (n != 0 && printers.current.name != printers.record_names[size_t(r)]) __builtin_trap();
        if (n != 0 && printers.current.device != printers.record_devices[size_t(r)]) __builtin_trap();
    }
    // The last number tried was one past the record count, so both calls run in the state that
    // attempt left. Their results are not looked at.
    uses_alignment_pattern();
    printer_order(0);
    return 0;
}
