// The output channel: everything pkor prints goes through it. prtopen()
// opens it on the output name (the D command's file, else the current
// printer's device), prtstr(), prtchr() and prt_fwrite() write, prtclose()
// closes. Device names go through a DOS device handle (mode H), every other
// name is a file appended to (mode S). While queuing is on nothing is opened
// and nothing is written.
//
// Every failure is fatal for the print program: the functions keep the
// message in prt.error and hand it to the installed fatal handler (pkor's
// error box, which does not return); without one they return the failure.
// A file output keeps every whole write that succeeded and nothing of the
// write that failed.
#pragma once
#include <cstddef>
#include <string>

struct OutputChannel {
    char output_f = 0;      // H device handle, S file; 0 before the first open
    bool open = false;
    int handle = -1;        // the DOS handle in both modes
    std::string name;       // the output name it was opened on
    long file_end = 0;      // S: the file's length after the last whole write
    char last_byte = 0;     // the last byte written since the output was opened; 0: none
    std::string error;      // the last failure's message
    std::string warning;    // the last warning's message
};
extern OutputChannel prt;

// What the layers above lend the channel. Not part of prt, so that a reset of
// the channel keeps them.
struct OutputHooks {
    // Carries out a printer command text (docommand()).
    int (*run_command)(const char* command) = nullptr;
    // A resumed job: the D command's text expanded again into st.output_file.
    void (*resume_output_name)() = nullptr;
    // The status line (and in the main menu the printer list) after the
    // output or the printer changed.
    void (*redraw_status)() = nullptr;
    // The menus' information line after the page order changed.
    void (*redraw_info_line)() = nullptr;
    // A fatal error (the error box; does not return) and a warning box.
    void (*fatal)(const char* message) = nullptr;
    void (*warning)(const char* message) = nullptr;
};
extern OutputHooks prt_hooks;

// Queuing is on: st.queue_f is N (either case).
bool queuing_on();
// A name the channel writes to through a device handle: CON PRN LPT1 LPT2
// LPT3 AUX COM1 COM2, ignoring case; "lpt1.txt" is a file.
bool is_output_device(const std::string& name);
// The D command's file when one is set, else the current printer's device.
std::string output_name();

// 0 done (or nothing to do while queuing); 1 failed.
int prtopen();
int prtclose();
int prtstr(const char* text);
int prtchr(int c);
// The bytes written (fewer on a cooked device when the block holds a Ctrl-Z),
// -1 when it failed.
long prt_fwrite(const void* data, size_t n);
// Printer commands 3 (start) and 4 (end) of the current printer through the
// run_command hook: not while queuing; the start not while a job is resumed,
// unless the stateline was a Q one. 0 done.
int output_start();
int output_end();
// One printer command (3-13) of the current printer: the hook's result, 0
// when the command is empty or there is no hook.
int run_printer_command(int number);
// Device outputs only: raw mode passes every byte, cooked mode stops a write
// at a Ctrl-Z. 0 done, 1 failed (not a device, or its mode cannot be set).
int set_raw();
int set_cooked();
