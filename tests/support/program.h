// Whole programs through the launcher, headless, driven by a key script:
//
//   class KorRun : public test_support::ProgramTest {};
//   TEST_F(KorRun, TypedClientIsSaved) {
//       inst.setting("keep_backup", "1");                    // TARVRUN.INI
//       inst.put("C:\\DATA\\OLD.KOR", old_bytes);            // a file on drive C:
//       // One script for every program of the session; q leaves the selector.
//       const auto s = inst.session("kor JONES.KOR", "\"Client\" F3 Y q");
//       ASSERT_EQ(s.code, 0) << s.out << s.err;
//       EXPECT_EQ(s.runs.at(0).next_command, "picker.exe");  // the run log
//       ASSERT_NE(s.find("Are you sure <Y/N>? Y"), nullptr);  // a screen at a wait
//       EXPECT_EQ(s.last().row(1), ...);                      // 25 rows, at(r, c)
//       EXPECT_NE(inst.read("C:\\DATA\\JONES.KOR"), "");      // a file it left
//   }
// kor_route(s) tells where kor's user was at each wait. The screen log holds
// characters and the cursor only, not attributes.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace test_support {

// One screen logged when a program waited for a key.
struct Screen {
    std::string header;                 // the log's "=== wait 3 cursor 2,10" line
    std::vector<std::u32string> rows;   // 25 rows of 80 characters (CP437 glyphs)

    // A row with every glyph outside ASCII as '#' ("" outside the screen).
    std::string row(int r) const {
        std::string out;
        if (r < 0 || size_t(r) >= rows.size()) return out;
        for (char32_t c : rows[size_t(r)]) out += c < 0x80 ? char(c) : '#';
        return out;
    }
    char32_t at(int r, int c) const {
        if (r < 0 || size_t(r) >= rows.size() || c < 0 || size_t(c) >= rows[size_t(r)].size())
            return 0;
        return rows[size_t(r)][size_t(c)];
    }
    // The rows in UTF-8, one line each.
    std::string text() const {
        std::string out;
        for (const auto& r : rows) out += utf8(r) + "\n";
        return out;
    }
    bool has(std::string_view s) const { return text().find(s) != std::string::npos; }

    static std::u32string decode(const std::string& s) {
        std::u32string out;
        for (size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
            for (int k = 1; k < n && i + size_t(k) < s.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
            out += cp;
            i += size_t(n);
        }
        return out;
    }
    static std::string utf8(const std::u32string& s) {
        std::string out;
        for (char32_t c : s) {
            if (c < 0x80) {
                out += char(c);
            } else if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            } else {
                out += char(0xF0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3F));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
};

// One program the launcher ran, as its run log has it.
struct RunEntry {
    std::string command, exit, next_command, return_command;
};

struct Session {
    int code = -1;            // tarvrun's exit code
    std::string out, err;     // its standard output and error
    std::string run_log;      // the run log as written
    std::vector<RunEntry> runs;
    std::vector<Screen> screens;

    // The first screen showing `text`, or nullptr.
    const Screen* find(std::string_view text) const {
        for (const Screen& s : screens)
            if (s.has(text)) return &s;
        return nullptr;
    }
    // The screens just before and just after the last one showing `text`;
    // both nullptr unless there are such screens.
    std::pair<const Screen*, const Screen*> around_last(std::string_view text) const {
        for (size_t i = screens.size(); i-- > 0;)
            if (screens[i].has(text)) {
                if (i == 0 || i + 1 >= screens.size()) break;
                return {&screens[i - 1], &screens[i + 1]};
            }
        return {nullptr, nullptr};
    }
    // The last screen logged (no rows when there was none).
    const Screen& last() const {
        static const Screen none;
        return screens.empty() ? none : screens.back();
    }
};

inline std::vector<Screen> parse_screen_log(const std::string& log) {
    std::vector<Screen> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("=== ", 0) == 0) {
            out.push_back({line, {}});
            continue;
        }
        if (!out.empty()) out.back().rows.push_back(Screen::decode(line));
    }
    return out;
}

inline std::vector<RunEntry> parse_run_log(const std::string& log) {
    std::vector<RunEntry> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        RunEntry e;
        std::string* fields[] = {&e.command, &e.exit, &e.next_command, &e.return_command};
        size_t at = 0;
        for (std::string* f : fields) {
            const size_t tab = line.find('\t', at);
            *f = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        out.push_back(e);
    }
    return out;
}

struct SessionOptions {
    bool keys_inline = false;          // TARV_KEYS instead of a shared script file
    std::vector<std::string> env;      // more NAME=value for tarvrun and its programs
};

