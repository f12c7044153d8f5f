/*
 * Runs the loaded PAK table command by command, handling jumps, loops and pages here and passing
 * the rest to docommand(). propak() loads the table if asked, then diverts the job to the queue or
 * restores a resumed position, and run_blocks() walks blocks, passes and commands. A command that
 * fits the printer goes through run_command(), which finds its handler by type character. The
 * position lives in st, where find_label() moves it, while pakrun holds the live loop, jump and
 * stop state; loop state that must outlast a hand-over is copied into st first.
 */
#include "pak/interpreter.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "form/report.h"
#include "pak/commands.h"
#include "pak/macros.h"
#include "pak/notices.h"
#include "pak/pak.h"
#include "pak/pcd.h"
#include "pak/stateline.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/launch_block.h"
#include "platform/video.h"
#include "print/output.h"
#include "print/page_map.h"
#include "print/printer_tables.h"
#include "print/state.h"
#include "screen/screen.h"

// doprint() clears the stop flag after its run, but propak() does not reset it on entry, so a flag
// left set ends the next run before its first command.
PakRun pakrun;
PakShell pak_shell;

namespace {

constexpr size_t kExpandSize = kMacroBufSize;
constexpr char kStringJoin = 0x7F;  // between the strings of I and J lines
constexpr const char* kQueuePak = "-Q.PAK";

// The block's paper against the current printer (a failure is fatal).
void check_paper(int block) {
    PakError err;
    if (config_ok(block, err) != 0) pak_fatal("%s", err.text().c_str());
}

bool queuing() { return st.queue_f == 'N' || st.queue_f == 'n'; }

// A slot counts as used when its title is not empty, so run_blocks() ends at the first slot
// without one and does not consult pak.count.
bool block_exists(int b) {
    return b >= 0 && b < kPakMaxBlocks && !pak.blocks[size_t(b)].title.empty();
}

// The command at the current position, or nullptr past the block's last.
PakCommand* current_command() {
    if (st.cur_block < 0 || st.cur_block >= kPakBlockRecords) return nullptr;
    std::vector<PakCommand>& cmds = pak.blocks[size_t(st.cur_block)].commands;
    if (st.cur_command < 0 || size_t(st.cur_command) >= cmds.size()) return nullptr;
    // Empty text also ends the block, so a non-null result has a type character at text[0], which
    // run_command() relies on.
    return cmds[size_t(st.cur_command)].text.empty() ? nullptr : &cmds[size_t(st.cur_command)];
}

// The strings of an I or J line (after its type letter).
std::vector<std::string> strings_of(const char* text) {
    // Two separators give three strings; empty ones are kept, so an empty text yields one empty
    // string. The handlers check the size before indexing.
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text; *p; ++p) {
        if (*p == kStringJoin) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    out.push_back(cur);
    return out;
}

void show_title(bool show, int row, int col) {
    if (!show || !block_exists(st.cur_block)) return;
    const int last = 75 - col;
    if (last >= col) plat::video_scroll(row, col, row, last, 0, colour_attr(0));
    put_text_n(row, col, pak.blocks[size_t(st.cur_block)].title.c_str(), 1, 78 - col);
    set_cursor(row, col);
}

// ---- control commands ------------------------------------------------------

void jump_to(const char* label) {
    find_label(label);
    // Set for a label in the current block too; run_blocks() compares block numbers to tell the
    // cases apart.
    pakrun.jumped = true;
}

// Does nothing when reached in sequence; the line is only a target for find_label().
void ctl_label(const char*) {}

void ctl_goto(const char* text) { jump_to(text + 1); }

void ctl_if_file(const char* text) {
    const std::vector<std::string> s = strings_of(text + 1);
    if (s.size() != 3) pak_errmsg(pr_bad_i_line);
    uint8_t attr = 0;
    const bool exists = plat::dos_get_attr(s[1], attr);
    // An empty first string gives flag 0, which is neither Y nor N, so the line jumps whether or
    // not the file exists.
    const int flag = to_upper_ascii(s[0].empty() ? 0 : uint8_t(s[0][0]));
    if ((flag == 'Y' && exists) || (flag == 'N' && !exists) || (flag != 'Y' && flag != 'N'))
        jump_to(s[2].c_str());
}

void ctl_if_text(const char* text) {
    std::string t = text + 1;
    // A leading N folds the whole line to upper case before the split, label included; the label
    // still matches because find_label() ignores case.
    if (!t.empty() && to_upper_ascii(uint8_t(t[0])) == 'N')
        for (char& c : t) c = char(to_upper_ascii(uint8_t(c)));
    const std::vector<std::string> s = strings_of(t.c_str());
    if (s.size() != 5) pak_errmsg(pr_bad_j_line);
    const std::string& a = s[1];
    const std::string& b = s[3];
    // The first operand sets how much is compared: AB against ABC looks at two characters and is
    // equal, ABC against AB looks at three and is not. An empty first operand takes the second's
    // length, so it equals only another empty string.
    const size_t n = a.empty() ? b.size() : a.size();
    const bool equal = std::strncmp(a.c_str(), b.c_str(), n) == 0;
    bool jump;
    if (s[2] == "==") jump = equal;
    else if (s[2] == "!=") jump = !equal;
    else pak_errmsg(pr_bad_j_line);
    if (jump) jump_to(s[4].c_str());
}

void ctl_loop(const char* text) {
    // Zero means no loop is under way, so the count is taken from job_key: '3' gives 3, anything
    // outside 1 to 9 gives 1. With 3, the line jumps at 2 and 1 and falls through at 0, ready for
    // the next loop. All L lines share this one count.
    if (pakrun.loop_count == 0) {
        const int copies = st.job_key - '0';
        pakrun.loop_count = copies >= 1 && copies <= 9 ? copies : 1;
    }
    if (--pakrun.loop_count <= 0) pakrun.loop_done = true;
    if (pakrun.loop_done) {
        pakrun.loop_done = false;
        return;
    }
    // The label an L line names is its whole text: L COPY goes to LCOPY.
    jump_to(text);
}

// Until pages are composed: said on the message row, without waiting, so
// that a queue still prints unattended.
void ctl_page(const char* text) {
    // P page [margin]: the page's image with the extra left margin, if any.
    pmap.extra_margin = text[1] ? uint8_t(text[2]) : 0;
    mappage(uint8_t(text[1]));
    // A nonzero result only raises the stop flag; the run ends when stop_key_hit() is next asked.
    if (print_page()) pakrun.stop = true;
}

// propak() reads these three back on a J resume, so they must be in st before docommand() can hand
// over.
void save_loop_state() {
    st.loop_done = pakrun.loop_done;
    st.loop_count = pakrun.loop_count;
    st.reps_left = pakrun.reps_left;
}

void ctl_hand_over(const char* text) {
    save_loop_state();
    docommand(text);
}

void ctl_command(const char* text) { docommand(text); }

using ControlFn = void (*)(const char* text);
struct ControlEntry {
    char type;
    ControlFn run;
    bool expand;  // macros are expanded before it runs
};
// A type without an entry keeps a null handler and ends in the wrong line type error. Labels, G
// and L are passed on raw, so macros in label names are not expanded.
constexpr ControlEntry kControls[] = {
    {':', ctl_label, false},      {'G', ctl_goto, false},        {'I', ctl_if_file, true},
    {'J', ctl_if_text, true},     {'L', ctl_loop, false},        {'P', ctl_page, false},
    // A program run as a child may hand over instead (spawning off), so W and
    // Z keep the loop state as O and R do.
    {'O', ctl_hand_over, true},   {'R', ctl_hand_over, true},    {'W', ctl_hand_over, true},
    {'Z', ctl_hand_over, true},   {'A', ctl_command, false},     {'B', ctl_command, true},
    {'C', ctl_command, false},    {'D', ctl_command, true},      {'E', ctl_command, true},
    {'K', ctl_command, true},     {'S', ctl_command, true},      {'X', ctl_command, false},
    {'{', ctl_command, true},
};
struct ControlSlot {
    ControlFn run = nullptr;
    bool expand = false;
};
// One slot for each byte value; the uint8_t casts here and at the lookup keep characters above 127
// from becoming negative indexes.
constexpr auto kControlTable = [] {
    std::array<ControlSlot, 256> t{};
    for (const ControlEntry& e : kControls) t[uint8_t(e.type)] = {e.run, e.expand};
    return t;
}();

// Runs the command at the current position with its macros expanded.
void run_command() {
    PakCommand* cmd = current_command();
    if (!cmd) return;
    if (st.pak_trace)
        pak_warn("PAK TRACE %d %d >%s", st.cur_block, st.cur_command, cmd->text.c_str());
    const ControlSlot slot = kControlTable[uint8_t(cmd->text[0])];
    if (!slot.run) pak_errmsg(pr_wrong_line_type);
    if (!slot.expand) {
        slot.run(cmd->text.c_str());
        return;
    }
    char expanded[kExpandSize + 1];
    if (!replace(cmd->text.c_str(), expanded, kExpandSize)) {
        slot.run(cmd->text.c_str());
        return;
    }
    if (st.pak_trace) pak_warn("--REPLACED >%s", expanded);
    // The slot holds the expanded text while the command runs.
    const size_t b = size_t(st.cur_block), c = size_t(st.cur_command);
    std::string own = std::move(cmd->text);
    cmd->text = expanded;
    slot.run(expanded);
    // Looked up afresh by the saved indexes: a jump changes st.cur_block, and a reload of the
    // table would leave cmd dangling. Putting the stored text back lets the next pass expand its
    // macros anew.
    if (std::vector<PakCommand>& cmds = pak.blocks[b].commands; c < cmds.size())
        cmds[c].text = std::move(own);
}

// Sends the job to the print queue instead of the printer: the report is
// saved with a Q stateline and the queue PAK runs.
bool divert_to_queue(const char* path) {
    // The queued job is to start from its beginning, so the loop state is reset before
    // build_stateline() runs.
    st.loop_done = false;
    st.loop_count = 0;
    st.reps_left = 1;
    st.run_block = 0;
    PakError sl;
    if (build_stateline('Q', sl) != 0) pak_fatal("%s", sl.text().c_str());
    str_copy(rpt.report_stateline, sizeof rpt.report_stateline, st.stateline.c_str());

    const std::string queue_name = report_ext() + kQueuePak;
    std::string queue_path;
    // make_entry_path() leaves its result in util.report_path, which the later call for the report
    // overwrites, hence the copy.
    if (make_entry_path(plat::lb::PAKPATH, queue_name.c_str()) == 0) queue_path = util.report_path;
    std::string title;
    int printer = 0;
    PakError err;
    const int found = queue_path.empty() ? title_missing
                                         : read_pak_title(queue_path.c_str(), title, printer, err);
    if (found == title_failed) pak_fatal("%s", err.text().c_str());
    if (found != title_found) {
        pak_warn("Q PAK not found ......... will continue");
    } else {
        // Keeps the nested propak() from diverting again, which would recurse for as long as
        // queuing is on.
        pakrun.queue_run = true;
        const std::string& name = restart.report;
        // The first eight characters of the name choose the directory. The ninth byte stays zero,
        // so head is terminated even when strncpy() fills the other eight.
        char head[9] = {};
        std::strncpy(head, name.c_str(), 8);
        const int entry = str_icmp(head, "DEFAULTS") == 0 ? plat::lb::DEFPATH : plat::lb::DATPATH;
        if (!name.empty() && make_entry_path(entry, name.c_str()) == 0) {
            int (*before)(const char*) = util.report_saver;
            set_report_saver(save_report);
            save_with_retry();
            set_report_saver(before);
        }
        propak(queue_path.c_str(), kRunLoadAll, true, st.status_row1, 3);
        pakrun.queue_run = false;
    }
    // The queue PAK has replaced the table by now, so the job's own PAK is loaded again.
    PakError again;
    if (loadpak(path, again) != 0) pak_fatal("%s", again.text().c_str());
    return true;
}

// Runs the blocks from the current position on; `resumed` when the first
// command to run is the one after the current one.
int run_blocks(int mode, bool show, int row, int col, bool resumed) {
    bool first = true;
    while (block_exists(st.cur_block)) {
        // A resumed block keeps the reps_left that propak() restored and goes on behind the
        // command that handed over, without a new paper check or title.
        if (!(first && resumed)) {
            pakrun.reps_left = pak.blocks[size_t(st.cur_block)].rep;
            check_paper(st.cur_block);
            show_title(show, row, col);
            st.cur_command = 0;
            // From here reps_left counts the passes after the current one: a rep of 3 leaves 2,
            // and the commands run three times.
            --pakrun.reps_left;
        } else {
            ++st.cur_command;
        }
        first = false;
        for (;;) {
            while (current_command()) {
                st.run_block = st.cur_block;
                // Asked before the printer check, so the stop key is noticed even while commands
                // are being skipped.
                if (stop_key_hit()) return 1;
                if (modifiers_match()) {
                    const int noted = st.cur_block;
                    pakrun.jumped = false;
                    run_command();
                    // A jump into another block runs that block to its end once.
                    if (pakrun.jumped && st.cur_block != noted) {
                        pakrun.reps_left = 0;
                        check_paper(st.cur_block);
                        show_title(show, row, col);
                    }
                    pakrun.jumped = false;
                }
                // After a jump this steps from the label line to the command behind it.
                ++st.cur_command;
            }
            if (pakrun.reps_left <= 0) break;
            --pakrun.reps_left;
            st.cur_command = 0;
        }
        // A run of a single block ends here even if a jump has moved it into another block.
        if (mode >= 1) return 0;
        ++st.cur_block;
    }
    return 0;
}

}  // namespace

