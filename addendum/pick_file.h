// The block file pick list: a file of DOCPATH chosen from a list or typed.
#pragma once

// The chosen path's length, 0 on Esc (or Enter on an empty name). With
// names_only the path always lies in DOCPATH: only a name of letters and
// digits can be typed and the directory never changes; without it a drive,
// a directory or a pattern typed changes the list.
int pick_file(char* out, int size, const char* prompt, bool names_only);
// A full path from a base path (may be empty) and a typed name; empty when
// the name is empty or the path would not fit in `size`.
void complete_file_name(char* out, int size, const char* base, const char* typed);
