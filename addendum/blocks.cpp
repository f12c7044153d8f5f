#include "addendum/blocks.h"

#include "screen/window.h"

void block_command() { not_available("Block commands"); }
bool copy_block(int, int&, int&, block_marks&) { return false; }
void delete_block(int, int&, int&, block_marks&) {}
void write_block_file(const block_marks&) {}
void read_block_file(int, int&, int&, block_marks&) {}
