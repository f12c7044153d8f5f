/*
 * Builds the numbered text lines that outside programs read, taking them from the form's fields
 * and the report's numbers. print_data_lines and photo_data_lines fill an array by line number,
 * through Lines and the helpers that join, clean or compute values; write_lines then stores it
 * under the path from data_file_path. A line's position is its meaning, so lines without a value
 * stay in place as empty ones. The field values, the report numbers and the report name are read
 * from shared program state at the time of the call.
 */
#include "print/data_files.h"

#include <cstring>
#include <string>

#include "form/form.h"
#include "form/report.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "print/state.h"
#include "screen/number.h"
#include "screen/util.h"

namespace {

// Null for an unknown id; value and number check for it, so a missing field reads as empty or
// zero.
const form_field* field_of(const char* id) {
    const int n = field_id_to_number(id);
    return n < 0 ? nullptr : field_by_number(n);
}

// A field's value exactly as stored; "" when empty.
std::string value(const char* id) {
    const form_field* f = field_of(id);
    return f && f->value ? std::string(f->value) : std::string();
}

// Without leading blanks and without trailing blanks, tabs, CRs and LFs.
std::string trimmed(const char* id) {
    std::string v = value(id);
    // A value of nothing but blanks finds no first character and is erased whole; the trailing
    // step then works on an empty string.
    const size_t first = v.find_first_not_of(' ');
    v.erase(0, first == std::string::npos ? v.size() : first);
    const size_t last = v.find_last_not_of(" \t\r\n");
    v.erase(last == std::string::npos ? 0 : last + 1);
    return v;
}

// Leading and trailing blanks and commas go; a run of blanks and commas
// holding several commas keeps only its last comma and what follows, so an
// empty middle part vanishes ("Main St, , Town" is "Main St, Town").
std::string cleaned(std::string s) {
    const size_t first = s.find_first_not_of(" ,");
    if (first == std::string::npos) return {};
    s = s.substr(first, s.find_last_not_of(" ,") - first + 1);
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] != ',') {
            out += s[i++];
            continue;
        }
        // In "Main St, , Town" the run starts at index 7 and ends before index 11, with its last
        // comma at 9. Copying from 9 gives ", " and so "Main St, Town". A run with a single comma
        // is copied unchanged, blanks included.
        size_t last_comma = i, j = i;
        for (; j < s.size() && (s[j] == ',' || s[j] == ' '); ++j)
            if (s[j] == ',') last_comma = j;
        out.append(s, last_comma, j - last_comma);
        i = j;
    }
    return out;
}

// Separators go in even beside empty parts, and cleaned removes the surplus: "1 Elm St", "" and
// "Town" first give "1 Elm St, , Town", then "1 Elm St, Town". Once seps runs out, the remaining
// parts follow with nothing between them. Commas inside a field's own text are collapsed as well.
std::string joined(std::initializer_list<const char*> ids, std::initializer_list<const char*> seps) {
    std::string out;
    auto sep = seps.begin();
    bool first = true;
    for (const char* f : ids) {
        if (!first && sep != seps.end()) out += *sep++;
        first = false;
        out += trimmed(f);
    }
    return cleaned(out);
}

double number(const char* id) {
    const form_field* f = field_of(id);
    if (!f || !f->value) return 0;
    return parse_number(f->value, f->len);
}

// The invoice total when at least two detail amounts are not zero.
std::string total_of_several() {
    // Amounts of 300 and 50 give the total; 300 alone gives an empty line.
    int nonzero = 0;
    for (const char* id : {"F-1-8", "F-1-10", "F-1-12", "F-1-14", "F-1-16"})
        if (number(id) != 0) ++nonzero;
    return nonzero >= 2 ? value("F-1-17") : std::string();
}

// The invoice total less the tax, in the total's own format.
std::string total_less_tax() {
    const form_field* total = field_of("F-1-17");
    if (!total) return {};
    // A tax field that is missing or has no value counts as 0, which leaves the total as it is.
    const double v = number("F-1-17") - number("F-1-19");
    char buf[kMaxNumberWidth + 1];
    format_number(v, buf, total->len, total->fmt, total->ftype);
    return buf;
}

// The property address and state as they stand, untrimmed; nothing at all
// when both are empty.
std::string address_and_state() {
    // With only one of the two filled in, the comma stays: an empty address and state "TX" give ",
    // TX".
    const std::string a = value("A-1-5"), s = value("A-1-4");
    return a.empty() && s.empty() ? std::string() : a + ", " + s;
}

// Makes a field id as the form spells it: 'F', 1, 7 gives "F-1-7".
std::string id(char letter, int page, int field) {
    return std::string(1, letter) + "-" + std::to_string(page) + "-" + std::to_string(field);
}

// Lines numbered from 1, as the outside programs count them.
struct Lines {
    std::string* at;
    std::string& operator[](int line) { return at[line - 1]; }
    void fields(int first_line, char letter, int page, int first_field, int last_field) {
        for (int f = first_field; f <= last_field; ++f)
            (*this)[first_line + f - first_field] = value(id(letter, page, f).c_str());
    }
};

bool write_lines(char letter, const std::string* lines, int count) {
    const std::string path = data_file_path(letter);
    if (path.empty()) return false;
    // Text lines as DOS writes them.
    std::string bytes;
    // An empty entry still writes its CR LF, which keeps the later lines at their numbers.
    for (int i = 0; i < count; ++i) bytes += lines[i] + "\r\n";
    return plat::dos_write_file_atomic(path, bytes.data(), bytes.size());
}

