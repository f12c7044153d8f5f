// Copying a section of another report into this one.
#pragma once
#include <string>
#include <vector>

#include "form/form.h"

// Alt-X in a field.
void extract_section();
// Alt-X in the line editor: this section's text from another report's
// addendum. 1 when text was taken over (the caller redraws). The prompts use
// the edit buffer: the line editor loads its line into it again afterwards.
int extract_addendum_section(int section, int& line, int& column);

// What the section copy needs of the form editor, which links above this
// layer; kor's start-up hands it over. Without it the values are copied and
// shown, and no field handler runs.
struct extract_editor_calls {
    int (*shown_page)() = nullptr;                            // form page on the screen
    void (*entered)(const form_field* fields, int field) = nullptr;   // entry copies
    int (*left)(int target, int key) = nullptr;               // the leave handlers
    void (*set_drawing)(bool on) = nullptr;                   // handlers show what they change
};
void set_extract_editor(const extract_editor_calls& calls);

// The other report's file and its addendum file for a typed name: the name
// cut at its first '.', the report extension added; DATPATH (DEFPATH for
// DEFAULTS) and ADDPATH (DEFPATH). False when it is no 8.3 report name.
bool extract_paths(const char* typed, std::string& report, std::string& addendum);

// The values of every field of the other report, in table order, up to and
// including the last field of the section (an older version's missing
// fields empty). False when it is no sound report of this form.
bool read_section_values(const std::string& report_path, int letter, std::vector<std::string>& values);
