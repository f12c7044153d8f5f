// Launch blocks of any content, as a program or a hostile process may leave
// them: every field read from the block stays within its own bytes, and what
// is built from it (file names, zero texts, number texts, command lines)
// stays within the buffers it goes to.
#include <cstring>
#include <string>

#include "form/product.h"
#include "fuzz/fuzz_support.h"
#include "launch/launch.h"
#include "platform/launch_block.h"
#include "screen/number.h"
#include "screen/screen.h"
#include "screen/util.h"
#include "tools/tarvrun/tarvrun.h"

namespace {

// The block, then guard bytes that nothing may touch.
constexpr size_t kGuard = 64;
// The first kLaunchBlockSize bytes are the block; the rest must still hold 0xA5 when a run ends.
uint8_t g_block[plat::kLaunchBlockSize + kGuard];

// The caller must have filled the whole range with 0xA5 beforehand; the first byte that differs
// traps.
void check_guard(const uint8_t* from, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (from[i] != 0xA5) __builtin_trap();
}

void check_commands() {
    char small[8], exact[plat::lb::kCommandSize], big[200];
    // Three sizes drive the same call: 8 bytes is too small for all but the shortest commands, the
    // second matches the field, and 200 is fixed.
    for (auto [buf, size] : {std::pair<char*, size_t>{small, sizeof small},
                             {exact, sizeof exact}, {big, sizeof big}}) {
        // A non-zero fill means that any NUL found afterwards was written by the call.
        std::memset(buf, 0x5A, size);
        const int n = get_return_command(buf, size);
        // A negative result must leave an empty text. Otherwise n is the text's length with room
        // for the NUL, so the 8-byte buffer allows at most 7.
        if (n < 0 ? buf[0] != 0 : (size_t(n) >= size || std::strlen(buf) != size_t(n)))
            __builtin_trap();
        if (n > int(kMaxCommand) + 1) __builtin_trap();
    }
    const std::string next =
        tarvrun::block_text(g_block, plat::lb::kNextCommand, plat::lb::kCommandSize);
    // Equality passes, because a field may be full to its last byte with no NUL.
    if (next.size() > plat::lb::kCommandSize) __builtin_trap();
    (void)tarvrun::classify_command(next);
}

void check_paths() {
    using namespace plat::lb;
    const uint8_t* d = launch_data();
    for (int k = 0; k < kPathCount; ++k) {
        if (tarvrun::entry_path(d, k).size() > kDriveSize + kDirSize) __builtin_trap();
        const int r = make_entry_path(k, "JONES.KOR");
        const size_t n = strnlen(util.report_path, sizeof util.report_path);
        // A length equal to the buffer size means no NUL was found. A refused path must also leave
        // report_path empty, so no earlier path is left behind.
        if (n >= sizeof util.report_path || (r != 0 && n != 0)) __builtin_trap();
    }
    for (int j = kDrawProgram; j <= kPrintProgram; ++j)
        if (tarvrun::program_record(d, j).size() > kDriveSize + kDirSize + kProgNameSize)
            __builtin_trap();
}

void check_numbers(const uint8_t* data, size_t size) {
    for (int cls = 0; cls < 16; ++cls) {
        for (int print = 0; print < 2; ++print) {
            // Eight characters and a NUL take 9 bytes; the guard starts right after them.
            char zero[9 + kGuard];
            std::memset(zero, 0xA5, sizeof zero);
            get_zero_text(cls, print, zero);
            if (std::strlen(zero) > 8) __builtin_trap();
            check_guard(reinterpret_cast<uint8_t*>(zero) + 9, kGuard);
        }
    }
    // A zero and a value from the input, at a few widths and formats.
    double value = 0.0;
    // Shorter input leaves value at 0.0, so zero is formatted twice. The bytes are copied as they
    // are, so NaN and infinity can occur too.
    if (size >= plat::kLaunchBlockSize + sizeof value)
        std::memcpy(&value, data + plat::kLaunchBlockSize, sizeof value);
    const uint8_t fmt = size > 2 ? data[size - 1] : 0x26;
    const uint8_t ftype = size > 2 ? data[size - 2] : 0;
    for (int width : {1, 3, 8, 15, kMaxNumberWidth, kMaxNumberWidth + 5}) {
        for (double v : {0.0, value}) {
            char out[kMaxNumberWidth + 1 + kGuard];
            std::memset(out, 0xA5, sizeof out);
            format_number(v, out, width, fmt, ftype);
            // Widths above kMaxNumberWidth are held to it: for kMaxNumberWidth + 5 the text may
            // still have only kMaxNumberWidth characters.
            const size_t limit = size_t(width < kMaxNumberWidth ? width : kMaxNumberWidth);
            if (std::strlen(out) > limit) __builtin_trap();
            check_guard(reinterpret_cast<uint8_t*>(out) + kMaxNumberWidth + 1, kGuard);
            (void)parse_number(out, int(limit));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    plat::headless_throw_on_exhaustion(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Zeroing first gives short input a defined rest: 10 bytes of input set bytes 0 to 9 and the
    // others stay 0.
    std::memset(g_block, 0, plat::kLaunchBlockSize);
    std::memset(g_block + plat::kLaunchBlockSize, 0xA5, kGuard);
    std::memcpy(g_block, data, size < plat::kLaunchBlockSize ? size : plat::kLaunchBlockSize);
    launch_set_block(g_block);
    try {
        for (int colour = 0; colour < 16; ++colour) (void)colour_attr(colour);
        check_commands();
        check_paths();
        check_numbers(data, size);
        // prod outlives a run, so each run starts from the same version text.
        std::strcpy(prod.release_version, "1.63.??");
        read_product_info();
        if (strnlen(prod.release_version, sizeof prod.release_version) > 15) __builtin_trap();
    } catch (const plat::ScriptExhausted&) {
        // Nothing that reads the block waits for a key.
        __builtin_trap();
    }
    check_guard(g_block + plat::kLaunchBlockSize, kGuard);
    launch_set_block(nullptr);
    return 0;
}
