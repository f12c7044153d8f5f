// Block commands of the line editor (^K) and block files.
#pragma once
#include "addendum/line_editor.h"

// ^K in the line editor, on the editor's state `le`.
void block_command();
bool copy_block(int section, int& line, int& column, block_marks& marks);
void delete_block(int section, int& line, int& column, block_marks& marks);
void write_block_file(const block_marks& marks);
void read_block_file(int section, int& line, int& column, block_marks& marks);
