// Block commands of the line editor (^K) and block files.
#pragma once
#include "addendum/line_editor.h"

// ^K in the line editor, on the editor's state `le`.
void block_command();
// Copies the marked block to the cursor; the marks then name the copy.
// False (nothing changed) when a mark is unset, the cursor lies inside the
// block or the pool has too few free lines.
bool copy_block(int section, int& line, int& column, block_marks& marks);
void delete_block(int section, int& line, int& column, block_marks& marks);
// Ask for a name (pick_file) and write or read that block file.
void write_block_file(const block_marks& marks);
void read_block_file(int section, int& line, int& column, block_marks& marks);

// ---- the same without asking -------------------------------------------------

enum block_file_result : int {
    block_file_done = 0,
    block_file_cannot_open = 1,   // missing or unreadable
    block_file_not_block = 2,     // no version word 511: ignored
    block_file_no_room = 3,       // too few free lines: nothing inserted
    block_file_cannot_write = 4,
};
block_file_result write_block_path(const char* path, const block_marks& marks);
// An empty block inserts nothing and counts as done.
block_file_result read_block_path(const char* path, int section, int& line, int& column, block_marks& marks);

// Links the chain first..last into the section at the cursor: before the
// cursor line at column 0 (the cursor line then becomes `first`), after it at
// or past its text's end, else into it, split at the column. The marks then
// name the chain. False when the split found no free line (nothing linked).
// `split_line` receives the line that took the cursor line's rest (or -1).
bool insert_chain(int section, int first, int last, int& line, int& column, block_marks& marks,
                  int* split_line = nullptr);