void pak_info(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    buf[0] = 0;
    if (format) std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (pak_shell.info) pak_shell.info(buf);
    else pak_notices.kept.push_back(std::string("INFORMATIONAL: ") + buf);
}

bool pak_ask_stop() { return pak_shell.ask_stop ? pak_shell.ask_stop() : false; }

void pak_redraw_status() {
    if (pak_shell.redraw_status) pak_shell.redraw_status();
}

std::string pak_errmsg_text(int code) {
    static constexpr const char* kTexts[] = {nullptr, "Bad I line", "propak() Wrong line type",
                                             "Label missing", "Bad J line"};
    // Keeps the null first entry from being formatted; the order of kTexts must follow
    // PakRunError.
    if (code < pr_bad_i_line || code > pr_bad_j_line) return "pak_errmsg()";
    char buf[300];
    std::snprintf(buf, sizeof buf, "%s. {B%d C%d [%s]}", kTexts[code], st.cur_block,
                  st.cur_command, pakrun.path.c_str());
    return buf;
}

void pak_errmsg(int code) { pak_fatal("%s", pak_errmsg_text(code).c_str()); }

void find_label(const char* name) {
    // The search starts at block 0 wherever the run stands, so the first of several equal labels
    // in table order wins.
    for (int b = 0; b < kPakMaxBlocks; ++b) {
        const std::vector<PakCommand>& cmds = pak.blocks[size_t(b)].commands;
        for (size_t c = 0; c < cmds.size() && !cmds[c].text.empty(); ++c) {
            if (cmds[c].text[0] == ':' && str_icmp(cmds[c].text.c_str() + 1, name) == 0) {
                st.cur_block = b;
                st.cur_command = int(c);
                return;
            }
        }
    }
    pak_errmsg(pr_label_missing);
}

