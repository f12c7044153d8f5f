// The KORVALE form as tables: thirteen screen pages, their fixed texts,
// frames, multi-row text regions and field records, the value buffers that
// hold the report in memory, and the custom page read from KOR.FRM.
// Shared by kor and pkor.
#pragma once
#include <cstddef>
#include <cstdint>

// Field types: the low nibble of form_field::ftype. The high nibble is the
// zero-text class of number fields.
enum FieldType : uint8_t {
    TEXT = 0,
    HOT_BOX = 1,
    CHECK = 2,
    CHECK_TEXT = 3,
    OPTION = 4,
    NUMBER = 5,
    COMPUTED = 6,
    DISPLAY = 7,
    MENU = 8,
    ADJUST = 9,
    CODE = 10,
    UNDEFINED = 11,
    RIGHTTEXT = 13,
};

// Ends a form_text list (in attr) and a form_field list (in ftype).
constexpr uint8_t kListEnd = 0xFE;

struct form_text {
    uint8_t row;
    uint8_t col;
    const char* content;
    uint8_t attr;  // colour index
};

// lines[0] is the frame: top, left, bottom, right (all 0: none). Dividers
// follow: row, column, kind (1 horizontal, 0 vertical), length.
struct form_line {
    uint8_t a, b, c, d;
};

// Screen layout of a text that spans rows; wraps[0] of every page is the
// editor's work record for single-line fields.
struct wrap_region {
    int16_t cap;
    uint8_t row, col;
    int16_t first_width;
    int16_t split;
    uint8_t row2, col2;
    int16_t line_width;
    int16_t half_width;
};

struct form_field {
    uint8_t label_row;
    uint8_t label_col;
    const char* label_text;  // nullptr: no label
    uint8_t ftype;           // low nibble type, high nibble zero-text class
    uint8_t row;
    uint8_t col;
    int16_t len;             // most characters the value holds
    uint8_t fmt;             // low nibble colour, high nibble decimals / rounding
    uint8_t region;          // text: index into wraps; group head: key set
    char* value;             // len + 1 bytes once alloc_field_values ran
};

struct form_page {
    char letter;
    const form_text* texts;
    form_field* fields;
    const form_line* lines;
    wrap_region* wraps;
    uint8_t line_count;   // records in lines, the frame included
    uint8_t wrap_count;   // records in wraps, the work record included
};

constexpr int kPageCount = 13;
constexpr int kFieldCount = 243;     // over all pages, the report's value count
constexpr int kCustomPage = 12;      // I-1
constexpr int kCustomFields = 20;
constexpr int kCustomFirstField = 223;
constexpr int kCustomLen = 50;
constexpr int kCustomLabelMax = 25;

extern form_page form_pages[kPageCount];

// What the form tables hold beyond their definition.
struct FormState {
    // One block holds every value (owned: free_field_values releases it and
    // must come before a reset); value pointers that a caller aimed at a
    // constant text are simply forgotten on release.
    char* values = nullptr;
    // The custom page's labels as its file gives them.
    char custom_labels[kCustomFields][kCustomLabelMax + 1] = {};
};
extern FormState frm;

inline int field_type(const form_field& f) { return f.ftype & 0x0F; }
inline bool is_list_end(const form_field& f) { return f.ftype == kListEnd; }

// ---- lookup ---------------------------------------------------------------
int page_field_count(int page);
// The first page of a section, -1 when no page has that letter.
int find_page(int letter);
// Pages of a section; the page index of page n (from 0) of a section or -1.
int section_page_count(int letter);
int page_index(int letter, int page);
// Number of the page within its section (0 for the first).
int page_in_section_of(int page);
// Field numbers run over all pages in table order (0-242).
int field_number(int page, int field);  // -1 when there is no such field
bool field_position(int number, int& page, int& field);
form_field* field_by_number(int number);
// Field ids: letter, page within the section and field, each from 1: "C-1-1".
// Letters compare without regard to case. -1 for an id that names no field.
int field_id_to_number(const char* id);
// Writes the id of a field number ("H-3-43"); false when the number is out of
// range or the buffer too small (it then holds "").
bool field_number_to_id(int number, char* out, size_t size);

// ---- values ---------------------------------------------------------------
// Gives every field a value buffer of its table length + 1, all empty.
// Calling it again releases the old buffers first.
void alloc_field_values();
// Releases the buffers; every value pointer becomes nullptr.
void free_field_values();
// Sets a field's value, cut at its len; false without a buffer.
bool set_field_value(form_field& f, const char* text);

// ---- custom page ------------------------------------------------------------
// Reads KOR.FRM (else CUSTOM.FRM) of the current directory into the custom
// page. The page is first put back to twenty undefined lines, so without a
// file nothing shows.
void load_form_file();
// The labels read, for tests and tools.
const char* custom_label(int k);
