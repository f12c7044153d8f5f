/*
 * Both entry points pass one shared label to not_available; the hand-off word is ignored.
 */
#include "addendum/drawing.h"

#include "screen/window.h"

namespace {
constexpr const char* kDrawing = "Handing the report to a drawing program";
}  // namespace

void draw_menu() { not_available(kDrawing); }
void draw_hand_off(const char*) { not_available(kDrawing); }
