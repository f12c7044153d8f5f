// The configuration menu: the current printer and the print settings the
// printer file did not lock (copies, stage, queuing, page order).
#pragma once
#include <cstdint>

// Acts on `first_key` first (0: none), then on the keys typed: kMenuEsc
// back to the menu, kMenuF3 (entered from the main menu only) to leave.
int config_menu(uint16_t first_key);
