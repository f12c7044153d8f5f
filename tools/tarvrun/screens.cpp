// The launcher's own screens: the file selector and the framed notices.
#include <algorithm>
#include <cstdio>

#include "form/report.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "platform/video.h"
#include "tools/tarvrun/tarvrun.h"

namespace tarvrun {

namespace {

// Colour indexes of the launcher's screens.
constexpr int kText = 0, kFrame = 1, kBar = 2, kMessage = 9;

// CP437 box drawing.
constexpr uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC,
                  kHorizontal = 0xCD, kVertical = 0xBA, kTeeLeft = 0xC7, kTeeRight = 0xB6,
                  kThin = 0xC4;

// The list fills rows 4 to 20, since 4 + 17 = 21 is the bottom border that draw() puts around it.
// The prompt, message and help rows lie below the box, so changing one number here means checking
// the box as well.
constexpr int kListTop = 4, kListRows = 17, kPromptRow = 22, kMessageRow = 23, kHelpRow = 24;
// Room for an 8.3 name: 8 + 1 + 3 characters. ask_name() also uses it as the width of the input
// field.
constexpr size_t kMaxTyped = 12;

// Borrows the launch data and looks a colour up at each call, so the block must stay mapped while
// a Painter is in use.
struct Painter {
    const uint8_t* data;
    // The mask keeps the index within 0 to 15, so a bad colour number cannot read past sixteen
    // bytes of the table.
    uint8_t attr(int colour) const { return data[plat::lb::kColourTable + size_t(colour & 15)]; }
    // A negative width writes just the string; otherwise exactly `width` cells are written,
    // cutting the string or padding it with blanks. "KOR" with width 12 gives three letters and
    // nine blanks, which wipes older text there. Output stops at the right edge, but row and
    // starting column are not checked.
    void text(int row, int col, std::string_view s, int colour, int width = -1) const {
        const uint8_t a = attr(colour);
        int n = width < 0 ? int(s.size()) : width;
        for (int i = 0; i < n && col + i < plat::kCols; ++i)
            plat::video_put(row, col + i, i < int(s.size()) ? uint8_t(s[size_t(i)]) : ' ', a);
    }
    void fill(int top, int left, int bottom, int right, int colour) const {
        plat::video_scroll(top, left, bottom, right, 0, attr(colour));
    }
    // Corners are inclusive, and the inside is left as it was, so callers clear the area first.
    void box(int top, int left, int bottom, int right) const {
        const uint8_t a = attr(kFrame);
        for (int c = left + 1; c < right; ++c) {
            plat::video_put(top, c, kHorizontal, a);
            plat::video_put(bottom, c, kHorizontal, a);
        }
        for (int r = top + 1; r < bottom; ++r) {
            plat::video_put(r, left, kVertical, a);
            plat::video_put(r, right, kVertical, a);
        }
        plat::video_put(top, left, kTopLeft, a);
        plat::video_put(top, right, kTopRight, a);
        plat::video_put(bottom, left, kBottomLeft, a);
        plat::video_put(bottom, right, kBottomRight, a);
    }
    // The tees replace two cells of the box's side borders, so this has to come after box().
    void rule(int row, int left, int right) const {
        const uint8_t a = attr(kFrame);
        plat::video_put(row, left, kTeeLeft, a);
        for (int c = left + 1; c < right; ++c) plat::video_put(row, c, kThin, a);
        plat::video_put(row, right, kTeeRight, a);
    }
    // With 80 columns, a title of 21 characters starts at (80 - 21) / 2 = 29. A string wider than
    // the screen starts at column 0 and loses its tail in text().
    void centred(int row, std::string_view s, int colour) const {
        int col = (plat::kCols - int(s.size())) / 2;
        text(row, col < 0 ? 0 : col, s, colour);
    }
};

// A start line with bit 5 set (0x20) is the BIOS way of switching the cursor off.
void hide_cursor() { plat::video_set_cursor_shape(0x20, 0x00); }
void show_cursor(int row, int col) {
    plat::video_set_cursor_shape(6, 7);
    plat::video_set_cursor(row, col);
}

// `exists` can be false only for the DEFAULTS entry; its size, date and time then stay 0 and are
// not shown.
struct Report {
    std::string name;
    std::string shown;  // the name column; DEFAULTS also says where it lives
    bool exists = false;
    uint32_t size = 0;
    // Packed DOS words, taken apart in report_line().
    uint16_t date = 0, time = 0;
};

// The list is DEFAULTS, which is always offered (opening it creates it) and
// which the form program keeps in its own directory, then the reports of the
// data directory.
std::vector<Report> list_reports(const uint8_t* data, size_t& data_reports) {
    using namespace plat::lb;
    const std::string ext = block_text(data, kReportExt, 4);
    const std::string dat = entry_path(data, DATPATH);
    const std::string def = entry_path(data, DEFPATH);
    const std::string defaults_name = "DEFAULTS." + ext;
    std::vector<Report> out;
    Report defaults{defaults_name};
    plat::DosFind f;
    // A hit replaces the whole struct and leaves `shown` empty, which is why `shown` is set after
    // this line and not before.
    if (plat::dos_findfirst(def + defaults_name, 0, f)) defaults = {f.name, {}, true, f.size, f.date, f.time};
    defaults.shown = "DEFAULTS (" + def + ")";
    out.push_back(defaults);
    for (bool ok = plat::dos_findfirst(dat + "*." + ext, 0, f); ok; ok = plat::dos_findnext(f)) {
        // A DEFAULTS among the reports is not the one the form program opens.
        if (f.name == defaults_name) continue;
        out.push_back({f.name, f.name, true, f.size, f.date, f.time});
    }
    // Counts the reports without the DEFAULTS entry, which is in the list even when the directory
    // is empty.
    data_reports = out.size() - 1;
    // Sorting starts at the second element so that DEFAULTS keeps index 0; run() and draw() count
    // on that. The begin() + 1 is valid because DEFAULTS was pushed first.
    std::sort(out.begin() + 1, out.end(), [](const Report& a, const Report& b) { return a.name < b.name; });
    return out;
}

// Width of the name column: DEFAULTS with its directory, within reason.
int name_width(const std::vector<Report>& reports) {
    // Starts at 12, enough for an 8.3 name. "DEFAULTS (" and ")" take 11 characters, so a
    // directory of 7 makes the column 18 wide. Above 40 the column stops growing and report_line()
    // cuts the text.
    size_t w = 12;
    for (const Report& r : reports) w = std::max(w, r.shown.size());
    return int(std::min<size_t>(w, 40));
}

// With the width held to 40, the longest line is 40 + 1 + 10 + 3 + 10 + 2 + 5 = 71 characters,
// well inside the buffer. Raising the limit in name_width() means checking this sum against the
// buffer and the screen.
std::string report_line(const Report& r, int width) {
    char buf[120];
    const std::string shown = r.shown.substr(0, size_t(width));
    if (!r.exists) {
        std::snprintf(buf, sizeof buf, "%-*s %10s", width, shown.c_str(), "(new)");
    } else {
        // The date holds the year since 1980 in the top 7 bits, then 4 bits of month and 5 of day.
        // The time holds 5 bits of hour and 6 of minute; 0x6BC0 gives 0x6BC0 >> 11 = 13 and
        // (0x6BC0 >> 5) & 63 = 30, shown as 13:30. The low five bits, the seconds, are dropped.
        std::snprintf(buf, sizeof buf, "%-*s %10lu   %02u-%02u-%04u  %02u:%02u", width, shown.c_str(),
                      static_cast<unsigned long>(r.size), unsigned((r.date >> 5) & 15),
                      unsigned(r.date & 31), unsigned(1980 + (r.date >> 9)), unsigned(r.time >> 11),
                      unsigned((r.time >> 5) & 63));
    }
    return buf;
}

// The blank is added even when `name` is empty; print_program() depends on it, as its callers
// append their arguments directly.
std::string command_for(const uint8_t* data, int record, const char* fallback, const std::string& name) {
    std::string program = program_record(data, record);
    return (program.empty() ? std::string(fallback) : program) + " " + name;
}

constexpr uint8_t kMark = 0xFB;   // CP437 check mark in front of a marked report
constexpr const char* kHelp =
    "Enter Open  N New  Space Mark  P Print  V Preview  \x18\x19 PgUp PgDn  Esc/Q Quit";

// One showing of the selector. run() loads the list and then repeats draw, read a key, act; the
// other methods index reports_ and marked_ and so work only after that loading. A command is
// returned to the caller and never run here.
class Selector {
public:
    Selector(const uint8_t* block, SelectorWork& work)
        : data_(block + plat::lb::kHeadSize), p_{data_}, work_(work) {}

