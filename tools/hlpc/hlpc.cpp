// hlpc: builds a file of help screens from a text source.
//
//   hlpc SOURCE OUTPUT
//
// The output is a sequence of 4008-byte pages: an 8-byte header, then 25 x 80
// cells of (PC character, colour index). The programs show a page through
// the user's colour table, so a source names colour indices, not colours.
//
// The source is UTF-8 text; each line that is not a directive is one row of
// the current page, from row 0 down. Directives start with '@':
//   @page            starts a new page (the source begins with one)
//   @colour N        colour index 0-15 of the text rows that follow (default 4)
//   @fill N          colour index of the page's blank cells (default 11);
//                    only before the page's first row
//   @centre TEXT     one row with TEXT centred in 80 columns
//   @row N           the next row is row N (0-24), below the rows so far
//   @box T L B R [N] a single-line box (colour N, default 3), drawn over the
//                    page's text once the page is complete
//   @# ...           a comment
//   @@...            a row that begins with '@'
// In a row, {N} with a hex digit N switches the colour for the rest of the
// row and {{ is a '{'. A tab moves to the next multiple of 8 columns. Rows
// past 80 columns, pages past 25 rows and characters outside the PC
// character set are errors, reported with the line.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int kRows = 25, kCols = 80;
constexpr size_t kHeader = 8, kPageSize = kHeader + kRows * kCols * 2;

struct Cell {
    uint8_t ch = ' ';
    uint8_t colour = 11;
};

struct Box {
    int top, left, bottom, right, colour;
};

struct Page {
    std::array<Cell, kRows * kCols> cells;
    int rows = 0;          // rows placed so far
    int colour = 4;
    int fill = 11;
    std::vector<Box> boxes;
    Page() { cells.fill(Cell{}); }
};

struct Error {
    std::string text;
};

// One decoded character of a row: a PC code, or a colour switch.
struct Piece {
    int code;      // 0-255; -1 for a colour switch
    int colour;
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

int parse_colour(const std::string& word) {
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end || v < 0 || v > 15) throw Error{"colour index 0-15 expected, not \"" + word + "\""};
    return int(v);
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Decodes one UTF-8 character at s[i]; advances i.
char32_t next_utf8(const std::string& s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) throw Error{"not UTF-8 text"};
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        if ((b(i + size_t(k)) >> 6) != 2) throw Error{"not UTF-8 text"};
        cp = (cp << 6) | (b(i + size_t(k)) & 0x3F);
    }
    i += size_t(len);
    return cp;
}

std::vector<Piece> decode_row(const std::string& line) {
    std::vector<Piece> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '{') {
            if (i + 1 < line.size() && line[i + 1] == '{') {
                out.push_back({'{', 0});
                i += 2;
                continue;
            }
            if (i + 2 < line.size() && line[i + 2] == '}' && std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                const char h = line[i + 1];
                const int v = h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10;
                out.push_back({-1, v});
                i += 3;
                continue;
            }
            throw Error{"'{' starts neither {N} nor {{"};
        }
        const char32_t cp = next_utf8(line, i);
        if (cp == '\t') {
            out.push_back({'\t', 0});
            continue;
        }
        if (cp < 0x20 || cp == 0x7F) throw Error{"control character in the text"};
        const int code = cp < 0x7F ? int(cp) : plat::unicode_to_cp437(cp);
        if (code < 0) throw Error{"a character outside the PC character set"};
        out.push_back({code, 0});
    }
    return out;
}

int visible_width(const std::vector<Piece>& pieces) {
    int col = 0;
    for (const Piece& p : pieces) {
        if (p.code == '\t')
            col = (col / 8 + 1) * 8;
        else if (p.code >= 0)
            ++col;
    }
    return col;
}

void put_row(Page& page, const std::vector<Piece>& pieces, int start_col) {
    if (page.rows >= kRows) throw Error{"more than 25 rows on the page"};
    const int row = page.rows++;
    if (start_col + visible_width(pieces) > kCols) throw Error{"the row is wider than 80 columns"};
    int col = start_col, colour = page.colour;
    for (const Piece& p : pieces) {
        if (p.code < 0) {
            colour = p.colour;
        } else if (p.code == '\t') {
            const int next = (col / 8 + 1) * 8;
            while (col < next) page.cells[size_t(row * kCols + col++)] = Cell{' ', uint8_t(page.fill)};
        } else {
            page.cells[size_t(row * kCols + col++)] = Cell{uint8_t(p.code), uint8_t(colour)};
        }
    }
}

