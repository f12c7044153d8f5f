// Macro substitution in PAK commands: words between ampersands that stand for
// the job's files, directories and values. replace() expands the general
// macros and hands its result to hard_replace(), which expands the macros of
// the photo pages.
#pragma once
#include <cstddef>

// The result buffer every caller uses; a larger one is refused.
constexpr size_t kMacroBufSize = 127;

// Expands `src` into `result` (`size` bytes, at most kMacroBufSize: more is
// the fatal error "replace() hstr[] to small"). The result always holds the
// text, expanded or copied, unless the expansion failed: then it is empty, a
// warning names the block and command of the run, and nothing is returned.
// Returns `result` when either pass expanded anything, else nullptr.
char* replace(const char* src, char* result, size_t size);

// The second pass alone: the photo-page macros and "&&". Returns `result`
// when it expanded anything; on an unknown name it warns, empties `result`
// and returns nullptr.
char* hard_replace(const char* src, char* result, size_t size);
