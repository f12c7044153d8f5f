// kor's main selection menu.
#pragma once

// A section letter 'A'..'I', or F3, F4, Alt-P, Alt-I, Alt-R. Sets
// save_on_exit as the chosen way on requires.
int selection_menu();
// Alt-T in the menu: the version and memory figures.
void version_screen();
