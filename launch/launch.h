// The launch block as the programs see it: the handshake, the command
// buffers and the module code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/launch_block.h"

// The handshake. Does not return on failure: "MUST RUN WITH TARVRUN" or
// "Improper Logon" through fatal_exit with code 1.
void attach_launch_block(uint8_t module_code);

// kor and pkor run only when access_flags grants bit 0 or bit 2; otherwise
// "Access Denied", exit code 255.
void check_access();

// Longest command a buffer holds: 126 bytes less the two closing NULs.
constexpr size_t kMaxCommand = 124;

// Write text, a NUL and one more NUL into next_command / return_command.
// A longer text is refused with a message and nothing is written (0 = done,
// 1 = refused). Without a block nothing happens (0).
int set_next_command(const char* text);
int set_return_command(const char* text);
// Copies return_command into buf (size bytes). Returns its length, or -1
// when there is no block or it does not fit (buf then holds "").
int get_return_command(char* buf, size_t size);
// Writes module_code, only when the block carries the launcher's marker.
void set_module_code(uint8_t code);
