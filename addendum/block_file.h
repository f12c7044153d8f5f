// Block files: a piece of addendum text kept in a file of its own. The
// layout: the version word 511 and the word 1 (little-endian), the text
// (CR LF after a paragraph's last line, a space between the lines of a
// paragraph), then a NUL and a 0x1A byte that end it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "addendum/line_editor.h"

constexpr int kBlockFileVersion = 511;

// The marked block of the line pool as the bytes of a block file (only the
// version words and the end mark when a mark is unset).
std::vector<uint8_t> block_file_bytes(const block_marks& marks);

// A new line that is never `lone`, a line of the caller's that is linked to
// nothing yet and so looks free. Empty text and flags; -1 when the pool is full.
int alloc_line_keeping(int lone);
// Frees a chain of lines from `first` along `next`.
void free_chain(int first);

// Reading a block file's text into a chain of new lines that belongs to no
// section yet. While it is built the chain hangs behind a line of its own, so
// that no line of it ever looks free or like a section's first line.
struct block_reader {
    int section = -1;
    int anchor = -1;   // the line the chain hangs behind
    int line = -1;     // the line being filled
    bool ended = false;   // the end mark was read
    bool full = false;    // the pool ran out: everything was given back
};
enum block_read_result : int { block_read_ok = 0, block_read_empty = 1, block_read_no_room = 2 };

// False when not even the first lines could be had.
bool block_reader_begin(block_reader& r, int section);
// Takes the bytes that follow the version words. False once the end mark
// has been read or the pool ran out (the rest is not needed).
bool block_reader_feed(block_reader& r, const uint8_t* bytes, size_t n);
// The chain: first and last line (block_read_ok), nothing when the block held
// no text or the pool ran out (its lines are given back).
block_read_result block_reader_finish(block_reader& r, int& first, int& last);

// The whole of a block file in memory: a chain as block_reader_finish gives
// it; block_read_empty also for bytes that are not a block file.
block_read_result block_file_lines(int section, const uint8_t* data, size_t n, int& first, int& last);
// Whether the bytes start with the version words of a block file.
bool is_block_file(const uint8_t* data, size_t n);
