// The letter of transmittal from its template: each line printed as it
// stands, the field names in braces replaced by the report's values.
#include <algorithm>
#include <string>

#include "platform/ascii.h"
#include "tools/tarvpage/tarvpage.h"

namespace tarvpage {

namespace {

// Field names of the template and their lines in the print data file.
struct Name {
    const char* name;
    int line;
};
// The template's text is upper-cased before it is compared, so a name added here must be in
// capitals. Lines count from 1, which leaves 0 free to mean that no name matched.
constexpr Name kNames[] = {
    {"FIRM_NAME", 1},       {"FIRM_TYPE", 2},      {"FEDERAL_ID", 3},      {"FIRM_ADDR", 4},
    {"ORDER_NO", 5},        {"PROPERTY_ADDR", 6},  {"STATE", 8},           {"CLIENT_NO", 15},
    {"CLIENT_REF", 18},     {"CLIENT_PO", 19},     {"REPORT_DESC", 20},    {"APPRAISER_NO", 45},
    {"REVIEWER_NO", 46},    {"APPRAISER", 47},     {"CERT_DATE", 48},      {"INVOICE_DATE", 51},
    {"INVOICE_TOTAL", 62},  {"TAX_RATE", 63},      {"TAX", 64},            {"PAID", 65},
    {"AMOUNT_DUE", 66},     {"TERMS", 67},         {"REMARK1", 68},        {"REMARK2", 69},
    {"BORROWER", 70},       {"DATE", 80},          {"ATTENTION", 81},      {"CLIENT", 82},
    {"CLIENT_ADDR", 83},    {"CLIENT_ADDR2", 84},  {"CLIENT_CSZ", 85},     {"SALUTATION", 86},
    {"CLOSING", 87},        {"SIGNATURE", 88},     {"INITIALS", 89},       {"PROPERTY_TYPE", 90},
    {"FIRM_ADDR2", 91},     {"FIRM_CSZ", 92},      {"FIRM_PHONE", 93},     {"INVOICE_NO", 124},
    {"ORDER_DATE", 125},    {"PROPERTY", 127},     {"FIRM_ADDRESS", 129},  {"FIRM_ADDRESS_PHONE", 130},
    {"CLIENT_ADDRESS", 132}, {"CERTIFICATION", 148},
};

std::string upper(std::string_view s) { return plat::ascii_upper(s); }

// The print data line a name stands for ("LINE 47" names any line); 0 for
// none.
int line_of(std::string_view name) {
    const std::string n = upper(trim(name));
    for (const Name& e : kNames)
        if (n == e.name) return e.line;
    if (n.size() > 5 && n.compare(0, 5, "LINE ") == 0) {
        int v = 0;
        for (size_t i = 5; i < n.size(); ++i) {
            // Testing v before it is multiplied stops a long run of digits before the int can
            // overflow. A second blank, as in "LINE  47", fails the digit test and makes the name
            // unknown.
            if (n[i] < '0' || n[i] > '9' || v > kPrintDataLines) return 0;
            v = v * 10 + (n[i] - '0');
        }
        return v >= 1 && v <= kPrintDataLines ? v : 0;
    }
    return 0;
}

std::string expand_tabs(std::string_view s) {
    std::string out;
    for (char c : s) {
        // A tab fills up to the next multiple of 8: after "AB" it adds 6 blanks, and at column 8
        // it adds a full 8.
        if (c == '\t') out.append(8 - out.size() % 8, ' ');
        else out += c;
    }
    return out;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    // Only s is upper-cased, so the prefix has to be passed in capitals.
    return s.size() >= prefix.size() && upper(s.substr(0, prefix.size())) == prefix;
}

}  // namespace

// Goes through the template line by line, builds each line's text with the values filled in and
// hands it to Pages, which breaks full pages by itself. The first bad field ends the run with the
// template's name and line number in error; out is set only on success.
bool letter_pages(const std::vector<std::string>& lines, const std::string& templ,
                  const std::string& templ_name, std::string& out, std::string& error) {
    Pages p;
    bool any = false;
    size_t at = 0;
    // The number goes up for notes and left-out lines too, so a message gives the line as an
    // editor shows it.
    for (int number = 1; at < templ.size(); ++number) {
        size_t end = templ.find('\n', at);
        if (end == std::string::npos) end = templ.size();
        std::string raw = expand_tabs(std::string_view(templ).substr(at, end - at));
        // On a last line without a line end this goes one past the size, which also ends the loop.
        at = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!raw.empty() && raw[0] == ';') continue;   // a note for whoever edits the file
        any = true;
        const auto where = [&] { return templ_name + " line " + std::to_string(number) + ": "; };
        if (upper(trim(raw)) == "{PAGE}") {
            p.new_page();
            continue;
        }
        bool centre = false;
        std::string_view rest = raw;
        // The mark counts only at the very start of the line. After a blank it would be looked up
        // as a field name and refused as unknown. rest is a view into raw, so raw must not change
        // from here on.
        if (starts_with(rest, "{CENTER}")) {
            centre = true;
            rest.remove_prefix(8);
        }
        std::string text;
        bool had_field = false, all_empty = true, other_text = false;
        for (size_t i = 0; i < rest.size();) {
            // A doubled brace prints one "{", the way to get a literal brace into the letter.
            if (rest[i] == '{' && i + 1 < rest.size() && rest[i + 1] == '{') {
                text += '{';
                other_text = true;
                i += 2;
                continue;
            }
            if (rest[i] != '{') {
                // Blanks between fields do not count as text of their own: "{REMARK1} {REMARK2}"
                // with both empty is left out, while "{REMARK1}, {REMARK2}" still prints its
                // comma.
                if (rest[i] != ' ') other_text = true;
                text += rest[i++];
                continue;
            }
            const size_t close = rest.find('}', i);
            if (close == std::string_view::npos) {
                error = where() + "'{' without its '}'";
                return false;
            }
            const std::string_view name = rest.substr(i + 1, close - i - 1);
            const int n = line_of(name);
            if (n == 0) {
                error = where() + "unknown field {" + std::string(name) + "}";
                return false;
            }
            // The value goes straight into text and is not scanned again, so a brace inside the
            // report's data stays a plain character. A line number beyond the data counts as an
            // empty value.
            const std::string value = n <= int(lines.size()) ? trim(lines[size_t(n - 1)]) : "";
            had_field = true;
            if (!value.empty()) all_empty = false;
            text += value;
            i = close + 1;
        }
        // A line of fields that are all empty (a second address line the
        // report leaves blank) is left out instead of printed blank.
        if (had_field && all_empty && !other_text) continue;
        if (centre) {
            p.centred(text);
            continue;
        }
        if (text.size() <= kPageWidth) {
            p.line(text);
            continue;
        }
        // Too long once filled in: the rest goes on under the line's indent.
        const size_t indent = std::min(text.find_first_not_of(' '), kPageWidth / 2);
        // wrap drops leading blanks and folds inner runs to one, so the indent is put back on each
        // row. Its cap at half the page leaves at least half the width for words.
        for (const std::string& row : wrap(text, kPageWidth - indent))
            p.line(std::string(indent, ' ') + row);
    }
    // A blank line or a {PAGE} is enough to set any; this catches a template that is empty or
    // holds only notes.
    if (!any) {
        error = templ_name + ": the template holds no letter text";
        return false;
    }
    out = p.text();
    return true;
}

}  // namespace tarvpage
