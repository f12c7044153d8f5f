// pkor's own screen for device and medium errors, in place of the system's
// abort/retry/fail prompt.
#pragma once
#include "platform/critical.h"

// R retries, F fails the operation; Q ends the program through its exit.
plat::CriticalAnswer critical_error(const plat::CriticalError& err);
// Installs critical_error as the handler (the menus do it when they start).
void install_critical_error();

// The extended error information shown on the screen.
struct ExtendedError {
    unsigned extended = 0, error_class = 0, action = 0, locus = 0;
};
ExtendedError extended_error_of(const plat::CriticalError& err);
// The name of a critical error code (its low byte).
const char* critical_error_name(int code);
