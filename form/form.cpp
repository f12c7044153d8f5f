// Lookup over the form tables, the value buffers and the custom-page file.
#include "form/form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dosfs.h"
#include "platform/whole_file.h"
#include "screen/screen.h"

// Owns the block the field values point into and the storage behind the custom page's labels.
FormState frm;

namespace {

// The capacity of a field's buffer: the table's length, which the custom
// page may later shorten but never lengthen.
int capacity(int page, const form_field& f) { return page == kCustomPage ? kCustomLen : f.len; }


// Also undoes an earlier load: a shortened len goes back to kCustomLen, and fmt loses the high
// bits that define_custom_field can only add.
void reset_custom_page() {
    form_field* f = form_pages[kCustomPage].fields;
    for (int k = 0; k < kCustomFields; ++k) {
        f[k].label_text = nullptr;
        f[k].ftype = UNDEFINED;
        f[k].len = kCustomLen;
        f[k].fmt = 0x06;
        frm.custom_labels[k][0] = 0;
    }
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// One custom-page line that starts with a double quote.
void define_custom_field(int k, const std::string& line) {
    // A line such as "Zone",12,NUMBER,2 has close = 5, so the length is read from index 7, then
    // the type word, then the last number. Each part may be missing from the right; what was not
    // reached keeps its default.
    form_field& f = form_pages[kCustomPage].fields[k];
    const size_t close = line.find('"', 1);
    const std::string label = line.substr(1, close == std::string::npos ? std::string::npos
                                                                        : close - 1);
    // The label is copied because label_text is only a pointer and the line is gone after the
    // load.
    std::snprintf(frm.custom_labels[k], sizeof frm.custom_labels[k], "%.*s", kCustomLabelMax,
                  label.c_str());
    f.label_text = frm.custom_labels[k];
    f.ftype = TEXT;
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ',') return;

    size_t pos = close + 2;
    size_t comma = line.find(',', pos);
    const std::string length = line.substr(pos, comma == std::string::npos ? std::string::npos
                                                                            : comma - pos);
    // Zero, a negative number or one of kCustomLen and above leaves the length as it was.
    const double n = parse_number(length.c_str(), int(length.size()));
    // The buffer was sized by the table's length: only shorter lengths fit.
    if (n >= 1 && n < kCustomLen) f.len = int16_t(n);
    if (comma == std::string::npos) return;

    pos = comma + 1;
    comma = line.find(',', pos);
    // A word that matches none of the names below leaves the field as TEXT.
    const std::string word =
        trimmed(line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (str_icmp(word.c_str(), "HOT_BOX") == 0)
        f.ftype = HOT_BOX;
    else if (str_icmp(word.c_str(), "NUMBER") == 0)
        f.ftype = NUMBER;
    else if (str_icmp(word.c_str(), "RIGHTTEXT") == 0)
        f.ftype = RIGHTTEXT;
    if (comma == std::string::npos) return;

    const std::string rest = line.substr(comma + 1);
    const double d = parse_number(rest.c_str(), int(rest.size()));
    // The number goes into the high four bits beside the 6 already in the low ones: 2 turns 0x06
    // into 0x26. A fraction is dropped, and anything outside 1 to 3 changes nothing.
    if (d >= 1 && d < 4) f.fmt = uint8_t(f.fmt | (int(d) << 4));
}

// Reads one line of at most `max` characters; the rest of a longer line is
// skipped so that it never becomes the next line. False at the end.
bool read_line(FILE* fp, std::string& line, size_t max) {
    line.clear();
    int c;
    // Tells an empty line, which is still a line, from the end of the file; a last line without a
    // newline counts too.
    bool any = false;
    while ((c = std::fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() < max) line.push_back(char(c));
    }
    return any;
}

}  // namespace

// ---- lookup -----------------------------------------------------------------

int page_field_count(int page) {
    // An index outside the table has no fields, so callers may pass one; within it, the count
    // relies on the end marker closing the page's list.
    if (page < 0 || page >= kPageCount) return 0;
    int n = 0;
    while (!is_list_end(form_pages[page].fields[n])) ++n;
    return n;
}

int find_page(int letter) {
    letter = to_upper_ascii(letter);
    for (int p = 0; p < kPageCount; ++p)
        if (form_pages[p].letter == letter) return p;
    return -1;
}

int section_page_count(int letter) {
    letter = to_upper_ascii(letter);
    int n = 0;
    for (int p = 0; p < kPageCount; ++p)
        if (form_pages[p].letter == letter) ++n;
    return n;
}

int page_index(int letter, int page) {
    const int first = find_page(letter);
    if (first < 0 || page < 0 || page >= section_page_count(letter)) return -1;
    // Adding the offset to the first page works only while a section's pages stand next to each
    // other in form_pages.
    return first + page;
}

int page_in_section_of(int page) {
    if (page < 0 || page >= kPageCount) return -1;
    int n = 0;
    for (int p = 0; p < page; ++p)
        if (form_pages[p].letter == form_pages[page].letter) ++n;
    return n;
}

// Numbers run on through the pages in table order: if page 0 has 10 fields, field 3 of page 1 is
// number 13. A page of -1 from page_index gives -1 here.
int field_number(int page, int field) {
    if (page < 0 || page >= kPageCount || field < 0 || field >= page_field_count(page)) return -1;
    int n = 0;
    for (int p = 0; p < page; ++p) n += page_field_count(p);
    return n + field;
}

// The reverse of field_number: it takes off each page's count until the rest falls inside a page,
// so 13 with 10 fields on page 0 becomes page 1, field 3. On false, page and field are left unset.
bool field_position(int number, int& page, int& field) {
    if (number < 0) return false;
    for (int p = 0; p < kPageCount; ++p) {
        const int count = page_field_count(p);
        if (number < count) {
            page = p;
            field = number;
            return true;
        }
        number -= count;
    }
    return false;
}

form_field* field_by_number(int number) {
    int page, field;
    if (!field_position(number, page, field)) return nullptr;
    return &form_pages[page].fields[field];
}

// Page and field count from 1 in an id and from 0 in the tables: "b-1-4" is field 3 on the first
// page of section B. The whole string must fit the pattern, otherwise the result is -1.
int field_id_to_number(const char* id) {
    if (!id) return -1;
    const char letter = char(to_upper_ascii(id[0]));
    if (letter < 'A' || letter > 'Z' || id[1] != '-') return -1;
    int parts[2] = {0, 0};
    const char* p = id + 2;
    for (int i = 0; i < 2; ++i) {
        if (*p < '0' || *p > '9') return -1;
        int v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (*p - '0');
            // Stopping here keeps a long run of digits from overflowing v.
            if (v > 1000) return -1;
            ++p;
        }
        parts[i] = v;
        // Only the first number must be followed by a dash, and the increment steps over it to the
        // second.
        if (i == 0 && *p++ != '-') return -1;
    }
    if (*p != 0 || parts[0] < 1 || parts[1] < 1) return -1;
    return field_number(page_index(letter, parts[0] - 1), parts[1] - 1);
}

