// mkreport: writes a report file from a readable description, with the
// programs' own save code, so that shipped reports are exactly what kor
// writes.
//
//   mkreport DESCRIPTION OUTPUT [CUSTOM_PAGE_FILE]
//
// DESCRIPTION is text, one setting a line:
//   # comment                     (blank lines are ignored too)
//   A-1-1 = Harbor Savings Bank   a field by its id; blanks around the value go
//   A-1-5 = "  12 Elm Street"     quotes keep blanks, and keep a number as typed
//       continued text            a line starting with a blank continues the
//                                 value above, after one blank
//   client = 3                    document numbers of the header (client,
//   appraiser = 1                 appraiser, reviewer)
//   position = C-1-2              where the form opens (a field id)
// Number fields are formatted as the form program formats a number left with
// Enter. A value that does not fit its field is an error, never cut.
// OUTPUT is the host path of the report; its name must be a DOS 8.3 name.
// CUSTOM_PAGE_FILE (KOR.FRM) gives the custom page its lengths and types, so
// that its values are checked and formatted as the installation shows them.
// Zero values take the zero texts that TARVRUN.INI ships with, as kor under
// a new installation writes them.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/form.h"
#include "form/report.h"
#include "platform/config.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/launch_block.h"
#include "screen/screen.h"
#include "tools/tarvrun/shipped.h"

namespace fs = std::filesystem;

namespace {

struct Setting {
    std::string key;
    std::string value;
    bool quoted = false;
    int line = 0;
};

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool parse_settings(const std::string& path, std::vector<Setting>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string text = trim(raw);
        if (text.empty() || text[0] == '#') continue;
        if (raw[0] == ' ' || raw[0] == '\t') {
            if (out.empty() || out.back().quoted) {
                error = path + ":" + std::to_string(line) + ": a continued line without a value";
                return false;
            }
            out.back().value += (out.back().value.empty() ? "" : " ") + text;
            continue;
        }
        const size_t eq = text.find('=');
        if (eq == std::string::npos) {
            error = path + ":" + std::to_string(line) + ": expected 'field id = value'";
            return false;
        }
        Setting s;
        s.key = trim(text.substr(0, eq));
        s.value = trim(text.substr(eq + 1));
        s.line = line;
        if (s.value.size() >= 2 && s.value.front() == '"' && s.value.back() == '"') {
            s.value = s.value.substr(1, s.value.size() - 2);
            s.quoted = true;
        }
        out.push_back(s);
    }
    return true;
}

bool parse_uint16(const std::string& s, uint16_t& v) {
    if (s.empty() || s.size() > 5) return false;
    unsigned long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + unsigned(c - '0');
    }
    if (n > 65535) return false;
    v = uint16_t(n);
    return true;
}

// Stores one field's value as the form program would.
bool store_field(form_field& f, const Setting& s, std::string& error) {
    const int type = field_type(f);
    std::string text = s.value;
    if ((type == NUMBER || type == COMPUTED) && !s.quoted && !text.empty()) {
        const double v = parse_number(text.c_str(), f.len);
        if (!num.num_valid) {
            error = "'" + text + "' is not a number";
            return false;
        }
        std::vector<char> out(size_t(f.len) + 1);
        format_number(v, out.data(), f.len, f.fmt, f.ftype);
        if (num.num_overflow) {
            error = "'" + text + "' does not fit in " + std::to_string(f.len) + " characters";
            return false;
        }
        text = out.data();
    }
    if (long(text.size()) > f.len) {
        error = "the value has " + std::to_string(text.size()) + " characters, the field holds " +
                std::to_string(f.len);
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        error = "a value cannot hold a NUL";
        return false;
    }
    set_field_value(f, text.c_str());
    return true;
}

bool apply(const std::vector<Setting>& settings, const std::string& path, std::string& error) {
    std::vector<bool> seen(kFieldCount, false);
    for (const Setting& s : settings) {
        const std::string where = path + ":" + std::to_string(s.line) + ": " + s.key + ": ";
        std::string why;
        if (s.key == "client" || s.key == "appraiser" || s.key == "reviewer") {
            uint16_t v = 0;
            if (!parse_uint16(s.value, v)) {
                error = where + "a number 0-65535 is needed";
                return false;
            }
            (s.key == "client" ? rpt.client_number : s.key == "appraiser" ? rpt.appraiser_number
                                                                      : rpt.rappr_number) = v;
            continue;
        }
        if (s.key == "position") {
            int page = 0, field = 0;
            if (!field_position(field_id_to_number(s.value.c_str()), page, field)) {
                error = where + "'" + s.value + "' is no field id";
                return false;
            }
            rpt.current_letter = form_pages[page].letter;
            rpt.page_in_section = page_in_section_of(page);
            rpt.current_field = field;
            continue;
        }
        const int number = field_id_to_number(s.key.c_str());
        if (number < 0) {
            error = where + "no such field id or setting";
            return false;
        }
        if (seen[size_t(number)]) {
            error = where + "given twice";
            return false;
        }
        seen[size_t(number)] = true;
        if (!store_field(*field_by_number(number), s, why)) {
            error = where + why;
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mkreport DESCRIPTION OUTPUT [CUSTOM_PAGE_FILE]\n");
        return 2;
    }
    const std::string description = argv[1];
    std::error_code ec;
    const fs::path out = fs::absolute(argv[2], ec);
    const std::string name = out.filename().string();
    if (ec || !plat::dos_valid_83(name)) {
        std::fprintf(stderr, "mkreport: %s: the report name must be a DOS 8.3 name\n", argv[2]);
        return 2;
    }
    fs::create_directories(out.parent_path(), ec);
    plat::dosfs_map_drive('C', out.parent_path().string());
    plat::dosfs_set_current_drive('C');
    plat::headless_start({});
    // The settings of a new installation, for the zero texts.
    plat::Config cfg;
    cfg.zero_screen = tarvrun::kShippedZeroScreen;
    cfg.zero_print = tarvrun::kShippedZeroPrint;
    static uint8_t block[plat::kLaunchBlockSize];
    plat::config_fill_block(cfg, block);
    launch_set_block(block);

    alloc_field_values();
    if (argc == 4) {
        const fs::path frm_path = fs::absolute(argv[3], ec);
        const std::string frm_name = frm_path.filename().string();
        if (ec || !fs::is_regular_file(frm_path) ||
            (str_icmp(frm_name.c_str(), "KOR.FRM") != 0 &&
             str_icmp(frm_name.c_str(), "CUSTOM.FRM") != 0)) {
            std::fprintf(stderr, "mkreport: %s: a KOR.FRM or CUSTOM.FRM file is needed\n",
                         argv[3]);
            return 2;
        }
        plat::dosfs_map_drive('D', frm_path.parent_path().string());
        plat::dosfs_set_current_drive('D');
        load_form_file();
        plat::dosfs_set_current_drive('C');
    }
    new_report();
    rpt.current_letter = 0;  // no position unless the description gives one
    std::vector<Setting> settings;
    std::string error;
    if (!parse_settings(description, settings, error) || !apply(settings, description, error)) {
        std::fprintf(stderr, "mkreport: %s\n", error.c_str());
        return 1;
    }
    const std::string dos_path = "C:\\" + name;
    const int result = save_report(dos_path.c_str());
    if (result != save_ok) {
        std::fprintf(stderr, "mkreport: %s: %s\n", out.string().c_str(),
                     result == save_disk_full ? "the disk is full"
                                            : plat::dos_error_text(plat::dos_last_error()));
        return 1;
    }
    free_field_values();
    return 0;
}
