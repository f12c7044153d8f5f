// DOS character devices. CON PRN LPT1 LPT2 LPT3 AUX COM1 COM2 NUL (any case,
// no extension, with or without a trailing colon) map by setting to:
//   file:<DOS or host path>   appended to
//   pipe:<command line>       a program run without a shell, fed on stdin
//   node:<host device>        a device node (/dev/usb/lp0, /dev/ttyS0)
//   console                   the screen (teletype)
//   null                      nothing
// Unmapped PRN/LPTn/COMn/AUX fail to open (device not ready); CON is the
// console and NUL nothing.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The canonical device name ("LPT1") when `name` names a device, else "".
std::string device_name(std::string_view name);

void devices_map(const std::string& device, const std::string& mapping);
void devices_unmap_all();
// False with a message when a mapping text is not understood.
bool device_mapping_valid(const std::string& mapping, std::string& error);

// Opens a device for writing; returns a device id >= 0 or -1 (dos_last_error).
int device_open(std::string_view device);
// Writes through the device. In cooked mode the write stops at Ctrl-Z and the
// short count is returned. A device or medium error goes to the installed
// critical-error handler, which may retry, fail (-1 returned) or end.
long device_write(int id, const void* buf, size_t n);
bool device_close(int id);
bool device_set_raw(int id, bool raw);
bool device_is_raw(int id);

}  // namespace plat
