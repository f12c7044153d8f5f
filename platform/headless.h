// The headless screen and the scripted keyboard, for tests in-process and for
// whole programs driven through the environment:
//   TARV_HEADLESS=1          use the headless screen instead of the terminal
//   TARV_KEYS=<script>       the key script (below)
//   TARV_KEYS_FILE=<path>    the key script, read from a file and shared by
//                            every program of the run: a key read is taken
//                            out of the file (blanked in place), so a program
//                            that starts later (the launcher's next command)
//                            goes on from there
//   TARV_SCREEN_LOG=<path>   append the screen to this file at every wait for a key
// Script: keys separated by blanks. A key name ("F3", "Alt-P", "Enter",
// "0x3B00"), or text in double quotes typed character by character ("\"" and
// "\\" inside). Keys inside [ ] are already waiting when the program looks
// (kbd_available is true); every other key arrives only once the program
// waits for it. When the script runs out at a wait, the program ends with
// kScriptExhaustedExit after logging the screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/whole_file.h"

namespace plat {

constexpr int kScriptExhaustedExit = 86;

struct ScriptKey {
    uint16_t code;
    bool waiting;  // typed ahead: available before the program waits
};

// Parses a key script; false with a message naming the bad token.
bool parse_key_script(std::string_view script, std::vector<ScriptKey>& out, std::string& error);

// Installs the headless screen and keyboard with the given script.
void headless_start(const std::vector<ScriptKey>& script, const std::string& log_path = {});
// Starts headless mode from TARV_KEYS / TARV_KEYS_FILE / TARV_SCREEN_LOG.
// False with a message when the script cannot be read or parsed;
// `file_status` says whether the script file itself was unusable (not a
// regular file, too large, unreadable).
bool headless_start_from_env(std::string& error, WholeFile* file_status = nullptr);
// The script as text again (what is left of a shared script file).
std::string format_key_script(const std::vector<ScriptKey>& keys);
// Adds keys to the end of the script (tests).
void headless_add_keys(const std::vector<ScriptKey>& keys);
// What is left of the script.
size_t headless_keys_left();
// In-process tests: when the script runs out, throw instead of exiting.
struct ScriptExhausted {};
void headless_throw_on_exhaustion(bool on);

// The screen as 25 lines of UTF-8 text (CP437 glyphs), trailing blanks kept.
std::string screen_text();
std::string screen_row(int row);
// Attribute dump: 25 lines of 160 hex digits.
std::string screen_attrs();
// Number of times the display was presented (waits, flushes).
int headless_present_count();

}  // namespace plat
