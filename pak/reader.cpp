/*
 * Turns PAK and printer files into classified lines: a physical line is read, its white space
 * normalised, its modifier digits turned into masks, and its argument parsed by the type character
 * in the first column. Control runs from pak_open() or pak_attach() through repeated
 * read_pak_line() calls, which use next_token() for the types made of numbers and strings. The
 * PakReader carries the state these calls share: the stream, the line counter, the last token and
 * the first error. Once an error is recorded, further reads give kReadFailed until the reader is
 * opened or attached again.
 */
#include "pak/reader.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/dosfs.h"
#include "print/state.h"
#include "screen/util.h"

namespace {

// Indexed by PakErrorCode, so the order must follow the enum; slot 0 belongs to pak_ok and has no
// text. A new code needs its text at the same position, before pe_fixed, which stays just past the
// end of the table.
constexpr const char* kMessages[] = {
    nullptr,
    "Premature end of file",
    "Wrong line type",
    "Line to long",
    "Syntax bad",
    "Token type conflict with line type",
    "Premature end of line",
    "Expected end of data block",
    "PAK copies out of range",
    "Too many PAK blocks",
    "Too many commands in PAK block",
    "PAK Type A line # of agrs wrong",
    "Number value out of range",
    "Too many number tokens",
    "Wrong number of number tokens",
    "Need version line",
    "Wrong file version",
    "No find ?0.PAK or ?-A.PAK",
    "To many printers defined",
    "Modifier on invalid line type",
    "Line type modifier out of range",
};
constexpr int kMessageCount = int(sizeof kMessages / sizeof kMessages[0]);

// Types that may carry modifiers: only they may have a non-blank second
// character.
bool takes_modifier(int c) { return c && std::strchr("ABCDEKOPRSWZ{", c) != nullptr; }

bool is_octal(int c) { return c >= '0' && c <= '7'; }

bool is_hex_digit(int c) { return is_digit(c) || (c >= 'A' && c <= 'F'); }

// Needs an upper-case digit: next_token() folds the case and refuses other characters first.
int hex_value(int c) { return is_digit(c) ? c - '0' : c - 'A' + 10; }

// Reads one physical line into `line` without its line feed. False at the
// end of the file. `length` counts the line feed too.
bool read_physical(FILE* fp, std::string& line, size_t& length) {
    line.clear();
    length = 0;
    int c;
    // Tells an empty line from the end of the file, and lets a last line without a line feed still
    // count as a line.
    bool any = false;
    while ((c = std::fgetc(fp)) != EOF) {
        any = true;
        ++length;
        if (c == '\n') break;
        // The rest of an over-long line is only counted: the line fails.
        if (line.size() <= kPakLineMax) line += char(c);
    }
    return any;
}

// Tabs, carriage returns, line feeds (and stray NULs) become blanks; trailing
// blanks go.
void normalise(std::string& s) {
    // Inner tabs become blanks too, even inside quoted strings, so code that looks for a blank
    // finds the end of a word. A line of blanks ends up empty and is skipped as a comment.
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n' || c == '\0') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// The modifier groups after the type character, blanked out afterwards.
bool parse_modifiers(PakReader& r, std::string& s, uint8_t& mask1, uint8_t& mask2) {
    // Each octal digit names a bit: "C01.2" gives mask1 = 3 (bits 0 and 1) and mask2 = 4 (bit 2).
    mask1 = mask2 = 0;
    // This runs before the type is known, so a comment must start with a blank or have a blank in
    // its second column; other text fails here unless its first letter may carry modifiers.
    if (s.size() < 2 || s[0] == ' ' || s[1] == ' ') return true;
    if (!takes_modifier(uint8_t(s[0]))) {
        pak_fail(r, pe_modifier_line_type);
        return false;
    }
    size_t i = 1;
    while (i < s.size() && is_octal(s[i])) mask1 |= uint8_t(1u << (s[i++] - '0'));
    if (i < s.size() && s[i] != ' ') {
        ++i;  // the separator between the groups
        while (i < s.size() && is_octal(s[i])) mask2 |= uint8_t(1u << (s[i++] - '0'));
    }
    // Blanking keeps the length of the line, and skip_blanks() in read_pak_line() then finds the
    // argument as if there had been no modifiers.
    for (size_t k = 1; k < i; ++k) s[k] = ' ';
    // With a kind_count of 3 the digits 0 to 2 pass. The limits are those pak_open() copied;
    // pak_attach() leaves them alone, so on a fresh reader they are 0 and any modifier digit is
    // refused.
    for (int bit = 0; bit < 8; ++bit) {
        if (((mask1 >> bit) & 1) && bit >= r.kind_count) {
            pak_fail(r, pe_modifier_range);
            return false;
        }
        if (((mask2 >> bit) & 1) && bit >= r.feed_count) {
            pak_fail(r, pe_modifier_range);
            return false;
        }
    }
    return true;
}

// The test of c is needed because strchr() also finds the closing NUL, which would make an empty
// line a known type.
bool is_known_type(int c) {
    return c && std::strchr("VTHN*:GLACPXBDEKOSWZ{IJR", c) != nullptr;
}

}  // namespace

// Compared as plain text by check_version_line(): the question marks match only themselves.
const char* const kPakVersions[kPakVersionCount] = {"??????", "071387", "091687",
                                                   "092687", "100787", "110787"};

const char* pak_error_message(int code) {
    if (code <= 0 || code >= kMessageCount) return nullptr;
    return kMessages[code];
}

// pe_fixed is handled before the lookup because it has no entry in the message table.
std::string PakError::text() const {
    if (code == pe_fixed) return fixed;
    const char* m = pak_error_message(code);
    if (!m) return "errmsg()";
    return std::string(m) + ". {L" + std::to_string(line) + " [" + file + "]}";
}

PakReader::~PakReader() {
    if (fp && owned) std::fclose(fp);
}

void pak_fail(PakReader& r, int code, const std::string& fixed) {
    if (r.error.failed()) return;  // the first error is the one reported
    r.error.code = code;
    r.error.line = r.line_count;
    r.error.file = r.name;
    r.error.fixed = fixed;
}

bool pak_open(PakReader& r, const char* path) {
    // Closes before the name changes, since a warning from closefile() names the old file.
    closefile(r);
    r.name = path ? path : "";
    r.line_count = 0;
    r.error = PakError{};
    r.kind_count = printers.kind_count;
    r.feed_count = printers.feed_count;
    // A failed open records no error. The caller must look at the result, because read_pak_line()
    // on such a reader just reports the end of the file.
    r.fp = plat::dos_fopen(r.name, "r");
    r.owned = r.fp != nullptr;
    return r.fp != nullptr;
}

void pak_attach(PakReader& r, FILE* fp, const char* name) {
    closefile(r);
    r.fp = fp;
    r.owned = false;
    r.name = name ? name : "";
    r.line_count = 0;
    r.error = PakError{};
}

int closefile(PakReader& r) {
    if (!r.fp) return 0;
    FILE* fp = r.fp;
    const bool owned = r.owned;
    // Cleared before fclose(), so that a second call, or the destructor, cannot close the same
    // stream twice, even after a failure.
    r.fp = nullptr;
    r.owned = false;
    if (owned && std::fclose(fp) != 0) {
        r.warning = "closefile() error [" + r.name + "]\n";
        return 1;
    }
    return 0;
}

int next_token(const char*& p, PakReader& r) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return token_end;
    r.token.clear();
    // A number has to start with a decimal digit: FFh is written 0FFH, as a leading letter falls
    // through to the syntax error below.
    if (is_digit(uint8_t(*p))) {
        while (*p && *p != ' ' && *p != '\t') {
            const int c = to_upper_ascii(uint8_t(*p));
            if (!is_hex_digit(c) && c != 'X' && c != 'H') {
                pak_fail(r, pe_syntax_bad);
                return token_failed;
            }
            r.token += char(c);
            ++p;
        }
        // Sixteen bits that wrap without an error: 65536 gives 0 and 70000 gives 4464.
        uint16_t v = 0;
        // Both "1BH" and "0X1B" give 27: the first stops at the H after 1 * 16 + 11, the second
        // counts 0 and X as leading zeros.
        const size_t h = r.token.find('H');
        if (h != std::string::npos || r.token.find('X') != std::string::npos) {
            // Hexadecimal: up to an H, the X as a digit 0.
            for (size_t i = 0; i < r.token.size() && i != h; ++i) {
                const int c = r.token[i];
                v = uint16_t(v * 16 + (c == 'X' ? 0 : hex_value(c)));
            }
        } else {
            for (size_t i = 0; i < r.token.size() && is_digit(r.token[i]); ++i)
                v = uint16_t(v * 10 + (r.token[i] - '0'));
        }
        r.number = v;
        return token_number;
    }
    if (*p == '\'') {
        ++p;
        if (!*p) {
            pak_fail(r, pe_premature_eol);
            return token_failed;
        }
        r.token = std::string(1, *p++);
        if (*p != '\'') {
            pak_fail(r, pe_syntax_bad);
            return token_failed;
        }
        ++p;
        // Characters set the number as well as the token text.
        r.number = uint8_t(r.token[0]);
        return token_char;
    }
    if (*p == '"') {
        ++p;
        for (;;) {
            if (!*p) {
                pak_fail(r, pe_premature_eol);
                return token_failed;
            }
            if (*p == '"') {
                // Only a quote not followed by another ends the string, so "a""b" reads as a"b.
                if (p[1] != '"') break;
                ++p;  // two quotes stand for one
            }
            r.token += *p++;
        }
        ++p;
        return token_string;
    }
    pak_fail(r, pe_syntax_bad);
    return token_failed;
}