bool field_number_to_id(int number, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    int page, field;
    if (!field_position(number, page, field)) return false;
    const int n = std::snprintf(out, size, "%c-%d-%d", form_pages[page].letter,
                                page_in_section_of(page) + 1, field + 1);
    // A cut id could name another field, as "F-1-17" in six bytes would become "F-1-1", so one
    // that does not fit is emptied and refused.
    if (n < 0 || size_t(n) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

// ---- values -------------------------------------------------------------------

void alloc_field_values() {
    // Makes a repeated call possible without leaking the old block; all earlier values are lost.
    free_field_values();
    // One block serves all fields. This pass and the one that hands out the pointers must use the
    // same sizes, which is why both go by capacity() and not by a len the custom page may have
    // shortened.
    size_t total = 0;
    for (int p = 0; p < kPageCount; ++p)
        for (form_field* f = form_pages[p].fields; !is_list_end(*f); ++f)
            total += size_t(capacity(p, *f)) + 1;
    frm.values = static_cast<char*>(xmalloc(total));
    // Zero bytes make each value an empty string from the start.
    std::memset(frm.values, 0, total);
    char* next = frm.values;
    for (int p = 0; p < kPageCount; ++p)
        for (form_field* f = form_pages[p].fields; !is_list_end(*f); ++f) {
            f->value = next;
            next += capacity(p, *f) + 1;
        }
}

void free_field_values() {
    // With the pointers cleared, set_field_value refuses to write instead of using the freed
    // block.
    for (int p = 0; p < kPageCount; ++p)
        for (form_field* f = form_pages[p].fields; !is_list_end(*f); ++f) f->value = nullptr;
    std::free(frm.values);
    frm.values = nullptr;
}

// Text longer than len is cut, and null empties the field. The terminator may land at value[len],
// the extra byte alloc_field_values adds to each field. False means there is no buffer yet.
bool set_field_value(form_field& f, const char* text) {
    if (!f.value || f.len < 0) return false;
    const size_t n = text ? strnlen(text, size_t(f.len)) : 0;
    std::memcpy(f.value, text ? text : "", n);
    f.value[n] = 0;
    return true;
}

// ---- custom page ------------------------------------------------------------------

void load_form_file() {
    reset_custom_page();
    // KOR.FRM wins when both files exist; with neither, the page stays as just reset.
    const char* name = nullptr;
    if (plat::dos_exists("KOR.FRM"))
        name = "KOR.FRM";
    else if (plat::dos_exists("CUSTOM.FRM"))
        name = "CUSTOM.FRM";
    if (!name) return;
    std::string text;
    if (!plat::dos_read_whole_or_exit(name, plat::whole_file_limit::kCustomPage, true, text) ||
        text.empty())
        return;
    // The stream reads straight from text's memory, so text must stay unchanged until fclose.
    FILE* fp = ::fmemopen(text.data(), text.size(), "r");
    if (!fp) return;
    std::string line;
    // A line's position picks its field: k moves on even for a line without a leading quote, which
    // leaves that field undefined.
    for (int k = 0; k < kCustomFields && read_line(fp, line, 78); ++k) {
        // The string's size must match the trimmed text, since define_custom_field tests positions
        // against size().
        line.resize(std::strlen(trim_right(line.data())));
        if (!line.empty() && line[0] == '"') define_custom_field(k, line);
    }
    std::fclose(fp);
}

// Gives an empty string, not null, for an undefined field or an index out of range.
const char* custom_label(int k) {
    return (k >= 0 && k < kCustomFields) ? frm.custom_labels[k] : "";
}
