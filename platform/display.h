// The display backend behind the cell buffer: the real terminal (ncursesw) or
// the headless screen used by tests. Chosen once by display_start().
#pragma once
#include <cstdint>
#include <string>
#include "platform/video.h"

namespace plat {

enum class DisplayKind { none, terminal, headless };

struct DisplayOps {
    // Show the cells; `full` asks for a repaint of every cell.
    void (*present)(const CellBuffer& cells, const CursorState& cursor, bool full) = nullptr;
    // Give the terminal back (before a child program or at exit) and take it again.
    void (*suspend)() = nullptr;
    void (*resume)() = nullptr;
    void (*stop)() = nullptr;
};

// Installs a backend. The terminal backend registers itself with this.
void display_install(DisplayKind kind, const DisplayOps& ops);
DisplayKind display_kind();
const DisplayOps& display_ops();

// Starts the display chosen by the environment: TARV_HEADLESS=1 selects the
// headless screen, anything else the terminal. Returns false with a one-line
// message in `error` when the terminal cannot be used.
bool display_start(std::string& error);
void display_suspend();
void display_resume();
void display_stop();

}  // namespace plat