    std::optional<std::string> run(const std::string& message) {
        reports_ = list_reports(data_, data_reports_);
        // Runs parallel to reports_, one flag for each entry, so the two must be filled together.
        // Marks do not carry over to the next showing.
        marked_.assign(reports_.size(), false);
        width_ = name_width(reports_);
        // The bar starts on the first report of the data directory.
        current_ = data_reports_ ? 1 : 0;
        message_ = message;
        for (;;) {
            draw();
            const uint16_t key = plat::kbd_read();
            // Cleared after the key and before the action: a message stays up for one key press,
            // and the action can still set a new one.
            message_.clear();
            switch (key) {
            case plat::key::Up: move(-1); break;
            case plat::key::Down: move(1); break;
            case plat::key::PgUp: move(-kListRows); break;
            case plat::key::PgDn: move(kListRows); break;
            // Moving by the full length overshoots on purpose; move() clamps it to the first
            // entry, and End works the same way.
            case plat::key::Home: move(-int(reports_.size())); break;
            case plat::key::End: move(int(reports_.size())); break;
            // No check that the report exists, because opening DEFAULTS is what creates it.
            case plat::key::Enter: return open(reports_[current_].name);
            case plat::key::Ins:
            case 'n':
            case 'N':
                if (auto name = ask_name()) return open(*name);
                break;
            case ' ':
                // The bar steps down after each mark, so repeated Space marks a run of reports. On
                // an entry that is not there the bar stays, and written() has set the message.
                if (written(current_)) {
                    marked_[current_] = !marked_[current_];
                    move(1);
                }
                break;
            case 'p':
            case 'P':
                // An empty result means print() has left its reason in message_; the loop goes on
                // and the next draw() shows it.
                if (auto command = print()) return command;
                break;
            case 'v':
            case 'V':
                if (auto command = preview()) return command;
                break;
            case plat::key::Esc:
            case plat::key::F10:
            case 'q':
            case 'Q':
                return std::nullopt;
            default:
                // Esc and Q typed quickly arrive from a terminal as Alt-Q.
                if (key == plat::key::alt('q')) return std::nullopt;
                break;
            }
        }
    }

private:
    // Has to be declared before p_, whose initialiser reads it; members are initialised in
    // declaration order.
    const uint8_t* data_;
    Painter p_;
    std::vector<Report> reports_;
    std::string message_;
    // top_ is the entry on the first list row. move() keeps current_ within top_ to top_ + 16, so
    // the bar is always on the screen.
    size_t data_reports_ = 0, current_ = 0, top_ = 0;
    int width_ = 12;
    SelectorWork& work_;
    std::vector<bool> marked_;

