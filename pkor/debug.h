// pkor's debug mode: switched by a code FEh or FFh and three letters, or by
// environment variables; its keys trace the PAK run, dump the print data,
// walk the heap, open a shell and change the colours. All of it only when
// the installation's settings allow debug mode.
#pragma once
#include <cstdint>

// Whether the settings allow debug mode at all.
bool debug_allowed();
// Carries out a debug function for the key (the switch sequence in any mode,
// the others in debug mode). True when the key was one: the caller redraws.
bool debug_key(uint16_t key);
// When the menus start: the first variable switches debug mode on.
void debug_at_menu_start();
// After a stateline was read: its debug and trace flags count only when
// debug mode is allowed; the second variable switches both on.
void debug_from_stateline(bool debug, bool trace);

// The built-in colour tables of Alt-1, Alt-2 and Alt-3.
extern const uint8_t kDebugColours[3][16];
