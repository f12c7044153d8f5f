// Handing the report to the drawing programs and back.
#pragma once

// The draw menu of the selection menu.
void draw_menu();
// kor started with DRAW or APEX: hand the report to that drawing program.
void draw_hand_off(const char* word);
