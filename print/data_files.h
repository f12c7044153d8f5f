// The two plain text files that outside programs started by a PAK read
// instead of the report: the print data file (NAME.KOS), written for every
// report before its PAK runs, and the photo data file (NAME.KO!), written
// for one photo page when a command asks for it. One value a line, at fixed
// line numbers. Both are replaced whole, so a reader never sees half a file.
#pragma once
#include <string>

constexpr int kPrintDataLines = 195;
constexpr int kPhotoDataLines = 135;

// The DOS path of the report's data file whose extension ends in `letter`
// ('S' print data, '!' photo data): in DEFPATH for the defaults report, else
// in DATPATH; the name is st.report_base. "" when it cannot be built.
std::string data_file_path(char letter);

// The lines of the files, without their line ends.
void print_data_lines(std::string lines[kPrintDataLines]);
// Photo page n (1-3).
void photo_data_lines(int n, std::string lines[kPhotoDataLines]);

// Write the files: 0 written whole, 1 not (the old file, if any, is as it
// was). No message: the callers decide.
int write_print_data();
int write_photo_data(int n);
