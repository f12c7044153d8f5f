// Text pages and the pages composed from the print data and photo data files.
#include <cstdint>
#include <string>

#include "tools/tarvpage/tarvpage.h"

namespace tarvpage {

namespace {

// Bytes that would drive the printer or break the layout become blanks;
// characters of the upper half are the code page's and stay.
std::string printable(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Without the cast, a signed char of the upper half would be negative and be blanked as a
        // control character. A form feed in the data turns into a blank here, which leaves page
        // breaks to Pages::text alone.
        const uint8_t b = uint8_t(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return out;
}

std::string cut(std::string s) {
    // The width is cut first and the blanks after it, so a row that ends in blanks at the edge is
    // shortened as well. A row of blanks only becomes empty.
    if (s.size() > kPageWidth) s.resize(kPageWidth);
    const size_t last = s.find_last_not_of(' ');
    s.erase(last == std::string::npos ? 0 : last + 1);
    return s;
}

// Text already wider than the column is kept whole and pushes what follows to the right; callers
// wrap first where columns must hold.
std::string pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string right(std::string_view s, size_t width) {
    std::string out(s);
    if (out.size() < width) out.insert(0, width - out.size(), ' ');
    return out;
}

// Line n of a data file, trimmed.
std::string at(const std::vector<std::string>& lines, int n) {
    // Lines count from 1, as in the data files. A number outside the file gives an empty string,
    // so the page code can ask for any line without a test.
    return n >= 1 && size_t(n) <= lines.size() ? trim(lines[size_t(n - 1)]) : std::string();
}

}  // namespace

// ---- text pages --------------------------------------------------------------

void Pages::line(std::string_view text) {
    // A page is opened only when a row needs it, so filling the last row of a page does not leave
    // an empty page behind it.
    if (pages_.empty() || pages_.back().size() >= kPageLines) pages_.emplace_back();
    pages_.back().push_back(cut(printable(text)));
}

void Pages::field(std::string_view label, std::string_view value, size_t value_col, size_t indent) {
    std::string head = std::string(indent, ' ') + std::string(label);
    // Keeps at least one blank between label and value. With value_col 14, "Borrower:" (9
    // characters) leaves the value at column 14, but a label of 16 characters moves it to column
    // 17.
    if (head.size() + 1 > value_col) value_col = head.size() + 1;
    // The subtraction is unsigned, so a label that reaches the page edge has to be caught before
    // it; the width then falls to 1.
    const size_t width = value_col < kPageWidth ? kPageWidth - value_col : 1;
    const std::vector<std::string> rows = wrap(printable(value), width);
    // An empty value still prints its label. Callers that want no row at all go through field_if.
    if (rows.empty()) {
        line(head);
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i)
        line(pad(i == 0 ? head : std::string(), value_col) + rows[i]);
}

void Pages::centred(std::string_view text) {
    const std::string t = trim(printable(text));
    if (t.size() <= kPageWidth) {
        // If the spare width is odd, the extra blank ends up on the right.
        line(std::string((kPageWidth - t.size()) / 2, ' ') + t);
        return;
    }
    for (const std::string& row : wrap(t, kPageWidth))
        line(std::string((kPageWidth - row.size()) / 2, ' ') + row);
}

void Pages::new_page() {
    // A page still empty is used again, so two breaks in a row, or a break just after another, do
    // not make a blank sheet.
    if (!pages_.empty() && pages_.back().empty()) return;
    pages_.emplace_back();
}

void Pages::keep(size_t rows) {
    // A block taller than a page is not moved when it already starts at the top; line() then
    // breaks it where the page is full.
    if (row() > 0 && row() + rows > kPageLines) new_page();
}

std::string Pages::text() const {
    std::string out;
    bool first = true;
    for (const auto& page : pages_) {
        // Skipping empty pages here keeps a break at the start or the end of the text from
        // printing a form feed. Feeds stand between pages, with none after the last.
        if (page.empty()) continue;
        if (!first) out += '\f';
        first = false;
        for (const std::string& l : page) out += l + "\r\n";
    }
    return out;
}

// Fills each row with as many words as fit, joined by single blanks. Text that is empty or all
// blanks gives no rows at all, which callers must allow for.
std::vector<std::string> wrap(std::string_view text, size_t width) {
    std::vector<std::string> rows;
    std::string row;
    size_t i = 0;
    // With a width of 0 the loop below would cut nothing off a word and never end.
    if (width == 0) width = 1;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t end = i;
        while (end < text.size() && text[end] != ' ') ++end;
        if (end == i) break;
        std::string_view word = text.substr(i, end - i);
        i = end;
        while (!word.empty()) {
            // One column is set aside for the joining blank. At width 10 a row "ABCDEF" has room
            // for 3: "GHI" joins it, while "GHIJ" closes the row and is tried again with the full
            // 10. The comparison keeps the unsigned subtraction from going below zero.
            const size_t room = row.empty() ? width : (width > row.size() + 1 ? width - row.size() - 1 : 0);
            if (word.size() <= room) {
                if (!row.empty()) row += ' ';
                row += word;
                word = {};
            } else if (!row.empty()) {
                rows.push_back(row);
                row.clear();
            } else {
                // Reached only with an empty row and a word wider than it: the word is cut into
                // full-width pieces, and its remainder starts a row that later words can join.
                rows.emplace_back(word.substr(0, width));
                word.remove_prefix(width);
            }
        }
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

std::string trim(std::string_view s) {
    // Only blanks and tabs are removed; a CR or LF would stay.
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

bool data_lines(const std::string& text, int count, const std::string& name, const char* kind,
                std::vector<std::string>& lines, std::string& error) {
    lines.clear();
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // The line end is required on the last line too, since a file cut off in the middle of a
        // line could otherwise still have the right count and pass.
        if (end == std::string::npos) {
            error = name + ": the last line has no line end: the file is cut short";
            return false;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The count must match exactly, because the page code finds its values by line number alone.
    if (lines.size() != size_t(count)) {
        error = name + ": " + std::to_string(lines.size()) + " lines, " + kind + " has " +
                std::to_string(count);
        return false;
    }
    return true;
}

// ---- the firm's heading, shared by the pages ---------------------------------

namespace {

// Firm name and type, then its address with the phone (line 130 of both
// files).
void firm_heading(Pages& p, const std::vector<std::string>& l) {
    bool any = false;
    for (int n : {1, 2, 130})
        if (!at(l, n).empty()) {
            p.centred(at(l, n));
            any = true;
        }
    if (any) p.line();
}

// A field row when the value is there.
void field_if(Pages& p, const char* label, const std::string& value, size_t col) {
    if (!value.empty()) p.field(label, value, col);
}

}  // namespace

// ---- invoice -------------------------------------------------------------------

std::string invoice_pages(const std::vector<std::string>& l) {
    Pages p;
    firm_heading(p, l);
    p.centred("INVOICE");
    p.line();

    // Whom it goes to on the left, the invoice's numbers on the right.
    std::vector<std::string> left{"Bill to:"};
    // Wrapping at 42 inside a column padded to 44 keeps two blanks before the right-hand column.
    // An address line too long for that takes more rows instead of being cut.
    for (int n : {81, 131, 132, 133})
        for (const std::string& row : wrap(at(l, n), 42)) left.push_back(row);
    // An absent entry keeps its place as an empty string, so the other two do not move up.
    const std::vector<std::string> rightside = {
        at(l, 51).empty() ? "" : "Invoice Date:  " + at(l, 51),
        at(l, 124).empty() ? "" : "Invoice #:     " + at(l, 124),
        at(l, 125).empty() ? "" : "Order Date:    " + at(l, 125)};
    for (size_t i = 0; i < left.size() || i < rightside.size(); ++i)
        p.line("  " + pad(i < left.size() ? left[i] : "", 44) + (i < rightside.size() ? rightside[i] : ""));
    p.line();

    field_if(p, "Client Reference or Case Number:", at(l, 18), 36);
    field_if(p, "Client Purchase Order Number:", at(l, 19), 36);
    field_if(p, "Order #:", at(l, 5), 36);
    field_if(p, "Borrower:", at(l, 70), 36);
    field_if(p, "Property:", at(l, 127), 36);
    field_if(p, "Report:", at(l, 20), 36);
    p.line();

    // Description in columns 2-59, the amounts right-aligned up to column 71.
    p.line("  " + pad("Description", 58) + right("Amount", 12));
    p.line("  " + std::string(70, '-'));
    for (int d = 0; d < 5; ++d) {
        const std::string what = at(l, 52 + 2 * d), amount = at(l, 53 + 2 * d);
        if (what.empty() && amount.empty()) continue;
        std::vector<std::string> rows = wrap(what, 56);
        // An amount without a description needs one empty row to be printed on.
        if (rows.empty()) rows.emplace_back();
        for (size_t i = 0; i < rows.size(); ++i)
            p.line("  " + pad(rows[i], 58) + (i + 1 == rows.size() ? right(amount, 12) : ""));
    }
    p.line("  " + std::string(58, ' ') + "  " + std::string(10, '-'));
    const auto total_row = [&](const std::string& label, const std::string& amount) {
        // The label starts at column 40 and is padded to 60, so an amount of up to 12 characters
        // ends at column 71, under the item amounts. A label over 20 characters would push it out.
        p.line(pad(std::string(40, ' ') + label, 60) + right(amount, 12));
    };
    total_row("Invoice Total:", at(l, 62));
    // Either the rate or the amount is enough for a tax row; without a rate the label is plain
    // "Tax:".
    if (!at(l, 63).empty() || !at(l, 64).empty())
        total_row(at(l, 63).empty() ? "Tax:" : "Tax @ " + at(l, 63) + "%:", at(l, 64));
    if (!at(l, 65).empty()) total_row("Less Amount Paid:", at(l, 65));
    total_row("Amount Due:", at(l, 66));
    p.line();

    field_if(p, "Federal ID:", at(l, 3), 14);
    field_if(p, "Terms:", at(l, 67), 14);
    for (int n : {68, 69})
        for (const std::string& row : wrap(at(l, n), kPageWidth - 2)) p.line("  " + row);
    return p.text();
}

// ---- photo pages -------------------------------------------------------------------

bool photo_pages(const std::vector<std::string>& l, std::string_view code, std::string& out,
                 std::string& error) {
    int photos = 3;
    size_t size_rows = 21;   // 3.5 inches at six lines an inch
    bool stationery = false;
    if (!code.empty()) {
        if (code.size() != 3 || code[0] != '1' || code[1] != '0' || code[2] < '0' || code[2] > '6') {
            error = "the photo layout \"" + std::string(code) + "\" is not one of 100 to 106";
            return false;
        }
        const int c = code[2] - '0';
        stationery = c == 0;
        // Codes 101 to 103 and 104 to 106 both run through one, two and three photos, the second
        // group with taller frames. For 105, c is 5: (5 - 1) % 3 + 1 gives 2 photos, of 24 rows
        // each.
        photos = c == 0 ? 3 : (c - 1) % 3 + 1;
        size_rows = c >= 4 ? 24 : 21;
    }
    Pages p;
    firm_heading(p, l);
    if (!at(l, 5).empty()) {
        p.centred(at(l, 5));
        p.line();
    }
    field_if(p, "Borrower:", at(l, 42), 14);
    field_if(p, "Property:", at(l, 48), 14);
    field_if(p, "Client:", at(l, 50), 14);
    field_if(p, "Order #:", at(l, 3), 14);
    p.line();

    // Caption rows of photo i (0-2), without the empty rows at the end.
    const auto caption = [&](int i) {
        std::vector<std::string> rows;
        // Each caption has 12 lines: 6 to 17, 18 to 29 and 30 to 41. Empty rows inside a caption
        // are kept, so its spacing stays as entered.
        for (int n = 6 + 12 * i; n < 18 + 12 * i; ++n) rows.push_back(at(l, n));
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    };
    constexpr size_t kFooterRows = 2;
    if (stationery) {
        for (int i = 0; i < 3; ++i) {
            const std::vector<std::string> rows = caption(i);
            if (rows.empty()) continue;
            // Asks for the caption, the blank row after it and the footer together, so that a
            // caption is not split and the address still fits below.
            p.keep(rows.size() + 1 + kFooterRows);
            for (const std::string& r : rows) p.line("  " + r);
            p.line();
        }
    } else {
        // Frames where the photos go, 50 columns (five inches) wide, their
        // captions beside them.
        const size_t room = kPageLines - kFooterRows - p.row();
        // Shares the free rows out evenly after taking one blank row between frames. With 50 rows
        // free and 3 photos that is (50 - 2) / 3 = 16 rows each, below the limit of 21.
        size_t rows = (room - size_t(photos - 1)) / size_t(photos);
        if (rows > size_rows) rows = size_rows;
        const std::string edge = "  +" + std::string(48, '-') + "+";
        for (int i = 0; i < photos; ++i) {
            const std::vector<std::string> text = caption(i);
            for (size_t r = 0; r < rows; ++r) {
                std::string row = r == 0 || r + 1 == rows ? edge : "  |" + std::string(48, ' ') + "|";
                // The caption starts one row below the top edge, hence r - 1.
                if (r >= 1 && r - 1 < text.size()) row += "  " + text[r - 1];
                p.line(row);
            }
            if (i + 1 < photos) p.line();
        }
    }
    // The firm's address at the foot of the page.
    while (p.row() < kPageLines - kFooterRows) p.line();
    // This blank row and the address make up kFooterRows; a change to the foot of the page has to
    // change that constant too.
    p.line();
    if (!at(l, 130).empty()) p.centred(at(l, 130));
    out = p.text();
    return true;
}

// ---- custom page -----------------------------------------------------------------

std::string custom_pages(const std::vector<std::string>& l, const std::vector<CustomLine>& layout) {
    Pages p;
    firm_heading(p, l);
    p.centred("SUPPLEMENTAL DATA");
    p.line();
    field_if(p, "Borrower:", at(l, 70), 14);
    field_if(p, "Property:", at(l, 127), 14);
    field_if(p, "Order #:", at(l, 5), 14);
    p.line();
    for (int k = 0; k < 20; ++k) {
        const std::string value = at(l, 176 + k);
        const CustomLine c = size_t(k) < layout.size() ? layout[size_t(k)] : CustomLine{};
        if (c.label.empty() && value.empty()) continue;
        const std::string label = (c.label.empty() ? "Line " + std::to_string(k + 1) : c.label) + ":";
        // A box shows only the first character of its value, "[X]" for example, and "[ ]" when the
        // value is empty.
        p.field(label, c.box ? "[" + (value.empty() ? std::string(" ") : value.substr(0, 1)) + "]" : value, 30);
    }
    return p.text();
}

}  // namespace tarvpage
