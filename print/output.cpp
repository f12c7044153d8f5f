#include "print/output.h"

#include <cstring>

#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "print/printer_tables.h"
#include "print/state.h"
#include "screen/util.h"

OutputChannel prt;
OutputHooks prt_hooks;

namespace {

constexpr const char* kDevices[] = {"CON", "PRN", "LPT1", "LPT2", "LPT3", "AUX", "COM1", "COM2"};
constexpr char kCtrlZ = 0x1A;

// The message is stored first because the hook may not return. If it does, the 1 serves as the
// caller's own failure result; write_out() turns it into -1.
int fail(const std::string& message) {
    prt.error = message;
    if (prt_hooks.fatal) prt_hooks.fatal(message.c_str());
    return 1;
}

void warn(const std::string& message) {
    prt.warning = message;
    if (prt_hooks.warning) prt_hooks.warning(message.c_str());
}

std::string system_text() { return plat::dos_error_text(plat::dos_last_error()); }

// Writes n bytes; the count written or -1. A file takes a write whole or not
// at all: what a failed write left is cut off again, so the file ends with
// the last write that succeeded.
long write_out(const void* data, size_t n, const char* device_error, const char* file_error) {
    if (!prt.open) {
        if (queuing_on()) return long(n);
        return fail(prt.output_f == 'S' ? file_error : device_error), -1;
    }
    if (n == 0) return 0;  // a DOS write of nothing would cut a file
    const long w = plat::dos_write(prt.handle, data, n);
    if (w > 0) prt.last_byte = static_cast<const char*>(data)[w - 1];
    if (prt.output_f == 'H') {
        if (w < 0) return fail(device_error), -1;
        return w;
    }
    if (w != long(n)) {
        if (w > 0 && plat::dos_seek(prt.handle, prt.file_end, 0) == prt.file_end)
            plat::dos_write(prt.handle, nullptr, 0);
        return fail(file_error), -1;
    }
    prt.file_end += long(n);
    return w;
}

int set_mode(bool raw) {
    if (!prt.open || prt.output_f != 'H') return 1;
    return plat::dos_set_raw(prt.handle, raw) ? 0 : 1;
}

}  // namespace

bool queuing_on() { return to_upper_ascii(uint8_t(st.queue_f)) == 'N'; }

bool is_output_device(const std::string& name) {
    for (const char* d : kDevices)
        if (str_icmp(name.c_str(), d) == 0) return true;
    return false;
}

// The file name wins, then the printer loaded in printers.current, then the configured slot, whose
// numbers start at 1. An empty name means that none of them applies.
std::string output_name() {
    if (!st.output_file.empty()) return st.output_file;
    if (printers.current.number) return printers.current.device;
    if (st.current_printer >= 1 && st.current_printer <= kPrinterSlots)
        return printers.pconfig[size_t(st.current_printer)].device;
    return {};
}

int prtopen() {
    if (queuing_on()) return 0;
    if (prt.open && prtclose() != 0) return 1;
    if (st.resuming && st.d_block != 0xFF && prt_hooks.resume_output_name) {
        prt_hooks.resume_output_name();
        if (prt_hooks.redraw_status) prt_hooks.redraw_status();
    }
    const std::string name = output_name();
    prt.name = name;
    prt.output_f = is_output_device(name) ? 'H' : 'S';
    int h = -1;
    if (prt.output_f == 'H') {
        h = plat::dos_open(name, plat::dos_open_write);
        if (h < 0) return fail("prtopen() open error " + system_text() + " [" + name + "]");
    } else {
        h = plat::dos_exists(name) ? plat::dos_open(name, plat::dos_open_write) : plat::dos_create(name);
        const long end = h < 0 ? -1 : plat::dos_seek(h, 0, 2);
        if (end < 0) {
            const std::string text = system_text();
            if (h >= 0) plat::dos_close(h);
            return fail("prtopen() fopen error " + text + " [" + name + "]");
        }
        prt.file_end = end;
    }
    prt.handle = h;
    prt.open = true;
    prt.last_byte = 0;
    return 0;
}

int prtclose() {
    if (queuing_on() || !prt.open) return 0;
    const char mode = prt.output_f;
    const int h = prt.handle;
    // Marked closed before the DOS call, so even a failed close leaves no handle that could be
    // written to or closed a second time.
    prt.open = false;
    prt.handle = -1;
    switch (mode) {
    case 'H':
        return plat::dos_close(h) ? 0 : fail("prtclose() close error");
    case 'S':
        return plat::dos_close(h) ? 0 : fail("prtclose() fclose error");
    default:
        return fail("prtclose() bad output_f");
    }
}

int prtstr(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    return write_out(text, n, "prtstr() write error", "prtstr() fputs write error") < 0 ? 1 : 0;
}

int prtchr(int c) {
    const char b = char(c);
    return write_out(&b, 1, "prtchr() write error", "prtchr() fputc write error") < 0 ? 1 : 0;
}

long prt_fwrite(const void* data, size_t n) {
    const long w = write_out(data, n, "prt_fwrite() write error", "prt_fwrite() fwrite write error");
    // Only a device write can come back short without having failed. The warning needs debug mode
    // and a Ctrl-Z in the block; the caller gets the short count either way.
    if (w >= 0 && size_t(w) < n && st.debug_mode && std::memchr(data, kCtrlZ, n))
        warn("prt_fwrite() write error due to CTRL-Z in data");
    return w;
}

int run_printer_command(int number) {
    if (number < kFirstPrinterCommand || number > kLastPrinterCommand) return 0;
    const std::string& c = printers.current.commands[size_t(number)];
    if (c.empty() || !prt_hooks.run_command) return 0;
    return prt_hooks.run_command(c.c_str());
}

int output_start() {
    if (queuing_on()) return 0;
    // An empty stateline gives 0, so a resumed job without one sends no start command.
    const char function = st.stateline.empty() ? 0 : char(to_upper_ascii(uint8_t(st.stateline[0])));
    // Only a job that goes on after a hand-over has sent its start already:
    // C, F and Q statelines start their job from the beginning, and a printer
    // such as a PostScript one prints nothing usable without its start.
    if (st.resuming && function != 'Q' && function != 'C' && function != 'F') return 0;
    run_printer_command(pc_start);
    return 0;
}

int output_end() {
    if (queuing_on()) return 0;
    // A job whose last page ended with its form feed has ejected the sheet:
    // the end command's own form feed would only feed a blank one.
    const std::string& c = printers.current.commands[size_t(pc_end)];
    if (c.size() >= 2 && c[0] == 'C' && c[1] == '\f' && prt.open && prt.last_byte == '\f') {
        const std::string rest = "C" + c.substr(2);
        if (rest.size() > 1 && prt_hooks.run_command) prt_hooks.run_command(rest.c_str());
        return 0;
    }
    run_printer_command(pc_end);
    return 0;
}

int set_raw() { return set_mode(true); }
int set_cooked() { return set_mode(false); }