PakLine read_pak_line(PakReader& r, bool with_type) {
    PakLine out;
    if (r.error.failed() || !r.fp) {
        out.type = r.error.failed() ? kReadFailed : kEndOfFile;
        return out;
    }
    std::string s;
    for (;;) {
        size_t length = 0;
        if (!read_physical(r.fp, s, length)) {
            out.type = kEndOfFile;
            return out;
        }
        // Comments count as well, so that an error names the physical line in the file.
        ++r.line_count;
        if (length > kPakLineMax) {
            pak_fail(r, pe_line_too_long);
            out.type = kReadFailed;
            return out;
        }
        normalise(s);
        if (!parse_modifiers(r, s, out.kind_mask, out.feed_mask)) {
            out.type = kReadFailed;
            return out;
        }
        const int type = s.empty() ? 0 : uint8_t(s[0]);
        // The masks set for a skipped line do not last: parse_modifiers() resets them on the next
        // one.
        if (!is_known_type(type)) continue;  // a comment
        if (type == 'R') {
            pak_fail(r, pe_fixed, "R line not allowed in non-paging/expando PAK files");
            out.type = kReadFailed;
            return out;
        }
        out.type = type;
        const char* p = skip_blanks(s.c_str() + 1);
        std::string arg;
        switch (type) {
        case '*':
            out.text = "*";
            return out;
        case ':':
        case 'G':
        case 'L': {
            // Only the first word is the argument; whatever follows the blank is ignored.
            const char* end = std::strchr(p, ' ');
            arg.assign(p, end ? size_t(end - p) : std::strlen(p));
            break;
        }
        case 'A':
        case 'C':
        case 'P':
        case 'X':
            for (;;) {
                // Numbers and quoted text are joined into one byte string: 27 "E" gives the bytes
                // 1Bh 45h. Only the low byte of a number is kept, so 256 counts as 0.
                const int kind = next_token(p, r);
                if (kind == token_failed) {
                    out.type = kReadFailed;
                    return out;
                }
                if (kind == token_end) break;
                if (kind == token_number) {
                    // A zero byte would end the text: it adds nothing, except
                    // on X lines, where it stands for FFh.
                    const uint8_t b = uint8_t(r.number & 0xFF);
                    if (b) arg += char(b);
                    else if (type == 'X') arg += char(0xFF);
                } else {
                    arg += r.token;
                }
            }
            break;
        case 'I':
        case 'J':
            for (bool first = true;; first = false) {
                const int kind = next_token(p, r);
                if (kind == token_failed) {
                    out.type = kReadFailed;
                    return out;
                }
                if (kind == token_end) break;
                if (kind != token_string) {
                    pak_fail(r, pe_token_conflict);
                    out.type = kReadFailed;
                    return out;
                }
                // 7Fh separates the strings, with none before the first: "a" "b" is stored as a,
                // 7Fh, b. The custom PAK writer splits at the same byte.
                if (!first) arg += char(0x7F);
                arg += r.token;
            }
            break;
        case 'N':
            // Cleared first, so that numbers missing from the line read as 0. Callers that need
            // the exact number must check count.
            r.numbers.fill(0);
            for (;;) {
                const int kind = next_token(p, r);
                if (kind == token_failed) {
                    out.type = kReadFailed;
                    return out;
                }
                // Any other token, or the end of the line, ends the list without an error.
                if (kind != token_number) break;
                if (out.count == kPakNumbers) {
                    pak_fail(r, pe_too_many_numbers);
                    out.type = kReadFailed;
                    return out;
                }
                // Stored signed: 65535 becomes -1.
                r.numbers[size_t(out.count++)] = int16_t(r.number);
            }
            break;
        default:  // B D E K O S W Z H T V {
            arg = p;
            // A colon at the end of a D argument is dropped, so "D NAME:" and "D NAME" give the
            // same text.
            if (type == 'D' && !arg.empty() && arg.back() == ':') arg.pop_back();
            break;
        }
        out.text = with_type ? std::string(1, char(type)) + arg : arg;
        return out;
    }
}

int peek_line_type(PakReader& r) {
    const PakLine l = read_pak_line(r, false);
    // Mapped to 0 for callers; a failure stays kReadFailed. The line is used up, and its text is
    // lost.
    if (l.type == kEndOfFile) return 0;
    return l.type;
}

int check_version_line(PakReader& r) {
    const PakLine l = read_pak_line(r, false);
    if (l.type == kReadFailed) return 1;
    if (l.type == kEndOfFile) {
        pak_fail(r, pe_wrong_line_type);
        return 1;
    }
    if (l.type != 'V') {
        pak_fail(r, pe_need_version);
        return 1;
    }
    // The whole argument must match, so a remark after the version makes it a wrong version.
    const std::string v = plat::ascii_upper(l.text);
    for (const char* ok : kPakVersions)
        if (v == ok) return 0;
    pak_fail(r, pe_wrong_version);
    r.error.show_versions = true;
    return 1;
}
