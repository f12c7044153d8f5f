// The block file pick list: a file of DOCPATH chosen from a list or typed.
#pragma once

// The chosen path's length, 0 on Esc. With names_only the path always lies
// in DOCPATH.
int pick_file(char* out, int size, const char* prompt, bool names_only);
// A full path from a base path (may be empty) and a typed name.
void complete_file_name(char* out, int size, const char* base, const char* typed);