// An installation of the suite in a temporary directory. Paths given as
// "C:\DATA\X.KOR" (or "DATA\X.KOR", '/' as well) name files of drive C:,
// the installation's root; names are taken as written.
class Installation {
public:
    TempDir tmp{"tarv-prog"};                  // scripts and logs, outside the installation
    const std::string dir = tmp.path + "/inst";   // the installation, drive C:

    Installation() {
        std::filesystem::create_directories(runtime_dir());
        std::filesystem::permissions(runtime_dir(), std::filesystem::perms::owner_all);
    }
    // Where tarvrun makes its launch blocks.
    std::string runtime_dir() const { return tmp.path + "/run"; }

    // `tarvrun init`; without it the first session makes the installation.
    bool init() {
        const std::string out = tmp.path + "/init.out";
        const int code = run({bin("tarvrun"), "init", dir}, {}, out, out);
        EXPECT_EQ(code, 0) << slurp(out);
        return code == 0;
    }

    // Replaces the value of `name` in TARVRUN.INI; the setting must be there.
    void setting(const std::string& name, const std::string& value) const {
        std::string ini = slurp(dir + "/TARVRUN.INI");
        const size_t at = ini.find("\n" + name + " =");
        ASSERT_NE(at, std::string::npos) << name;
        const size_t end = ini.find('\n', at + 1);
        ini.replace(at + 1, end - at - 1, name + " = " + value);
        std::ofstream(dir + "/TARVRUN.INI", std::ios::binary) << ini;
    }

    std::string host(std::string dos) const {
        if (dos.size() >= 2 && dos[1] == ':') {
            EXPECT_TRUE(dos[0] == 'C' || dos[0] == 'c') << dos << ": only C: is the installation";
            dos.erase(0, 2);
        }
        for (char& c : dos)
            if (c == '\\') c = '/';
        while (!dos.empty() && dos[0] == '/') dos.erase(0, 1);
        return dir + "/" + dos;
    }
    void put(const std::string& dos, const std::string& bytes) const {
        const std::string p = host(dos);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string read(const std::string& dos) const { return slurp(host(dos)); }
    bool exists(const std::string& dos) const { return std::filesystem::exists(host(dos)); }

    // `tarvrun -C DIR COMMAND...` headless with the key script, which every
    // program of the session shares; the screens at each wait and the run
    // log come back.
    Session session(const std::string& command, const std::string& keys,
                    const SessionOptions& opt = {}) const {
        const std::string keys_file = tmp.path + "/keys", run_log = tmp.path + "/runs.log",
                          screen_log = tmp.path + "/screen.log", out = tmp.path + "/session.out",
                          err = tmp.path + "/session.err";
        std::filesystem::remove(run_log);
        std::filesystem::remove(screen_log);
        std::vector<std::string> args = {bin("tarvrun"), "-C", dir};
        std::istringstream words(command);
        for (std::string w; words >> w;) args.push_back(w);
        std::vector<std::string> env = {"TARV_HEADLESS=1", "TARV_SCREEN_LOG=" + screen_log,
                                        "TARV_RUN_LOG=" + run_log,
                                        "XDG_RUNTIME_DIR=" + runtime_dir()};
        if (opt.keys_inline) {
            env.push_back("TARV_KEYS=" + keys);
        } else {
            std::ofstream(keys_file) << keys;
            env.push_back("TARV_KEYS_FILE=" + keys_file);
        }
        env.insert(env.end(), opt.env.begin(), opt.env.end());
        Session s;
        s.code = run(args, env, out, err);
        s.out = slurp(out);
        s.err = slurp(err);
        s.run_log = slurp(run_log);
        s.runs = parse_run_log(s.run_log);
        s.screens = parse_screen_log(slurp(screen_log));
        return s;
    }
};

// A fresh installation for each test.
class ProgramTest : public ::testing::Test {
protected:
    Installation inst;
    void SetUp() override { ASSERT_TRUE(inst.init()); }
};

// Where the user of kor was at each wait, repeats dropped: a field id, a
// field id with '?' at the end-of-page question, or the dialogue shown.
inline std::string kor_route(const Session& s) {
    std::string out, last;
    for (const Screen& f : s.screens) {
        if (f.rows.size() < 25) continue;
        std::string tag;
        if (f.has("Please Make a Selection")) tag = "menu";
        else if (f.has("Exit Without Saving?")) tag = "warn";
        else if (f.has("Error writing")) tag = "error";
        else if (f.has("File Selector")) tag = "selector";
        else {
            const std::string row0 = f.row(0);
            tag = row0.substr(0, row0.find(' '));
            const std::string row24 = f.row(24);
            if (row24.rfind("Are these OK", 0) == 0 || row24.rfind("Are you sure", 0) == 0)
                tag += '?';
        }
        if (tag != last) out += (out.empty() ? "" : " ") + tag;
        last = tag;
    }
    return out;
}

}  // namespace test_support
