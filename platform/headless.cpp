#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/video.h"

namespace plat {

namespace {
std::deque<ScriptKey> g_keys;
std::string g_log_path;
std::string g_shared_path;   // script file shared with the programs we start
bool g_throw = false;
int g_presents = 0;
int g_waits = 0;

void log_screen(const char* why) {
    if (g_log_path.empty()) return;
    FILE* f = std::fopen(g_log_path.c_str(), "a");
    if (!f) return;
    const CursorState& c = video_cursor();
    std::fprintf(f, "=== %s %d cursor %d,%d%s\n", why, g_waits, c.row, c.col,
                 c.visible() ? "" : " hidden");
    std::string text = screen_text();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void present(const CellBuffer&, const CursorState&, bool) { ++g_presents; }

bool read_file(const std::string& path, std::string& out);

// A shared script may have been used up further by a program we started.
void sync_from_file() {
    if (g_shared_path.empty()) return;
    std::string text, err;
    std::vector<ScriptKey> keys;
    if (read_file(g_shared_path, text) && parse_key_script(text, keys, err))
        g_keys.assign(keys.begin(), keys.end());
}

void sync_to_file() {
    if (g_shared_path.empty()) return;
    const std::string tmp = g_shared_path + ".new";
    std::string text = format_key_script(std::vector<ScriptKey>(g_keys.begin(), g_keys.end()));
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
        bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        ok = std::fclose(f) == 0 && ok;
        if (ok) std::rename(tmp.c_str(), g_shared_path.c_str());
    }
}

bool available() {
    sync_from_file();
    return !g_keys.empty() && g_keys.front().waiting;
}

uint16_t read_key() {
    sync_from_file();
    if (g_keys.empty()) {
        ++g_waits;
        log_screen("exhausted");
        if (g_throw) throw ScriptExhausted{};
        std::fprintf(stderr, "key script ran out\n");
        dos_exit(kScriptExhaustedExit);
    }
    ScriptKey k = g_keys.front();
    g_keys.pop_front();
    sync_to_file();
    if (!k.waiting) {
        // The program had to wait for this key: that is what the log records.
        ++g_waits;
        log_screen("wait");
    }
    return k.code;
}

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}
}  // namespace

bool parse_key_script(std::string_view s, std::vector<ScriptKey>& out, std::string& error) {
    bool waiting = false;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') { ++i; continue; }
        if (c == '[') {
            if (waiting) { error = "key script: nested '['"; return false; }
            waiting = true; ++i; continue;
        }
        if (c == ']') {
            if (!waiting) { error = "key script: ']' without '['"; return false; }
            waiting = false; ++i; continue;
        }
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                char t = s[i++];
                if (t == '"') { closed = true; break; }
                if (t == '\\' && i < s.size()) t = s[i++];
                out.push_back({uint8_t(t), waiting});
            }
            if (!closed) { error = "key script: unterminated text"; return false; }
            continue;
        }
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n' && s[j] != '\r' &&
               s[j] != '[' && s[j] != ']' && s[j] != '"')
            ++j;
        std::string_view tok = s.substr(i, j - i);
        i = j;
        if (tok.size() == 1) { out.push_back({uint8_t(tok[0]), waiting}); continue; }
        auto code = key_from_name(tok);
        if (!code) { error = "key script: unknown key \"" + std::string(tok) + "\""; return false; }
        out.push_back({*code, waiting});
    }
    if (waiting) { error = "key script: '[' without ']'"; return false; }
    return true;
}

void headless_start(const std::vector<ScriptKey>& script, const std::string& log_path) {
    g_keys.assign(script.begin(), script.end());
    g_shared_path.clear();
    g_log_path = log_path;
    g_presents = 0;
    g_waits = 0;
    DisplayOps ops;
    ops.present = present;
    display_install(DisplayKind::headless, ops);
    InputOps in;
    in.available = available;
    in.read = read_key;
    input_install(in);
}

bool headless_start_from_env(std::string& error) {
    std::string script, shared;
    if (const char* f = std::getenv("TARV_KEYS_FILE"); f && *f) {
        shared = f;
        if (!read_file(f, script)) {
            error = std::string("cannot read the key script ") + f;
            return false;
        }
    } else if (const char* k = std::getenv("TARV_KEYS")) {
        script = k;
    }
    std::vector<ScriptKey> keys;
    if (!parse_key_script(script, keys, error)) return false;
    const char* log = std::getenv("TARV_SCREEN_LOG");
    headless_start(keys, log ? log : "");
    g_shared_path = shared;
    return true;
}

std::string format_key_script(const std::vector<ScriptKey>& keys) {
    std::string out;
    bool waiting = false;
    for (const ScriptKey& k : keys) {
        if (k.waiting != waiting) {
            out += k.waiting ? "[" : "] ";
            waiting = k.waiting;
        }
        if (k.code >= 0x20 && k.code < 0x7F) {
            out += '"';
            if (k.code == '"' || k.code == '\\') out += '\\';
            out += char(k.code);
            out += '"';
        } else {
            std::string name = key_name(k.code);
            // "Ctrl-]" would read back as the end of a waiting group.
            if (name.find_first_of("[]\"") != std::string::npos) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%04X", unsigned(k.code));
                name = hex;
            }
            out += name;
        }
        out += ' ';
    }
    if (waiting) out += "]";
    return out;
}

void headless_add_keys(const std::vector<ScriptKey>& keys) {
    g_keys.insert(g_keys.end(), keys.begin(), keys.end());
}

size_t headless_keys_left() { return g_keys.size(); }
void headless_throw_on_exhaustion(bool on) { g_throw = on; }

std::string screen_row(int row) {
    std::string line;
    for (int c = 0; c < kCols; ++c) line += cp437_utf8(video_get(row, c).ch);
    return line;
}

std::string screen_text() {
    std::string text;
    for (int r = 0; r < kRows; ++r) {
        text += screen_row(r);
        text += '\n';
    }
    return text;
}

std::string screen_attrs() {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            uint8_t a = video_get(r, c).attr;
            out += hex[a >> 4];
            out += hex[a & 15];
        }
        out += '\n';
    }
    return out;
}

int headless_present_count() { return g_presents; }

}  // namespace plat
