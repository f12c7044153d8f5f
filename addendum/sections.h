// The seven addendum sections: their line pool, their file, the sections
// menu and the ways into the Addendum Writer from a field.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kPoolLines = 400;
constexpr int kSectionCount = 7;
constexpr int kLineTextSize = 80;
constexpr int kLineTextMax = 78;   // characters a line ever holds

// Line flags.
constexpr uint8_t LINE_PARA_END = 0x01;   // hard return: reflow never joins across it
constexpr uint8_t LINE_COLOUR2 = 0x02;    // Alt-M paragraph attribute
constexpr uint8_t LINE_DEFAULT = 0x08;    // text of the DEFAULTS report, not the user's
constexpr uint8_t LINE_RULER = 0x10;      // a tab ruler, not text
constexpr uint8_t LINE_PLUS = 0x20;       // Alt-C paragraph attribute

struct addendum_line {
    int16_t prev = -1;
    int16_t next = -1;
    char text[kLineTextSize] = {};
    uint8_t flags = 0;
    uint8_t extra = 0;   // carried through load and save unchanged
};

struct addendum_section {
    const char* menu_text;   // hot key, marker, then the text shown
    char anchor[10];         // field id of the anchor field, "1"/"2" for the ends
};
// Seven rows and an end row with an empty anchor id.
extern const addendum_section addendum_sections[kSectionCount + 1];

// How the last load went.
enum addenda_load_result : int { addenda_loaded = 0, addenda_missing = 1, addenda_damaged = 2 };

struct addendum_state {
    std::array<addendum_line, kPoolLines> line{};
    int16_t head[kSectionCount] = {-1, -1, -1, -1, -1, -1, -1};
    char marker[kSectionCount] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
    int cursor = kPoolLines - 1;   // last line handed out: the first look is line 0
    int remaining_lines = 0;
    bool pool_ready = false;       // allocated and loaded for a report
    char report_name[16] = {};     // the report whose addendum file this is
    int damaged_section = -1;      // first section the last load found broken, -1 none
    bool kept_aside = false;       // the damaged file's bytes were copied to NAME.KA$
    int menu_row = 0;              // the sections menu starts where it was left
};
// The one addendum state; `add = addendum_state{};` starts it afresh.
extern addendum_state add;

void alloc_addendum_pool();
// The report the addenda belong to (its file name decides the addendum file).
void set_addenda_report(const char* name);
// NAME.KOA for a report name (extension cut, the report extension with its
// last letter made 'A').
void addendum_file_name(const char* report_name, char* out, int size);

int alloc_line();                  // line index, -1 when the pool is full
void free_line(int line);
int first_content_line(int section, bool past_default_paragraph);
int count_remaining_lines();
// 1 when the section has text of the user's own (the menu's '*').
int section_has_content(int section);

// refill false, section -1, no path: the report's own file at start-up.
// refill true, no path: one section (or all, -1) from the DEFAULTS file.
// refill true with a path: one section from another report's file.
int load_addenda(bool refill = false, int section = -1, const char* path = nullptr);
// Writes the current report's addendum file (deleted when no section has
// content). When that fails the old file is kept whole and the user is asked
// "Error writing <path>:  A=Abort/R=Retry": 0 saved, 1 given up.
int save_addenda();
// One attempt, without asking: 0 saved, 1 failed (the old file is as it was).
int write_addenda();
// Where the current report's addendum file is (DOS path, "" without a report).
std::string addenda_path();
// The file's bytes for the pool as it stands; false when no section has
// content (the file is then not kept).
bool addenda_file_bytes(std::vector<uint8_t>& out);

// -1: the field id anchors no addendum section; 0 its section is empty; 1 it has text.
int addendum_status(const char* field_id);
// The form editor's current field as an id ("C-1-1"); "" when there is none
// (the beginning and ending addenda).
std::string current_field_id();
// The vertical pick list of the sections and draw menus: the chosen index,
// -1 on Esc or F3. Items are shown from their second character; the first is
// the hot key.
int menu_pick(int left, int top, int right, int bottom, const char* title,
              const char* const* items, int count, int start);
// The line editor on a section: from the sections menu, or from the form
// editor's current field (its anchor field).
void open_addendum(int section, bool from_menu);
// The sections menu (Alt-A in the selection menu).
void addendum_sections_menu();
// Alt-A in a field: opens the section(s) anchored at the current field.
void open_field_addenda();
// Typing past the end of a full field whose section is empty: 1 when the
// section took the character (and was opened), 0 to type it as usual.
int overflow_to_section(int ch);
