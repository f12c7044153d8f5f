/*
 * Reads the settings file into a Config, puts its mappings into force and writes its values into a
 * launch block. config_load() starts from the defaults and hands the text to the ini parser, which
 * calls on_entry() for each setting; that checks the value and stores it. config_apply() then
 * replaces the drive, device and program maps held by other modules. config_fill_block() needs
 * only the Config, and lays it out as fixed-width fields. Checks made while loading matter later:
 * the other two steps do not repeat them.
 */
#include "platform/config.h"

#include <algorithm>

#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/devices.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "platform/whole_file.h"

namespace plat {

// Blue screen, cyan lines, messages white on red.
const std::array<uint8_t, 16> kDefaultColours = {0x1F, 0x1E, 0x1A, 0x1B, 0x17, 0x30, 0x13, 0x1F,
                                                 0x17, 0x4F, 0x70, 0x17, 0x1E, 0x3F, 0x2F, 0x0F};

namespace {

// "/etc/x.ini" gives "/etc", "/x.ini" gives "/", and a bare "x.ini" gives ".".
std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The result is only as absolute as the base: "data" under "/srv" becomes "/srv/data", but under
// "." it becomes "./data" and still depends on the working directory.
std::string absolute_from(const std::string& base, const std::string& p) {
    if (!p.empty() && p[0] == '/') return p;
    if (p.empty() || p == ".") return base;
    return base + "/" + p;
}

// Trailing blanks are accepted; an empty text, other trailing characters or a number outside 0 to
// 255 are not. On failure `out` keeps its value, so a default survives a bad setting.
bool parse_byte(const char* v, uint8_t& out, int base = 10) {
    char* end = nullptr;
    long n = std::strtol(v, &end, base);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (!end || end == v || *end || n < 0 || n > 255) return false;
    out = uint8_t(n);
    return true;
}

// Carries the parse state through the parser's untyped user pointer. The Config is borrowed from
// the caller, and `base` is the directory that relative host paths start from.
struct Loader {
    Config* cfg;
    std::string base;
    std::string message;   // first error, without the line
};

// Looks only at the drive part, a letter and a colon, or at the exact text "0:". What follows the
// colon is not examined.
bool valid_dos_path_entry(const std::string& v) {
    if (v == "0:") return true;
    if (v.size() < 2 || v[1] != ':') return false;
    return ascii_is_letter(v[0]);
}

// Returns 1 to accept an entry and 0 to refuse it, as the ini parser expects. Section names, and
// the keys of debug and launch, must match in case; keys for drives, paths, programs and the
// program map are upper-cased first. A key given twice keeps the later value.
int on_entry(void* user, const char* section, const char* name, const char* value) {
    auto* L = static_cast<Loader*>(user);
    Config& c = *L->cfg;
    std::string sec = section, key = name, val = value ? value : "";
    // Keeps the first message, because the parser reports the line number of the first error even
    // if it reads on.
    auto fail = [&](const std::string& why) {
        if (L->message.empty()) L->message = why;
        return 0;
    };
    if (sec == "drives") {
        std::string k = ascii_upper(key);
        if (k.size() == 1 && k[0] >= 'A' && k[0] <= 'Z') {
            c.drives[k[0]] = absolute_from(L->base, val);
            return 1;
        }
        // "D_REMOTE = 1" sets the remote mark of drive D. It is stored apart from the drive's
        // directory, so the two entries may come in either order.
        if (k.size() == 8 && k.substr(1) == "_REMOTE" && k[0] >= 'A' && k[0] <= 'Z') {
            uint8_t b;
            if (!parse_byte(val.c_str(), b)) return fail("remote must be 0 or 1");
            c.remote[k[0]] = b != 0;
            return 1;
        }
        return fail("a drive is one letter: \"" + key + "\"");
    }
    if (sec == "paths") {
        std::string k = ascii_upper(key);
        for (int i = 0; i < lb::kPathCount; ++i) {
            if (k == lb::kPathNames[i]) {
                if (!valid_dos_path_entry(val) || val.size() > 2 + lb::kDirSize - 1)
                    return fail(k + " must be a DOS directory such as C:\\DATA\\");
                c.paths[size_t(i)] = val;
                return 1;
            }
        }
        return fail("unknown path entry \"" + key + "\"");
    }
    if (sec == "programs") {
        std::string k = ascii_upper(key);
        if (k.size() == 7 && k.compare(0, 6, "RECORD") == 0 && k[6] >= '0' && k[6] <= '3') {
            // An empty record is allowed and leaves that program slot blank, as the default for
            // record3 is.
            if (!val.empty() && !valid_dos_path_entry(val))
                return fail("a program record is a DOS file name such as C:\\BIN\\KOR");
            c.programs[size_t(k[6] - '0')] = val;
            return 1;
        }
        return fail("program records are record0 .. record3");
    }
    if (sec == "program_map") {
        if (val.empty()) return fail("program " + key + " maps to nothing");
        c.program_map[ascii_upper(key)] = absolute_from(L->base, val);
        return 1;
    }
    if (sec == "devices") {
        std::string why;
        // The mapping is filed under the name device_name() returns, not under the key as typed.
        std::string dev = device_name(key);
        if (dev.empty()) return fail("unknown device \"" + key + "\"");
        if (!device_mapping_valid(val, why)) return fail(why);
        c.devices[dev] = val;
        return 1;
    }
    if (sec == "debug") {
        if (key == "run_log") {
            // The empty case is kept apart because absolute_from() would turn it into the settings
            // file's own directory.
            c.run_log = val.empty() ? "" : absolute_from(L->base, val);
            return 1;
        }
        if (key == "debug_mode") {
            uint8_t b;
            if (!parse_byte(val.c_str(), b) || b > 1) return fail("debug_mode must be 0 or 1");
            c.debug_mode = b != 0;
            return 1;
        }
        if (key == "debug_letters") {
            // Three letters typed after the code FEh or FFh.
            if (val.size() != 3 ||
                !std::all_of(val.begin(), val.end(), [](char ch) { return ascii_is_letter(ch); }))
                return fail("debug_letters must be three letters");
            c.debug_letters = ascii_upper(val);
            return 1;
        }
        if (key == "debug_variable" || key == "debug_stateline_variable") {
            if (val.empty() || val.size() > 32 ||
                !std::all_of(val.begin(), val.end(),
                             [](char ch) { return ascii_is_alnum(ch) || ch == '_'; }))
                return fail(key + " must be an environment variable name");
            (key == "debug_variable" ? c.debug_variable : c.debug_stateline_variable) = val;
            return 1;
        }
        return fail("unknown debug setting \"" + key + "\"");
    }
    if (sec == "launch") {
        // Pairs a setting's name with the Config byte it fills. A new byte setting needs a row
        // here, its Config member and, if programs are to see it, a line in config_fill_block().
        struct ByteField { const char* name; uint8_t Config::*field; };
        static const ByteField bytes[] = {
            {"keep_backup", &Config::keep_backup},       {"print_offsets", &Config::print_offsets},
            {"insert_mode", &Config::insert_mode},       {"autosave_count", &Config::autosave_count},
            {"upper_case_text", &Config::upper_case_text}, {"signed_adjust", &Config::signed_adjust},
            {"access_flags", &Config::access_flags},     {"overflow_to_addendum", &Config::overflow_to_addendum},
            {"auto_import", &Config::auto_import},
        };
        for (const auto& b : bytes) {
            if (key == b.name) {
                // The base is chosen from the prefix, so "0x1F" is 31 while "010" is 10 and not
                // octal.
                int base = val.size() > 2 && val[0] == '0' && (val[1] == 'x' || val[1] == 'X') ? 16 : 10;
                if (!parse_byte(val.c_str(), c.*(b.field), base))
                    return fail(key + " must be a number from 0 to 255");
                return 1;
            }
        }
        if (key == "use_chooser") {
            uint8_t b;
            if (!parse_byte(val.c_str(), b)) return fail("use_chooser must be 0 or 1");
            c.use_chooser = b != 0;
            return 1;
        }
        if (key == "report_ext") {
            // The stem "X" makes the extension a whole file name, which is what the 8.3 check
            // takes.
            if (val.empty() || val.size() > 3 || !dos_valid_83("X." + val))
                return fail("report_ext must be 1 to 3 letters or digits");
            c.report_ext = ascii_upper(val);
            return 1;
        }
        if (key == "zero_screen" || key == "zero_print") {
            // Seven characters and a NUL fill one of the two 8-byte halves that
            // config_fill_block() writes at kZeroText.
            if (val.size() > 7) return fail(key + " is at most 7 characters");
            (key == "zero_screen" ? c.zero_screen : c.zero_print) = val;
            return 1;
        }
        if (key == "colours") {
            // Collected in a local table and copied only when complete, so a bad list leaves the
            // Config's colours as they were.
            std::array<uint8_t, 16> col{};
            size_t n = 0, i = 0;
            while (i < val.size()) {
                while (i < val.size() && (val[i] == ' ' || val[i] == ',' || val[i] == '\t')) ++i;
                if (i >= val.size()) break;
                size_t j = i;
                while (j < val.size() && val[j] != ' ' && val[j] != ',' && val[j] != '\t') ++j;
                std::string tok = val.substr(i, j - i);
                // The prefix goes before the length check, so "0x4F" and "4F" both give 79.
                if (tok.size() > 2 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X')) tok = tok.substr(2);
                uint8_t b;
                // The count is tested before the store below, which keeps a seventeenth value from
                // being written past the table.
                if (n >= 16 || tok.size() > 2 || !parse_byte(tok.c_str(), b, 16))
                    return fail("colours must be 16 hexadecimal attribute bytes");
                col[n++] = b;
                i = j;
            }
            if (n != 16) return fail("colours must be 16 hexadecimal attribute bytes");
            c.colours = col;
            return 1;
        }
        return fail("unknown launch setting \"" + key + "\"");
    }
    return fail("unknown section [" + sec + "]");
}

// Fills a fixed field so that it always ends in NUL: width 4 and "ABCDE" store "ABC". Clearing
// first leaves zeros after a short text. The width must be at least 1, since width - 1 is
// unsigned.
void put_str(uint8_t* p, size_t width, const std::string& s) {
    std::memset(p, 0, width);
    std::memcpy(p, s.data(), s.size() < width - 1 ? s.size() : width - 1);
}

// "C:\BIN\KOR" -> "C:", "\BIN\", "KOR"; "0:" -> "0:", "0:".
void split_entry(const std::string& v, std::string& drive, std::string& dir, std::string* name) {
    drive.clear();
    dir.clear();
    if (name) name->clear();
    if (v.empty()) return;
    if (v == "0:") {
        drive = dir = "0:";
        return;
    }
    drive = ascii_upper(v.substr(0, 2));
    std::string rest = v.size() > 2 ? v.substr(2) : "";
    for (char& ch : rest)
        if (ch == '/') ch = '\\';
    if (name) {
        // With a name wanted, the text after the last backslash is the file and the directory
        // keeps its closing backslash. Without a backslash the whole rest is the name and the
        // directory is empty.
        size_t slash = rest.rfind('\\');
        *name = slash == std::string::npos ? rest : rest.substr(slash + 1);
        rest = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
    } else if (rest == "0:") {
        dir = "0:";
        return;
    } else if (!rest.empty() && rest.back() != '\\') {
        // For a plain directory the closing backslash is supplied: "C:\DATA" gives "C:" and
        // "\DATA\". A bare "C:" keeps an empty directory.
        rest += '\\';
    }
    dir = rest;
}

}  // namespace

Config::Config() : colours(kDefaultColours) {
    // The order is that of lb::kPathNames, since on_entry() stores a path under its index there;
    // the two lists must change together.
    static const char* defaults[lb::kPathCount] = {"C:\\",      "C:\\DATA\\", "C:\\DEFAULT\\", "C:\\DOCS\\",
                                                   "C:\\PICS\\", "C:\\DATA\\", "C:\\TEXT\\",    "C:\\PAK\\",
                                                   "C:\\BIN\\", "C:\\TMP\\",  "C:\\ARC\\"};
    for (int i = 0; i < lb::kPathCount; ++i) paths[size_t(i)] = defaults[i];
    programs = {"C:\\BIN\\PENLINE.EXE", "C:\\BIN\\KOR", "C:\\BIN\\PKOR", ""};
}

bool config_load(const std::string& ini_path, Config& cfg, std::string& error,
                 WholeFile* file_status) {
    // The status tells how the read itself went. It stays ok when the file does not exist or a
    // setting is refused, so the return value decides success.
    if (file_status) *file_status = WholeFile::ok;
    // Starting from a fresh Config gives omitted settings their defaults and drops anything the
    // caller had in it, even when loading then fails.
    cfg = Config{};
    cfg.ini_path = ini_path;
    struct stat st{};
    if (::stat(ini_path.c_str(), &st) != 0) {
        error = ini_path + ": the settings file is missing (run \"tarvrun init\" to create it)";
        return false;
    }
    std::string text;
    const WholeFile read = read_whole_file(ini_path, whole_file_limit::kSettings, text, error);
    if (file_status) *file_status = read;
    if (read != WholeFile::ok) {
        error = "cannot read the settings file " + error;
        return false;
    }
    Loader L{&cfg, dir_of(ini_path), {}};
    // Zero is success, a negative code means the parser itself failed, and a positive one is the
    // line of the first error, used in the message as "x.ini:12: ...".
    int rc = ini_parse_string(text.c_str(), on_entry, &L);
    if (rc < 0) {
        error = ini_path + ": cannot read the settings file";
        return false;
    }
    if (rc > 0) {
        error = ini_path + ":" + std::to_string(rc) + ": " +
                (L.message.empty() ? std::string("not a settings line") : L.message);
        return false;
    }
    // config_apply() relies on this check when it takes the first drive of the map.
    if (cfg.drives.empty()) {
        error = ini_path + ": no drives are mapped: add \"C = <directory>\" under [drives]";
        return false;
    }
    return true;
}

// Uses the file named by TARV_INI when that is set and not empty. Otherwise the working directory
// becomes drive C, and the rest of `cfg` is used as the caller passed it.
bool config_load_for_tool(Config& cfg, std::string& error) {
    const char* ini = std::getenv("TARV_INI");
    if (ini && *ini) {
        if (!config_load(ini, cfg, error)) return false;
    } else {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) {
            error = "cannot read the current directory";
            return false;
        }
        cfg.drives['C'] = cwd;
    }
    return config_apply(cfg, error);
}

// Old mappings are dropped before new ones are made, so nothing from an earlier Config lingers. A
// directory that fails the check stops the work there: drives before it are already mapped, while
// the device and program maps are still the former ones.
bool config_apply(const Config& cfg, std::string& error) {
    dosfs_unmap_all();
    for (const auto& [letter, dir] : cfg.drives) {
        struct stat st{};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = cfg.ini_path + ": drive " + std::string(1, letter) + ": maps to " + dir +
                    ", which is not a directory";
            return false;
        }
        dosfs_map_drive(letter, dir);
    }
    for (const auto& [letter, remote] : cfg.remote) dosfs_set_remote(letter, remote);
    // With C mapped no drive is selected here; otherwise the first entry becomes current. A Config
    // built by hand therefore needs at least one drive.
    if (!cfg.drives.count('C')) dosfs_set_current_drive(cfg.drives.begin()->first);
    devices_unmap_all();
    for (const auto& [dev, mapping] : cfg.devices) devices_map(dev, mapping);
    process_unmap_all();
    for (const auto& [name, host] : cfg.program_map) process_map_program(name, host);
    return true;
}

