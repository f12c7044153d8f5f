/*
 * Puts the menus' job steps on the print engine and the output functions. The record is loaded
 * first, then the page order and the PAK; job_open() checks the paper and opens the output,
 * job_run() may follow many times, and job_close() ends it. Parser errors go to errmsg(), which
 * does not return, so job_open() gives false just for an output that did not open.
 */
#include "pkor/print_job.h"

#include "pak/interpreter.h"
#include "pak/pak.h"
#include "pak/pcd.h"
#include "pkor/messages.h"
#include "print/output.h"
#include "print/state.h"

namespace {

bool valid_slot(int slot) { return slot >= 1 && slot <= printers.count; }

void load_record() {
    // Slots count from 1; with no valid one the loaded record stays as it is.
    if (!valid_slot(st.current_printer)) return;
    PakError err;
    if (loadpt(printers.pconfig[size_t(st.current_printer)].record, err) == 0) errmsg(err);
}

}  // namespace

void job_prepare() {
    load_record();
    printer_order(0);
}

void job_load_printer() { load_record(); }

bool job_load_pak(const char* path) {
    propak(path, kRunLoadOnly, false, 0, 0);
    return true;
}

bool job_open(int block) {
    // The prompt may have made another printer current since its record
    // was read.
    if (valid_slot(st.current_printer) &&
        printers.current.number != printers.pconfig[size_t(st.current_printer)].record)
        load_record();
    PakError err;
    if (config_ok(block, err) != 0) errmsg(err);
    if (prtopen() != 0) return false;
    output_start();
    return true;
}

int job_run(int row, int col, const char* path, int mode) { return doprint(row, col, path, mode); }

void job_close() {
    // The end command needs the output still open, so it goes before prtclose().
    output_end();
    prtclose();
}

bool job_stop_hit() { return stop_key_hit(); }

void restore_page_order() { printer_order(1); }

std::string current_device() {
    return valid_slot(st.current_printer) ? printers.pconfig[size_t(st.current_printer)].device : "";
}

std::string slot_description(int slot) {
    const PrinterSlot& s = printers.pconfig[size_t(slot)];
    return s.name + " / " + list_name(printers.feeds, s.feed) + " / " + list_name(printers.papers, s.paper);
}
