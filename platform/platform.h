// Start-up of the platform for a program: settings, maps, display, keyboard.
//   TARV_INI   host path of the installation's INI file. Without it drive C:
//              is the current directory and no devices are mapped.
#pragma once
#include <string>
#include "platform/config.h"

namespace plat {

// Reads the settings, applies the maps, starts the display (terminal or
// headless), ignores the interrupt keys and the file-size signal and sets
// LC_CTYPE from the environment. False with a one-line message saying what
// to fix. A settings file or key script that cannot be taken at all (a FIFO,
// a device, a directory, too large) ends the program with exit_unusable_file.
bool platform_init(std::string& error);
// The settings read by platform_init (defaults when there was no INI file).
const Config& platform_config();

}  // namespace plat
