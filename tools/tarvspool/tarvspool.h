// tarvspool: the block and library printing program. The form program runs
// it as C:\BIN\SPOOLER.COM with one file name, from ^K P in the Addendum
// Writer (a block file, with its path) and from Alt-P in the document list
// (a library, by its name alone: looked for in the current directory, then
// in DOCPATH). It prints the file to PRN, wherever the installation's
// [devices] send it:
//
//   block file   (511, 1, text with CR LF after each paragraph, NUL and/or
//                0x1A) its paragraphs, filled to 77 columns
//   library      (511, count, entries of NUL-ended strings, each closed by
//                0x1A) every entry under its number, each string filled
//                to 77 columns
//   other files  as text, line by line, up to a Ctrl-Z
//
// Lines end in CR LF and the job in one form feed. The job is composed whole
// before the printer is opened, so a file that cannot be printed (missing,
// unreadable, a damaged library, no text) sends nothing; one line on stderr
// says why, and the exit code is 1 (2 for a wrong command line). A printer
// that does not take the job whole also gives exit code 1.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tarvspool {

constexpr size_t kFillWidth = 77;

enum class Kind { block, library, plain };

// What the bytes are. A block file has the layout of a library with one
// entry of one string; it is told by its paragraph ends (library strings
// hold no CR or LF) or by an end a library entry does not have.
Kind kind_of(std::string_view bytes);

// `text` in rows of at most `width` columns, broken at the last blank that
// fits (the blanks there dropped), a longer word cut; "" gives one empty row.
std::vector<std::string> fill(std::string_view text, size_t width = kFillWidth);

// The bytes of the printer job for a file's bytes. False with a message
// (without the file's name) when there is nothing that could be printed.
bool compose(std::string_view bytes, std::string& job, std::string& error);

// The file a command-line name stands for: a bare name is looked for in the
// current directory, then in the launch block's DOCPATH; a path is taken as
// it is. "" when a bare name is found in neither (`error` says where it was
// looked for).
std::string resolve(const std::string& name, std::string& error);

// Sends a job to a DOS device whole (raw mode); false with a message.
bool print_job(const std::string& device, const std::string& job, std::string& error);

// The program after its settings are applied: the exit code, `error` the
// message for a non-zero one.
int run(const std::vector<std::string>& args, std::string& error);

int tarvspool_main(int argc, char** argv);

}  // namespace tarvspool