    // Only a report that is there can be marked or printed.
    bool written(size_t at) {
        // On refusal it also sets the message and sounds the bell, so callers just return.
        if (reports_[at].exists) return true;
        message_ = reports_[at].name + " has not been written yet: open it first";
        plat::console_bell();
        return false;
    }

    size_t marked_count() const { return size_t(std::count(marked_.begin(), marked_.end(), true)); }

    // Ends in a blank, as in "PKOR ", ready for the arguments.
    std::string print_program() const { return command_for(data_, plat::lb::kPrintProgram, "PKOR", ""); }

    // The marked reports in the order shown, else the one under the bar, as
    // one print queue: the print program walks it unattended.
    std::optional<std::string> print() {
        std::vector<std::string> names;
        const std::string ext = block_text(data_, plat::lb::kReportExt, 4);
        for (size_t i = 0; i < reports_.size(); ++i) {
            // Marks win over the bar: with entries 2 and 5 marked and the bar on 3, only 2 and 5
            // go into the queue.
            if (marked_count() ? !marked_[i] : i != current_) continue;
            // One bad entry refuses the whole print. Nothing has been written by then, since the
            // queue file is made after the loop.
            if (!written(i)) return std::nullopt;
            std::string name, why;
            if (!check_report_name(reports_[i].name, ext, name, why)) {
                message_ = reports_[i].name + ": " + why;
                plat::console_bell();
                return std::nullopt;
            }
            names.push_back(name);
        }
        std::string error;
        // The file is noted in work_ for removal later; it must not be removed here, because the
        // print program has yet to read it.
        const std::string queue =
            write_queue_file(entry_path(data_, plat::lb::DATPATH), names, work_, error);
        if (queue.empty()) {
            message_ = error;
            plat::console_bell();
            return std::nullopt;
        }
        return print_program() + queue;
    }

