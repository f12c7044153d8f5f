/*
 * Ties a program to the launch block, the memory through which programs pass commands and a module
 * code to each other. attach_launch_block has to come first: it maps the block, checks it and
 * registers it. The other functions then ask for the block on each call and cope with having none:
 * access is denied, reading a command fails, and writes do nothing.
 */
#include "launch/launch.h"

#include <cstring>
#include <string>

#include "platform/launch_block.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace {
// A null text writes an empty command. A text of 124 characters puts its two NULs at bytes 124 and
// 125, the last of the 126-byte buffer.
int set_command(size_t offset, const char* text) {
    uint8_t* block = launch_head();
    if (!block) return 0;
    const size_t n = text ? std::strlen(text) : 0;
    if (n > kMaxCommand) {
        // Cutting it short would hand on a different command.
        std::string msg = "Command too long (" + std::to_string(n) + " characters, at most " +
                          std::to_string(kMaxCommand) + "): not handed on";
        put_text(23, 0, msg.c_str(), 9);
        put_text(24, 0, "Press any key", 9);
        get_key();
        return 1;
    }
    uint8_t* dst = block + offset;
    if (n) std::memcpy(dst, text, n);
    dst[n] = 0;
    dst[n + 1] = 0;
    return 0;
}
}  // namespace


void attach_launch_block(uint8_t module_code) {
    uint8_t* block = plat::launch_block_map();
    if (!block || block[plat::lb::kMarker] != plat::kLogonMarker)
        fatal_exit(1, "MUST RUN WITH TARVRUN");
    // Looked at only after the marker matched, since without it the byte means nothing. The block
    // is registered once both checks have passed.
    if (block[plat::lb::kModuleCode] != module_code) fatal_exit(1, "Improper Logon");
    launch_set_block(block);
}

void check_access() {
    const uint8_t* data = launch_data();
    // 0x05 is bits 0 and 2: flags of 0x0A are refused, 0x0C get in.
    if (!data || !(data[plat::lb::kAccessFlags] & 0x05)) fatal_exit(255, "Access Denied");
}

int set_next_command(const char* text) { return set_command(plat::lb::kNextCommand, text); }
int set_return_command(const char* text) { return set_command(plat::lb::kReturnCommand, text); }

int get_return_command(char* buf, size_t size) {
    if (!buf || size == 0) return -1;
    buf[0] = 0;
    const uint8_t* block = launch_head();
    if (!block) return -1;
    const uint8_t* src = block + plat::lb::kReturnCommand;
    const size_t n = strnlen(reinterpret_cast<const char*>(src), plat::lb::kCommandSize);
    // strnlen stops at kCommandSize, so a command without a closing NUL is refused here too. The
    // first test keeps room for the NUL: a buf of 10 bytes takes at most 9 characters.
    if (n >= size || n >= plat::lb::kCommandSize) return -1;
    std::memcpy(buf, src, n);
    buf[n] = 0;
    return int(n);
}

void set_module_code(uint8_t code) {
    uint8_t* block = launch_head();
    if (block && block[plat::lb::kMarker] == plat::kLogonMarker)
        block[plat::lb::kModuleCode] = code;
}
