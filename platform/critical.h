// The critical-error interrupt: a device or medium error calls the installed
// handler with a DOS-style critical error code (0 write-protected, 2 not
// ready, 9 printer out of paper, 10 write fault, 12 general failure, ...)
// and the device name; the handler answers retry, fail or end.
#pragma once
#include <string>

namespace plat {

enum class CriticalAnswer { retry, fail, end };

struct CriticalError {
    int code;                 // low byte of the DOS error code (DI)
    std::string device;       // "LPT1", or "" for a disk
    char drive = 0;           // 'C' for a disk error
    unsigned attribute = 0;   // device attribute word
    int extended = 0;         // extended error (DOS error number)
};

using CriticalHandler = CriticalAnswer (*)(const CriticalError&);
// nullptr restores the default (fail).
void critical_install(CriticalHandler handler);
// Asks the handler; `end` never returns (the handler ends the program, or
// dos_exit(1) when it returns `end`). An error raised while the handler runs
// is failed without asking it again.
CriticalAnswer critical_raise(const CriticalError& err);
// errno of a failed device write -> critical error code: EROFS 0; ENXIO,
// ENODEV, ENOENT, EPIPE, EAGAIN, ETIMEDOUT 2; ENOSPC 9 (a printer port reports
// paper out as ENOSPC; a device mapped to a file says 10 itself); EIO,
// EDQUOT, EFBIG 10; anything else 12.
int critical_code_from_errno(int err);

}  // namespace plat