void draw_boxes(Page& page) {
    for (const Box& b : page.boxes) {
        const auto put = [&](int r, int c, uint8_t ch) {
            page.cells[size_t(r * kCols + c)] = Cell{ch, uint8_t(b.colour)};
        };
        for (int c = b.left + 1; c < b.right; ++c) {
            put(b.top, c, 196);
            put(b.bottom, c, 196);
        }
        for (int r = b.top + 1; r < b.bottom; ++r) {
            put(r, b.left, 179);
            put(r, b.right, 179);
        }
        put(b.top, b.left, 218);
        put(b.top, b.right, 191);
        put(b.bottom, b.left, 192);
        put(b.bottom, b.right, 217);
    }
}

void directive(std::vector<Page>& pages, const std::string& line) {
    const std::vector<std::string> w = words(line.substr(1));
    const std::string name = w.empty() ? "" : w[0];
    if (line.size() > 1 && line[1] == '#') return;
    if (name == "page") {
        pages.emplace_back();
        return;
    }
    if (pages.empty()) throw Error{"the source must begin with @page"};
    Page& page = pages.back();
    if (name == "colour" && w.size() == 2) {
        page.colour = parse_colour(w[1]);
    } else if (name == "fill" && w.size() == 2) {
        if (page.rows > 0) throw Error{"@fill after the page's first row"};
        page.fill = parse_colour(w[1]);
        for (Cell& c : page.cells) c.colour = uint8_t(page.fill);
    } else if (name == "row" && w.size() == 2) {
        char* end = nullptr;
        const long n = std::strtol(w[1].c_str(), &end, 10);
        if (*end || n < page.rows || n >= kRows) throw Error{"@row wants a row below the rows so far"};
        page.rows = int(n);
    } else if (name == "centre") {
        const size_t at = line.find("centre") + 6;
        std::string text = line.substr(at);
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        const std::vector<Piece> pieces = decode_row(text);
        const int width = visible_width(pieces);
        if (width > kCols) throw Error{"the row is wider than 80 columns"};
        put_row(page, pieces, (kCols - width) / 2);
    } else if (name == "box" && (w.size() == 5 || w.size() == 6)) {
        Box b{};
        int* v[4] = {&b.top, &b.left, &b.bottom, &b.right};
        for (int k = 0; k < 4; ++k) {
            char* end = nullptr;
            const long n = std::strtol(w[size_t(k) + 1].c_str(), &end, 10);
            if (*end || n < 0) throw Error{"@box wants top left bottom right"};
            *v[k] = int(n);
        }
        b.colour = w.size() == 6 ? parse_colour(w[5]) : 3;
        if (b.top >= b.bottom || b.left >= b.right || b.bottom >= kRows || b.right >= kCols)
            throw Error{"@box outside the screen or without an inside"};
        page.boxes.push_back(b);
    } else {
        throw Error{"unknown directive \"" + line + "\""};
    }
}

std::string compile(std::istream& in) {
    std::vector<Page> pages;
    std::string line;
    int number = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (starts_with(line, "@@")) {
                line.erase(0, 1);
            } else if (starts_with(line, "@")) {
                directive(pages, line);
                continue;
            }
            if (pages.empty()) {
                if (line.find_first_not_of(" \t") == std::string::npos) continue;
                throw Error{"the source must begin with @page"};
            }
            // Blank rows past the bottom are layout slack, not content.
            if (pages.back().rows >= kRows && line.find_first_not_of(" \t") == std::string::npos) continue;
            put_row(pages.back(), decode_row(line), 0);
        }
    } catch (const Error& e) {
        throw Error{"line " + std::to_string(number) + ": " + e.text};
    }
    if (pages.empty()) throw Error{"no @page in the source"};
    std::string out;
    out.reserve(pages.size() * kPageSize);
    for (size_t p = 0; p < pages.size(); ++p) {
        draw_boxes(pages[p]);
        const char header[kHeader] = {'H', 'L', 'P', char(p & 0xFF), char(p >> 8), 0, 0, 0};
        out.append(header, kHeader);
        for (const Cell& c : pages[p].cells) {
            out += char(c.ch);
            out += char(c.colour);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hlpc SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hlpc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string bytes;
    try {
        bytes = compile(in);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.text.c_str());
        return 1;
    }
    // A build that stops half-way leaves the old file, never a part of one.
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "hlpc: cannot write %s\n", tmp.c_str());
            std::filesystem::remove(tmp);
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, argv[2], ec);
    if (ec) {
        std::fprintf(stderr, "hlpc: cannot write %s: %s\n", argv[2], ec.message().c_str());
        std::filesystem::remove(tmp, ec);
        return 1;
    }
    return 0;
}
