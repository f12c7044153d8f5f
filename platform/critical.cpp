#include "platform/critical.h"

#include <cerrno>

#include "platform/process.h"

namespace plat {

namespace {
CriticalHandler g_handler = nullptr;
bool g_in_handler = false;
}  // namespace

void critical_install(CriticalHandler handler) { g_handler = handler; }

CriticalAnswer critical_raise(const CriticalError& err) {
    // A device error inside the handler (its own screen output failing) must
    // not ask the handler again: that would never end.
    if (g_in_handler || !g_handler) return CriticalAnswer::fail;
    struct Busy {
        Busy() { g_in_handler = true; }
        ~Busy() { g_in_handler = false; }
    } busy;
    CriticalAnswer answer = g_handler(err);
    if (answer == CriticalAnswer::end) dos_exit(1);
    return answer;
}

int critical_code_from_errno(int err) {
    switch (err) {
    case EROFS: return 0;        // write-protected
    case ENXIO:
    case ENODEV:
    case ENOENT:
    case EPIPE:                  // the program we print through has gone
    case EAGAIN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENOTCONN: return 2;     // device not ready
    case ENOSPC: return 9;       // the printer port says paper out this way
    case EIO:
    case EDQUOT:
    case EFBIG: return 10;       // write fault
    default: return 12;          // general failure
    }
}

}  // namespace plat
