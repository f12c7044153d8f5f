#include "pkor/print_job.h"

#include "pak/pak.h"
#include "pkor/messages.h"
#include "print/state.h"

void job_prepare() {}

void job_load_printer() {}

bool job_load_pak(const char* path) {
    PakError err;
    if (loadpak(path, err) != 0) errmsg(err);
    pak_warning(err);
    return true;
}

bool job_open(int) {
    warning("Printing is not available in this version");
    return false;
}

int job_run(int, int, const char*, int) { return 27; }

void job_close() {}

bool job_stop_hit() { return false; }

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
