/*
 * Keeps the one installed display backend and passes suspend, resume and stop on to it through a
 * table of optional function pointers. Starting looks at the environment first and does nothing
 * when a backend is already in place. The suspended flag makes a repeated suspend or an unmatched
 * resume do nothing.
 */
#include "platform/display.h"

#include <cstdlib>
#include <cstring>

#include "platform/headless.h"
#include "platform/terminal.h"

namespace plat {

namespace {
DisplayKind g_kind = DisplayKind::none;
DisplayOps g_ops;
bool g_suspended = false;
}  // namespace

void display_install(DisplayKind kind, const DisplayOps& ops) {
    g_kind = kind;
    g_ops = ops;
    g_suspended = false;
    video_invalidate();
}

DisplayKind display_kind() { return g_kind; }
const DisplayOps& display_ops() { return g_ops; }

static bool headless_requested() {
    const char* v = std::getenv("TARV_HEADLESS");
    return v && *v && std::strcmp(v, "0") != 0;
}

bool display_start(std::string& error) {
    if (g_kind != DisplayKind::none) return true;
    if (headless_requested()) {
        WholeFile file = WholeFile::ok;
        if (headless_start_from_env(error, &file)) return true;
        if (file != WholeFile::ok) exit_unusable_file(error);
        return false;
    }
    return terminal_start(error);
}

void display_suspend() {
    if (g_suspended || g_kind == DisplayKind::none) return;
    // Pending cells must go out while the backend still holds the screen, so the flush comes
    // before suspend.
    video_flush();
    if (g_ops.suspend) g_ops.suspend();
    g_suspended = true;
}

void display_resume() {
    if (!g_suspended) return;
    if (g_ops.resume) g_ops.resume();
    g_suspended = false;
    // Something else may have written to the terminal meanwhile.
    video_invalidate();
    video_flush();
}

void display_stop() {
    if (g_kind == DisplayKind::none) return;
    if (!g_suspended) video_flush();
    if (g_ops.stop) g_ops.stop();
    g_kind = DisplayKind::none;
    g_ops = DisplayOps{};
    g_suspended = false;
}

}  // namespace plat