    // Item A of the report under the bar on the PostScript printer; the PDF
    // is made when the selector comes back.
    std::optional<std::string> preview() {
        // Takes the report under the bar whatever is marked. written() sounds its own bell, while
        // the other two failures share the one at the end.
        if (!written(current_)) return std::nullopt;
        std::string name, why, error;
        if (!check_report_name(reports_[current_].name, block_text(data_, plat::lb::kReportExt, 4), name,
                               why)) {
            message_ = reports_[current_].name + ": " + why;
        } else if (!start_preview(data_, name, work_, error)) {
            message_ = error;
        } else {
            return print_program() + name + " " + preview_stateline();
        }
        plat::console_bell();
        return std::nullopt;
    }

    std::string open(const std::string& name) const {
        return command_for(data_, plat::lb::kFormProgram, "KOR", name);
    }

    // The sum is signed so that a step above the top goes negative and is clamped to 0 instead of
    // wrapping. The upper bound needs a list that is not empty, which the DEFAULTS entry ensures.
    void move(int by) {
        long next = long(current_) + by;
        next = std::clamp(next, 0L, long(reports_.size()) - 1);
        current_ = size_t(next);
        if (current_ < top_) top_ = current_;
        // Scrolls just far enough: with the bar on entry 20 and 17 rows, top_ becomes 20 - 17 + 1
        // = 4, and the bar sits on the last row.
        if (current_ >= top_ + kListRows) top_ = current_ - kListRows + 1;
    }

    // Repaints the whole screen each time, later parts over earlier ones, so the order of the
    // calls matters: background, box, rule, then the texts.
    void draw() const {
        p_.fill(0, 0, plat::kRows - 1, plat::kCols - 1, kText);
        p_.box(0, 0, 21, plat::kCols - 1);
        p_.centred(1, "KORVALE File Selector", kFrame);
        p_.rule(2, 0, plat::kCols - 1);
        p_.text(3, 2, "Report", kText);
        // Lines up with report_line(): the size ends 10 columns after the name column and its
        // blank, so the four letters of "Size" begin at width + 7. The gaps in the string place
        // "Date" at width + 14 and "Time" at width + 26.
        p_.text(3, 2 + width_ + 7, "Size   Date        Time", kText);
        const std::string where = " Reports in " + entry_path(data_, plat::lb::DATPATH) + " ";
        // Written over the bottom border; the cut keeps a long path off the corner.
        p_.text(21, 2, std::string_view(where).substr(0, plat::kCols - 4), kFrame);
        for (int i = 0; i < kListRows; ++i) {
            size_t at = top_ + size_t(i);
            if (at >= reports_.size()) break;
            const bool bar = at == current_;
            // An empty string padded to kCols - 2 colours the row between the borders. The line's
            // text and the check mark in column 1 go on top.
            p_.text(kListTop + i, 1, "", bar ? kBar : kText, plat::kCols - 2);
            p_.text(kListTop + i, 2, report_line(reports_[at], width_), bar ? kBar : kText);
            if (marked_[at]) plat::video_put(kListTop + i, 1, kMark, p_.attr(bar ? kBar : kText));
        }
        if (const size_t n = marked_count())
            p_.text(kPromptRow, 0,
                    n == 1 ? std::string("1 report marked: P prints it")
                           : std::to_string(n) + " reports marked: P prints them in the order shown",
                    kText);
        if (data_reports_ == 0) {
            // Only DEFAULTS is listed here, so the row is 4 + 1 + 1 = 6, leaving one blank row
            // under it.
            int row = kListTop + int(reports_.size()) + 1;
            p_.text(row, 2, "There are no reports yet. Press N to start a new one.", kText);
        }
        if (!message_.empty()) p_.text(kMessageRow, 0, message_, kMessage, plat::kCols);
        p_.text(kHelpRow, 0, kHelp, kText);
        hide_cursor();
    }

