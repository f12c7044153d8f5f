// DOS character devices. CON PRN LPT1 LPT2 LPT3 AUX COM1 COM2 NUL (any case,
// no extension, with or without a trailing colon, also as the last component
// of a path: "C:\DATA\PRN" is the printer) map by setting to:
//   file:<DOS or host path>   appended to, created if needed; a path starting
//                             with '/' is a host path, anything else a DOS
//                             path resolved when the device is opened
//   pipe:<command line>       a program run without a shell (split at blanks,
//                             found through PATH), fed on stdin, its output
//                             thrown away; closing the device waits for it
//   cups:<queue> [convert]    the CUPS queue through lp, run without a shell:
//                             lp -s -d QUEUE -o raw (the bytes reach the
//                             printer as they are), with convert lp -s -d
//                             QUEUE (CUPS converts PostScript and text for
//                             the printer); the queue must be a plain queue
//                             name; lp finds the server as it always does
//                             (CUPS_SERVER, client.conf)
//   node:<host device>        a device node (/dev/usb/lp0, /dev/ttyS0)
//   console                   the screen (teletype)
//   null                      nothing
// PRN without a mapping of its own is LPT1 (and LPT1 PRN); AUX and COM1 the
// same. Unmapped PRN/LPTn/COMn/AUX fail to open with dos_not_ready (the printer is
// not set up, so asking to retry would not help); CON is the console and NUL
// nothing. Devices open in cooked mode, as in DOS.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The canonical device name ("LPT1") when `name` names a device, else "".
std::string device_name(std::string_view name);

// A plain CUPS queue name: letters, digits, '_', '-' and '.', starting with a
// letter, a digit or '_' (so that lp never reads it as an option), 1-127.
bool cups_queue_name_valid(std::string_view name);

void devices_map(const std::string& device, const std::string& mapping);
void devices_unmap_all();
// False with a message when a mapping text is not understood.
bool device_mapping_valid(const std::string& mapping, std::string& error);

// Opens a device for writing; returns a device id >= 0 or -1 (dos_last_error).
int device_open(std::string_view device);
// Writes through the device. In cooked mode the write stops at Ctrl-Z and the
// short count is returned. A device or medium error goes to the installed
// critical-error handler, which may retry (the rest is written again), fail
// (-1 returned, dos_last_error the DOS error of the errno; a file mapping
// keeps nothing of the failed write) or end. A program
// behind pipe: that has gone is an EPIPE, never a signal.
long device_write(int id, const void* buf, size_t n);
// False when closing fails or the program behind pipe: did not end with exit
// code 0 (dos_write_fault): the output did not reach the printer.
bool device_close(int id);
bool device_set_raw(int id, bool raw);
bool device_is_raw(int id);

}  // namespace plat
