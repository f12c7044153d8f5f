// tarvpage: the outside print program that print scripts run with W. It
// composes the pages pkor does not print itself (the invoice, the letter of
// transmittal, the photo pages, the custom page and the addenda) from the
// print data file NAME.KOS, the photo data file NAME.KO! and the addendum
// file NAME.KOA, as plain text pages the script then copies to the printer
// with B:
//
//   tarvpage invoice DATA OUT
//   tarvpage letter  DATA OUT [TEMPLATE]     (default &TEXTPATH&LETTER.TXT)
//   tarvpage photo   PHOTO OUT [CODE]        (CODE: the value of &PHOTOFGn&)
//   tarvpage custom  DATA OUT
//   tarvpage addenda ADDENDA OUT [SECTIONS]  (digits 1-7, default all)
//
// Paths are DOS paths on the installation's drives ("C:\DATA\DEMO.KOS"),
// or host paths when they start with '/'. Pages are at most 80 columns and
// 60 lines, lines end in CR LF and a form feed stands between two pages
// (none after the last: the script sends its own). Exit code 0 when the
// output was written whole; else a one-line message on stderr, exit code 1,
// and no output file, so that a B after it cannot print another report's
// page.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tarvpage {

constexpr size_t kPageWidth = 80;
constexpr size_t kPageLines = 60;
constexpr int kPrintDataLines = 195;
constexpr int kPhotoDataLines = 135;

// Text pages: lines are cut at the width, control characters become blanks,
// and a page that is full goes on to the next.
class Pages {
public:
    void line(std::string_view text = {});
    // A label and a value wrapped at word ends, the continuation rows under
    // the value's first column.
    void field(std::string_view label, std::string_view value, size_t value_col, size_t indent = 2);
    void centred(std::string_view text);
    void new_page();
    // Starts a new page unless `rows` more lines fit on this one.
    void keep(size_t rows);
    size_t row() const { return pages_.empty() ? 0 : pages_.back().size(); }
    // CR LF line ends, a form feed between pages.
    std::string text() const;

private:
    std::vector<std::vector<std::string>> pages_;
};

// Words of `text` in rows of at most `width` characters; a word longer than
// a row is cut.
std::vector<std::string> wrap(std::string_view text, size_t width);
// Without leading and trailing blanks.
std::string trim(std::string_view s);

// The lines of a data file read as text (LF ends). Exactly `count` lines,
// the last with its line end; else false and a message.
bool data_lines(const std::string& text, int count, const std::string& name,
                const char* kind, std::vector<std::string>& lines, std::string& error);

// The pages. `lines` are the data file's lines, line n at index n - 1.
std::string invoice_pages(const std::vector<std::string>& lines);
// The letter from its template (see data/LETTER.TXT); false and a message
// naming the template's line when the template is broken.
bool letter_pages(const std::vector<std::string>& lines, const std::string& templ,
                  const std::string& templ_name, std::string& out, std::string& error);
// `code` is PHOTOFGn's value: 100 stationery, 101-103 one to three photos of
// 3.5 x 5.0 inches, 104-106 of 4.0 x 6.0; empty for three small photos.
bool photo_pages(const std::vector<std::string>& lines, std::string_view code, std::string& out,
                 std::string& error);
// The twenty custom lines under the labels of the custom-page file; a label
// of "" leaves its line out unless it has a value.
struct CustomLine {
    std::string label;
    bool box = false;   // a single box: shown as [X]
};
std::string custom_pages(const std::vector<std::string>& lines, const std::vector<CustomLine>& layout);
// The addendum sections of an addendum file whose numbers (1-7, the order
// of the file) are in `sections` ("" all); false and a message for a file
// that is not one.
bool addenda_pages(const std::string& bytes, std::string_view sections, std::string& out,
                   std::string& error);

}  // namespace tarvpage
