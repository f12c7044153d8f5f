/*
 * Read-only lookups over the printer slots, the name lists and the current printer record.
 */
#include "print/printer_tables.h"

PrinterTables printers;

int printer_for_paper(int paper) {
    for (int k = 1; k <= printers.count && k <= kPrinterSlots; ++k)
        if (printers.pconfig[size_t(k)].paper == paper) return k;
    return kNoPrinterMatch;
}

const std::string& list_name(const std::vector<std::string>& list, int index) {
    static const std::string none;
    if (index < 0 || size_t(index) >= list.size()) return none;
    return list[size_t(index)];
}

bool uses_alignment_pattern() {
    // A command's text begins with its type character, so only a length above 1 means that it has
    // an argument.
    for (int k = pc_pattern_start; k <= pc_pattern_step; ++k)
        if (printers.current.commands[size_t(k)].size() > 1) return true;
    return false;
}
