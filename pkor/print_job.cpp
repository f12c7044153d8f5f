#include "pkor/print_job.h"

#include "pak/interpreter.h"
#include "pak/pak.h"
#include "pkor/messages.h"
#include "print/state.h"

// The printer records and the output channel come with the printer tables;
// until then the engine writes to the current printer's device itself.
void job_prepare() {}

void job_load_printer() {}

bool job_load_pak(const char* path) {
    propak(path, kRunLoadOnly, false, 0, 0);
    return true;
}

bool job_open(int) { return true; }

int job_run(int row, int col, const char* path, int mode) { return doprint(row, col, path, mode); }

void job_close() {}

bool job_stop_hit() { return stop_key_hit(); }

void restore_page_order() { st.order_f = st.saved_order; }

std::string current_device() {
    const int slot = st.current_printer;
    if (slot < 1 || slot > printers.count) return "";
    return printers.pconfig[size_t(slot)].device;
}

std::string slot_description(int slot) {
    const PrinterSlot& s = printers.pconfig[size_t(slot)];
    return s.name + " / " + " / ";
}
