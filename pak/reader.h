// The line reader of PAK and printer (PCD) files: lines classified by their
// first character, modifier masks, tokens, the version line, and the
// parser's errors. Errors come back as results (PakError); the print
// program's shell shows them in its error box and ends.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// The parser's error codes; their texts are pak_error_message().
enum PakErrorCode : int {
    pak_ok = 0,
    pe_premature_eof,
    pe_wrong_line_type,
    pe_line_too_long,
    pe_syntax_bad,
    pe_token_conflict,
    pe_premature_eol,
    pe_expected_end_of_block,
    pe_copies_range,
    pe_too_many_blocks,
    pe_too_many_commands,
    pe_type_a_args,
    pe_number_range,
    pe_too_many_numbers,
    pe_number_count,
    pe_need_version,
    pe_wrong_version,
    pe_no_first_pak,
    pe_too_many_printers,
    pe_modifier_line_type,
    pe_modifier_range,
    pe_fixed,  // a message of its own, without the line suffix
};
// The text of a code, nullptr for a code that is none of them.
const char* pak_error_message(int code);

struct PakError {
    int code = pak_ok;
    int line = 0;             // the line last read
    std::string file;         // the file's path
    std::string fixed;        // pe_fixed: the whole message
    bool show_versions = false;  // the accepted versions go on the screen first
    std::string warning;      // not an error: closing the file failed (closefile())

    bool failed() const { return code != pak_ok; }
    // "%s. {L%d [%s]}" with the message, line and path; a fixed message as it
    // is; an unknown code "errmsg()".
    std::string text() const;
};

// Accepted versions of PAK and PCD files, and the print program's own.
constexpr int kPakVersionCount = 6;
extern const char* const kPakVersions[kPakVersionCount];
constexpr const char* kPrintVersion = "102688";

constexpr int kEndOfFile = 0x1A;  // read_pak_line's type at the end of the file
constexpr int kReadFailed = -1;   // an error: see PakReader::error
constexpr size_t kPakLineMax = 120;   // with its line feed
constexpr int kPakNumbers = 10;

// One open PAK or PCD file with its line counter and the shared buffers of
// the token reader.
struct PakReader {
    FILE* fp = nullptr;
    bool owned = false;        // opened by pak_open, closed by closefile
    std::string name;          // for messages
    int line_count = 0;        // physical lines read since the open
    std::array<int16_t, kPakNumbers> numbers{};  // the last N line's numbers
    uint16_t number = 0;       // the last number token
    std::string token;         // the last character or string token
    int kind_count = 0;        // limits of the modifier masks (printer kinds, feeds)
    int feed_count = 0;
    PakError error;
    std::string warning;       // closefile()'s, for the shell to show

    PakReader() = default;
    PakReader(const PakReader&) = delete;
    PakReader& operator=(const PakReader&) = delete;
    ~PakReader();
};

// Opens a DOS path for reading as text and resets the line counter; the
// modifier limits come from the printer tables. False when it cannot open.
bool pak_open(PakReader& r, const char* path);
// Reads from a stream the caller owns (tests, fuzzing).
void pak_attach(PakReader& r, FILE* fp, const char* name);
// Closes the file; a failure leaves "closefile() error [%s]\n" in warning.
// 0 closed, 1 failed.
int closefile(PakReader& r);

struct PakLine {
    int type = kEndOfFile;   // the type character, kEndOfFile or kReadFailed
    std::string text;        // the argument (with the type in front when asked)
    int count = 0;           // N lines: how many numbers
    uint8_t kind_mask = 0, feed_mask = 0;
};
// The next line that is not a comment.
PakLine read_pak_line(PakReader& r, bool with_type);
// Skips to the next non-comment line and gives its type, consuming it; 0 at
// the end of the file, kReadFailed on an error.
int peek_line_type(PakReader& r);
// Reads the version line: 0 accepted, 1 not (r.error says why).
int check_version_line(PakReader& r);

enum TokenKind : int { token_end = 0, token_number = 1, token_char = 2, token_string = 3,
                       token_failed = -1 };
// One token from p, which moves past it: the value in r.number, the text of
// a character or string in r.token.
int next_token(const char*& p, PakReader& r);

// Records an error at the current line (code pe_fixed takes `fixed`).
void pak_fail(PakReader& r, int code, const std::string& fixed = {});
