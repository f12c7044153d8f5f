#include "platform/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/video.h"
#include "platform/whole_file.h"

namespace plat {

namespace {

// Where a key stands in a shared script file: bytes [begin, end). A typed
// character inside "..." counts from the opening quote before it, which
// moves on as the characters are taken.
struct KeySpan {
    size_t begin = 0, end = 0;
    bool quoted = false;
};

// A script shared with the programs we start. Taking a key blanks its bytes
// in place (a typed character moves the opening quote over it), so the file
// always holds exactly the keys left, every program that starts later goes on
// from there, and a key costs a few bytes of I/O instead of a rewrite.
struct SharedScript {
    std::string path;
    int fd = -1;
    bool writable = false;
    std::string text;              // the file as this program last saw it
    std::vector<KeySpan> spans;    // of the keys from the file, in order
};

std::vector<ScriptKey> g_keys;
size_t g_next = 0;                 // the next key to take
SharedScript g_shared;
std::string g_log_path;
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

bool parse_script(std::string_view s, std::vector<ScriptKey>& out, std::vector<KeySpan>* spans,
                  std::string& error);

void close_shared() {
    if (g_shared.fd >= 0) ::close(g_shared.fd);
    g_shared = SharedScript{};
}

// Takes the file's keys as the script; false (nothing changed) when it
// cannot be read or parsed.
bool load_shared(std::string& error, WholeFile* status) {
    std::string text;
    const WholeFile r = read_whole_file(g_shared.path, whole_file_limit::kKeyScript, text, error);
    if (status) *status = r;
    if (r != WholeFile::ok) {
        error = "cannot read the key script " + error;
        return false;
    }
    std::vector<ScriptKey> keys;
    std::vector<KeySpan> spans;
    if (!parse_script(text, keys, &spans, error)) return false;
    g_shared.text = std::move(text);
    g_keys = std::move(keys);
    g_shared.spans = std::move(spans);
    g_next = 0;
    return true;
}

// A program we started may have taken keys of the shared script: then the
// bytes of our next key have changed in the file, and what is left is read
// again. Keys are only ever taken in order, so looking at the next one is
// enough.
void sync_from_file() {
    if (g_shared.fd < 0 || g_next >= g_shared.spans.size()) return;
    const KeySpan& k = g_shared.spans[g_next];
    char buf[64];
    const size_t n = k.end - k.begin;
    bool same = n <= sizeof buf && ::pread(g_shared.fd, buf, n, off_t(k.begin)) == ssize_t(n) &&
                std::memcmp(buf, g_shared.text.data() + k.begin, n) == 0;
    if (!same) {
        std::string err;
        load_shared(err, nullptr);
    }
}

// Takes key g_next out of the shared file.
void take_from_file() {
    if (g_shared.fd < 0 || g_next >= g_shared.spans.size()) return;
    const KeySpan& k = g_shared.spans[g_next];
    char* p = g_shared.text.data();
    if (k.quoted) {
        std::memset(p + k.begin, ' ', k.end - 1 - k.begin);
        p[k.end - 1] = '"';
    } else {
        std::memset(p + k.begin, ' ', k.end - k.begin);
    }
    if (g_shared.writable)
        (void)!::pwrite(g_shared.fd, p + k.begin, k.end - k.begin, off_t(k.begin));
}

bool available() {
    sync_from_file();
    return g_next < g_keys.size() && g_keys[g_next].waiting;
}

uint16_t read_key() {
    sync_from_file();
    if (g_next >= g_keys.size()) {
        ++g_waits;
        log_screen("exhausted");
        if (g_throw) throw ScriptExhausted{};
        std::fprintf(stderr, "key script ran out\n");
        dos_exit(kScriptExhaustedExit);
    }
    const ScriptKey k = g_keys[g_next];
    take_from_file();
    ++g_next;
    if (!k.waiting) {
        // The program had to wait for this key: that is what the log records.
        ++g_waits;
        log_screen("wait");
    }
    return k.code;
}

bool parse_script(std::string_view s, std::vector<ScriptKey>& out, std::vector<KeySpan>* spans,
                  std::string& error) {
    auto add = [&](ScriptKey key, KeySpan span) {
        out.push_back(key);
        if (spans) spans->push_back(span);
    };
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
            size_t quote = i++;
            bool closed = false;
            while (i < s.size()) {
                char t = s[i++];
                if (t == '"') { closed = true; break; }
                if (t == '\\' && i < s.size()) t = s[i++];
                add({uint8_t(t), waiting}, {quote, i, true});
                quote = i - 1;
            }
            if (!closed) { error = "key script: unterminated text"; return false; }
            continue;
        }
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n' && s[j] != '\r' &&
               s[j] != '[' && s[j] != ']' && s[j] != '"')
            ++j;
        std::string_view tok = s.substr(i, j - i);
        const KeySpan span{i, j, false};
        i = j;
        if (tok.size() == 1) { add({uint8_t(tok[0]), waiting}, span); continue; }
        auto code = key_from_name(tok);
        if (!code) { error = "key script: unknown key \"" + std::string(tok) + "\""; return false; }
        add({*code, waiting}, span);
    }
    if (waiting) { error = "key script: '[' without ']'"; return false; }
    return true;
}

}  // namespace

bool parse_key_script(std::string_view s, std::vector<ScriptKey>& out, std::string& error) {
    return parse_script(s, out, nullptr, error);
}

void headless_start(const std::vector<ScriptKey>& script, const std::string& log_path) {
    close_shared();
    g_keys = script;
    g_next = 0;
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

bool headless_start_from_env(std::string& error, WholeFile* file_status) {
    if (file_status) *file_status = WholeFile::ok;
    const char* log = std::getenv("TARV_SCREEN_LOG");
    if (const char* f = std::getenv("TARV_KEYS_FILE"); f && *f) {
        SharedScript shared;
        shared.path = f;
        // Opened first: a FIFO must not make the start wait.
        shared.fd = ::open(f, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        shared.writable = shared.fd >= 0;
        if (shared.fd < 0) shared.fd = ::open(f, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        headless_start({}, log ? log : "");
        g_shared = std::move(shared);
        if (!load_shared(error, file_status)) {
            close_shared();
            return false;
        }
        return true;
    }
    std::vector<ScriptKey> keys;
    if (const char* k = std::getenv("TARV_KEYS")) {
        if (!parse_key_script(k, keys, error)) return false;
    }
    headless_start(keys, log ? log : "");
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

size_t headless_keys_left() { return g_keys.size() - g_next; }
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
