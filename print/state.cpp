#include "print/state.h"

#include "screen/util.h"

PrintState st;
PrinterTables printers;
std::array<SinglePageMenu, 2> spage;

void unlock_settings() {
    st.stage_f = char(to_upper_ascii(st.stage_f));
    st.queue_f = char(to_upper_ascii(st.queue_f));
    st.order_f = char(to_upper_ascii(st.order_f));
    st.spawn_f = char(to_upper_ascii(st.spawn_f));
    st.copies_f = 'N';
}

int printer_for_paper(int paper) {
    for (int k = 1; k <= printers.count && k < int(printers.pconfig.size()); ++k)
        if (printers.pconfig[size_t(k)].paper == paper) return k;
    return kNoPrinterMatch;
}