// The block must have room for kLaunchBlockSize bytes. It is cleared first, so whatever is not set
// below reads as zero.
void config_fill_block(const Config& cfg, uint8_t* block) {
    std::memset(block, 0, kLaunchBlockSize);
    block[lb::kMarker] = kLogonMarker;
    block[lb::kModuleCode] = kKorModuleCode;
    // The marker and module code are placed from the start of the block; the offsets used from
    // here on count from the end of its head.
    uint8_t* d = block + lb::kHeadSize;
    std::string drive, dir, name;
    for (int k = 0; k < lb::kPathCount; ++k) {
        split_entry(cfg.paths[size_t(k)], drive, dir, nullptr);
        put_str(d + lb::path_drive(k), lb::kDriveSize, drive);
        put_str(d + lb::path_dir(k), lb::kDirSize, dir);
    }
    d[lb::kUseChooser] = cfg.use_chooser ? 1 : 0;
    put_str(d + lb::kReportExt, 4, cfg.report_ext);
    for (int j = 0; j < 4; ++j) {
        // An empty record yields three empty parts, so its fields stay zero.
        split_entry(cfg.programs[size_t(j)], drive, dir, &name);
        put_str(d + lb::prog_drive(j), lb::kDriveSize, drive);
        put_str(d + lb::prog_dir(j), lb::kDirSize, dir);
        put_str(d + lb::prog_name(j), lb::kProgNameSize, name);
    }
    std::memcpy(d + lb::kColourTable, cfg.colours.data(), 16);
    d[lb::kKeepBackup] = cfg.keep_backup;
    d[lb::kPrintOffsets] = cfg.print_offsets;
    put_str(d + lb::kZeroText, 8, cfg.zero_screen);
    put_str(d + lb::kZeroText + 8, 8, cfg.zero_print);
    d[lb::kInsertMode] = cfg.insert_mode;
    d[lb::kAutosaveCount] = cfg.autosave_count;
    d[lb::kUpperCaseText] = cfg.upper_case_text;
    d[lb::kSignedAdjust] = cfg.signed_adjust;
    d[lb::kAccessFlags] = cfg.access_flags;
    d[lb::kOverflowToAddendum] = cfg.overflow_to_addendum;
    d[lb::kAutoImport] = cfg.auto_import;
}

}  // namespace plat