bool modifiers_match() {
    const PakCommand* cmd = current_command();
    if (!cmd) return true;
    const int k = st.current_printer;
    const PrinterSlot& slot = printers.pconfig[size_t(k >= 1 && k <= 5 ? k : 0)];
    // A zero mask accepts any value; otherwise the value names a bit, so mask 5 accepts 0 and 2. A
    // value outside 0 to 7 fits no nonzero mask, and the test keeps the shift in range.
    auto fits = [](uint8_t mask, int bit) {
        return mask == 0 || (bit >= 0 && bit < 8 && (mask >> bit) & 1);
    };
    return fits(cmd->kind_mask, slot.kind) && fits(cmd->feed_mask, slot.feed);
}

bool stop_key_hit() {
    if (pakrun.stop) return true;
    // After a refused stop the remaining keys are still read, so another waiting P asks again.
    while (plat::kbd_available()) {
        const uint16_t key = plat::kbd_read();
        if (key != 'P' && key != 'p') continue;
        put_text(24, 35, "STOP PRINTING KEY HIT", 10);
        beep();
        if (pak_ask_stop()) {
            pakrun.stop = true;
            st.resuming = false;
            run_printer_command(pc_stop);
            return true;
        }
    }
    return false;
}

int propak(const char* path, int mode, bool show, int row, int col) {
    pakrun.path = path ? path : "";
    if (mode == kRunLoadOnly || mode == kRunLoadAll) {
        PakError err;
        if (loadpak(path, err) != 0) pak_fatal("%s", err.text().c_str());
        if (!err.warning.empty()) pak_warn("%s", err.warning.c_str());
        // Returns ahead of the queue test, so merely loading a PAK does not divert the job.
        if (mode == kRunLoadOnly) return 0;
    }
    if (queuing() && !pakrun.queue_run) {
        divert_to_queue(path);
        return 0;
    }
    bool resumed = false;
    if (st.resuming) {
        StatelineFlags flags;
        PakError err;
        if (get_stateline_data(st.stateline.c_str(), flags, err) != 0)
            pak_fatal("%s", err.text().c_str());
        const char letter = char(to_upper_ascii(uint8_t(st.stateline[0])));
        st.resuming = false;
        pakrun.loop_done = st.loop_done;
        pakrun.loop_count = st.loop_count;
        pakrun.reps_left = st.reps_left;
        // Only J goes on in mid-block. C, F and Q fall through to a fresh start with the loop
        // state reset below; another letter runs nothing.
        if (letter == 'J') {
            st.cur_block = st.run_block;
            resumed = true;
        } else if (letter != 'C' && letter != 'F' && letter != 'Q') {
            pak_warn("Bad function in stateline[0] ascii(%d)", letter);
            return 0;
        }
    }
    if (!resumed) {
        pakrun.loop_done = false;
        pakrun.loop_count = 0;
        // Mode 3 starts at block index 2; the negative modes start at index 0.
        st.cur_block = mode >= 1 ? mode - 1 : 0;
        st.cur_command = 0;
    }
    return run_blocks(mode, show, row, col, resumed);
}

int doprint(int row, int col, const char* path, int mode) {
    if (mode == kRunLoadOnly || mode == kRunLoadAll) pak_fatal("doprint() arg4");
    st.cur_block = 0;
    st.cur_command = 0;
    const int last = 78;
    if (queuing()) {
        plat::video_scroll(row, col, row, last, 0, colour_attr(0));
        put_text(row, col, "Queuing being processed", 8);
        set_cursor(row, col);
        plat::clock_wait_key(1000);
    }
    plat::video_scroll(row, col, row, last, 0, colour_attr(0));
    put_text(row, col, "Executing ", 1);
    put_text(row, col + 10, path, 1);
    set_cursor(row, col);
    propak(path, mode, true, row, col);
    int result = 0;
    // Tested instead of propak()'s result, which is 0 when the last command's page raised the
    // flag.
    if (pakrun.stop) {
        pakrun.stop = false;
        result = kStopResult;
    }
    plat::video_scroll(row, col, row, last, 0, colour_attr(0));
    return queuing() ? kStopResult : result;
}