    // The name of a new report; nullopt when the user gives up.
    std::optional<std::string> ask_name() {
        // Draws everything again for each key, then puts the prompt over the row of the marked
        // count. draw() hides the cursor, so it has to be shown again after it.
        static const char kPrompt[] = "New report name: ";
        // The size less the closing NUL, 17, is the column where the typed text begins.
        const int field = int(sizeof kPrompt - 1);
        std::string typed, refusal;
        for (;;) {
            draw();
            p_.text(kPromptRow, 0, kPrompt, kText, plat::kCols);
            p_.text(kPromptRow, field, typed, kBar, int(kMaxTyped));
            if (!refusal.empty()) p_.text(kMessageRow, 0, refusal, kMessage, plat::kCols);
            show_cursor(kPromptRow, field + int(typed.size()));
            const uint16_t key = plat::kbd_read();
            refusal.clear();
            if (key == plat::key::Enter) {
                std::string name, why;
                // The name handed back is the one check_report_name() put into `name`, not the raw
                // text typed.
                if (check_report_name(typed, block_text(data_, plat::lb::kReportExt, 4), name, why)) {
                    hide_cursor();
                    return name;
                }
                // The text stays for correcting.
                refusal = why;
                plat::console_bell();
            } else if (key == plat::key::Esc) {
                break;
            } else if (key == plat::key::Backspace) {
                if (!typed.empty()) typed.pop_back();
            } else if (key >= 0x20 && key < 0x7F && typed.size() < kMaxTyped) {
                // Only 0x20 to 0x7E gets here, so the narrowing to char loses nothing. Other keys,
                // and a thirteenth character, sound the bell.
                typed += char(key);
            } else {
                plat::console_bell();
            }
        }
        hide_cursor();
        return std::nullopt;
    }
};

}  // namespace

std::optional<std::string> file_selector(const uint8_t* block, const std::string& message,
                                         SelectorWork& work) {
    return Selector(block, work).run(message);
}

std::optional<std::string> file_selector(const uint8_t* block, const std::string& message) {
    SelectorWork work;
    return file_selector(block, message, work);
}

// Clears the whole screen and does not restore it; the next screen has to draw itself in full.
void show_notice(const uint8_t* block, const std::vector<std::string>& lines) {
    static const char kPress[] = "Press any key to continue";
    Painter p{block + plat::lb::kHeadSize};
    // Text, two blanks on each side and the two borders come to kCols - 2 at most, so one column
    // stays free on either side.
    constexpr int kMaxText = plat::kCols - 8;
    int width = int(sizeof kPress - 1);
    for (const auto& l : lines) width = std::max(width, std::min(int(l.size()), kMaxText));
    // With the 25 characters of kPress as the widest text, inner is 29; on 80 columns left is (80
    // - 29 - 2) / 2 = 24 and right is 54.
    const int inner = width + 4;
    const int left = (plat::kCols - inner - 2) / 2, right = left + inner + 1;
    // The three extra rows are a blank above the lines, a blank below them and the prompt. Two
    // lines give a height of 5; on 25 rows the box runs from 9 to 15, the lines are on 11 and 12
    // and the prompt on 14.
    const int height = int(lines.size()) + 3;
    const int top = (plat::kRows - height - 2) / 2, bottom = top + height + 1;
    p.fill(0, 0, plat::kRows - 1, plat::kCols - 1, kText);
    p.box(top, left, bottom, right);
    for (size_t i = 0; i < lines.size(); ++i)
        p.text(top + 2 + int(i), left + 3, std::string_view(lines[i]).substr(0, size_t(kMaxText)), kText);
    p.text(bottom - 1, left + 3, kPress, kMessage);
    hide_cursor();
    plat::kbd_read();
}

}  // namespace tarvrun