std::string launch_field(size_t at, size_t size) {
    const uint8_t* d = launch_data();
    if (!d) return {};
    const char* p = reinterpret_cast<const char*>(d + at);
    // strnlen stops at the field's size, as text that fills the field may have no closing NUL.
    return std::string(p, strnlen(p, size));
}

}  // namespace

std::string data_file_path(char letter) {
    namespace lb = plat::lb;
    const std::string& base = st.report_base;
    const std::string name = base.substr(0, base.find('.'));
    std::string ext = report_ext();
    if (name.empty() || ext.empty()) return {};
    // Only the last character changes, so an extension ABC with letter S becomes ABS. This needs
    // the non-empty ext checked above.
    ext.back() = letter;
    // Only the first 8 characters are compared, so a longer name that starts this way takes the
    // DEFPATH entry too.
    const bool defaults = name.size() >= 8 && str_icmp(name.substr(0, 8).c_str(), "DEFAULTS") == 0;
    const int entry = defaults ? lb::DEFPATH : lb::DATPATH;
    const std::string drive = launch_field(lb::path_drive(entry), lb::kDriveSize);
    const std::string dir = launch_field(lb::path_dir(entry), lb::kDirSize);
    char buf[kReportPathSize];
    if (make_path_in(buf, sizeof buf, drive.c_str(), dir.c_str(), (name + "." + ext).c_str()) != 0)
        return {};
    return buf;
}

void print_data_lines(std::string out[kPrintDataLines]) {
    // Clears what the array held before, since many line numbers are never assigned below.
    for (int i = 0; i < kPrintDataLines; ++i) out[i].clear();
    Lines l{out};
    l[1] = value("G-1-12");
    l[2] = value("G-1-13");
    l[3] = value("F-1-22");
    l[4] = value("G-1-14");
    l[5] = value("A-1-2");
    l[6] = value("A-1-5");
    l[8] = value("A-1-4");
    l[15] = std::to_string(rpt.client_number);
    l[18] = value("F-1-4");
    l[19] = value("F-1-5");
    l[20] = value("F-1-6");
    l[45] = std::to_string(rpt.appraiser_number);
    l[46] = std::to_string(rpt.rappr_number);
    l[47] = value("E-1-1");
    l[48] = value("E-1-3");
    l[51] = value("F-1-1");
    l.fields(52, 'F', 1, 7, 16);
    l.fields(62, 'F', 1, 17, 21);
    l[67] = value("F-1-23");
    l[68] = value("F-1-24");
    l[69] = value("F-1-25");
    l[70] = value("A-1-3");
    l.fields(80, 'G', 1, 1, 11);
    l.fields(91, 'G', 1, 15, 17);
    l[124] = value("F-1-2");
    l[125] = value("F-1-3");
    l[127] = l[128] = address_and_state();
    l[129] = joined({"G-1-14", "G-1-15", "G-1-16"}, {", ", ", "});
    l[130] = joined({"G-1-14", "G-1-15", "G-1-16", "G-1-17"}, {", ", ", ", "   "});
    l[131] = value("G-1-3");
    l[132] = joined({"G-1-4", "G-1-5"}, {", "});
    // A single part goes through joined just for the trimming and comma clean-up that value does
    // not do.
    l[133] = joined({"G-1-6"}, {});
    l[134] = total_of_several();
    l[135] = total_less_tax();
    l[148] = value("E-1-2");
    l.fields(176, 'I', 1, 1, 20);
}

void photo_data_lines(int n, std::string out[kPhotoDataLines]) {
    for (int i = 0; i < kPhotoDataLines; ++i) out[i].clear();
    Lines l{out};
    l[1] = value("G-1-12");
    l[2] = value("G-1-13");
    l[3] = value("A-1-2");
    l[4] = value("G-1-14");
    l[5] = value(id('H', n, 1).c_str());
    l.fields(6, 'H', n, 8, 43);
    l[42] = value("A-1-3");
    l[43] = value("A-1-5");
    l[46] = value("A-1-4");
    l[48] = l[49] = address_and_state();
    l[50] = value("G-1-3");
    l[51] = joined({"G-1-4", "G-1-5"}, {", "});
    l[52] = joined({"G-1-6"}, {});
    l.fields(91, 'G', 1, 15, 17);
    l[129] = joined({"G-1-14", "G-1-15", "G-1-16"}, {", ", ", "});
    // Five blanks stand before the last part here, against three in print_data_lines.
    l[130] = joined({"G-1-14", "G-1-15", "G-1-16", "G-1-17"}, {", ", ", ", "     "});
}

int write_print_data() {
    std::string lines[kPrintDataLines];
    print_data_lines(lines);
    return write_lines('S', lines, kPrintDataLines) ? 0 : 1;
}

// Returns 0 on success, 1 for a page outside 1 to 3 or a failed write. The path does not depend on
// n, so pages written for the same report share one file name.
int write_photo_data(int n) {
    if (n < 1 || n > 3) return 1;
    std::string lines[kPhotoDataLines];
    photo_data_lines(n, lines);
    return write_lines('!', lines, kPhotoDataLines) ? 0 : 1;
}
