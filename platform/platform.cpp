/*
 * Brings a program up in a fixed order: character locale, signal settings, configuration with its
 * drive maps, and the display last, so that a failure in the settings returns before the display
 * is started.
 */
#include "platform/platform.h"

#include <clocale>
#include <cstdlib>
#include <unistd.h>

#include "platform/display.h"
#include "platform/dosfs.h"
#include "platform/process.h"
#include "platform/whole_file.h"

namespace plat {

namespace {
Config g_config;
}

const Config& platform_config() { return g_config; }

bool platform_init(std::string& error) {
    // Only the character type follows the locale: numbers keep the C format.
    std::setlocale(LC_CTYPE, "");
    process_ignore_interrupts();
    process_ignore_file_size_signal();
    const char* ini = std::getenv("TARV_INI");
    if (ini && *ini) {
        WholeFile file = WholeFile::ok;
        if (!config_load(ini, g_config, error, &file)) {
            if (file != WholeFile::ok) exit_unusable_file(error);
            return false;
        }
        if (!config_apply(g_config, error)) return false;
    } else {
        g_config = Config{};
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) {
            error = "cannot read the current directory";
            return false;
        }
        // Reached when TARV_INI is unset or empty: config_apply then works on a default Config
        // with this one drive set.
        g_config.drives['C'] = cwd;
        if (!config_apply(g_config, error)) return false;
    }
    return display_start(error);
}

}  // namespace plat
