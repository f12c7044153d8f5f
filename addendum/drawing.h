// Handing the report to the drawing programs and back.
#pragma once
#include <string>

// The draw menu of the selection menu.
void draw_menu();
// kor started with DRAW or APEX: hand the report to that drawing program.
void draw_hand_off(const char* word);

// Save the report and its addenda, then hand over to the drawing program:
// they end the program when it is there and the report was saved; they
// return when it is missing (after saying so) or the save was given up.
void run_penline();
void run_apex();

// What a hand-over to a drawing program would write.
struct draw_commands {
    std::string program;   // the DOS path looked for
    bool usable = false;   // a sound DOS path that exists
    std::string next;      // next_command
    std::string ret;       // return_command
};
draw_commands penline_commands();
draw_commands apex_commands();

// APEX II's directory from the APEX3 variable's text (nullptr: not set):
// what follows "DIR:" (any case) up to ';', upper-case, ending with '\';
// "\APEX\" without it.
std::string apex_directory(const char* apex3);
// The exchange file NAME.API in APEX II's directory: nine lines from page A.
// False when it could not be written.
bool write_apex_exchange(const std::string& apex_dir);
