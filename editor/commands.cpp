// The confirmation dialogues, the save command and the report's names.
#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "addendum/sections.h"
#include "form/report.h"
#include "platform/dosfs.h"
#include "platform/keys.h"
#include "platform/launch_block.h"
#include "screen/screen.h"

namespace k = plat::key;

namespace {

struct Box {
    int top, left, bottom, right;
};
// Entry 0 holds the exit warning and the review prompt, entry 1 the one-line scan prompt. The
// texts are placed by absolute screen position, so moving a box means moving its put_text and
// set_cursor calls too.
constexpr Box kDialogue[] = {{8, 20, 14, 59}, {9, 15, 13, 64}};

// Saves the screen under the box and its shadow, opens the frame; the
// destructor puts the screen back.
struct Dialogue {
    Box b;
    explicit Dialogue(int which) : b(kDialogue[which]) {
        push_window(b.top, b.left, b.bottom + 1, b.right + 1);
        // open_frame takes column before row, the reverse of push_window.
        open_frame(b.left, b.top, b.right, b.bottom, "", 10);
    }
    ~Dialogue() { pop_window(b.top, b.left, b.bottom + 1, b.right + 1); }
    // A copy would pop the same window a second time.
    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;
};

void blank_row24() {
    move_to(24, 0);
    put_chars(22, ' ', 11);
}

}  // namespace

void set_report_name(const char* name) {
    str_copy(ed.report_name, sizeof ed.report_name, name ? name : "");
}

// Compares just the first eight characters, ignoring case, so "defaults.kor" matches. A shorter
// name fails at its terminating zero, before anything past it is read.
int is_defaults_report(const char* name) {
    static const char kWord[] = "DEFAULTS";
    for (int i = 0; i < 8; ++i)
        if (!name[i] || to_upper_ascii(name[i]) != kWord[i]) return 0;
    return 1;
}

// Leaves the path in util.report_path; save_command goes on only when the result is 0.
int build_report_path() {
    const int entry = is_defaults_report(ed.report_name) ? plat::lb::DEFPATH : plat::lb::DATPATH;
    return make_entry_path(entry, ed.report_name);
}

// R00001.KOR gives R00001.$R$ in the DATPATH directory. The path is built in util.report_path,
// which then no longer names the report until build_report_path runs again.
void review_marker_path(char* out, size_t size) {
    char name[kReportNameSize + 4];
    str_copy(name, sizeof name, ed.report_name);
    if (char* dot = std::strchr(name, '.')) *dot = 0;
    std::strcat(name, ".$R$");
    make_entry_path(plat::lb::DATPATH, name);
    str_copy(out, size, util.report_path);
}

// The addenda are stored first. When no path can be built, no save is tried and the result is
// retry_given_up.
int save_command() {
    save_addenda();
    int rc = build_report_path() == 0 ? save_with_retry() : retry_given_up;
    blank_row24();
    return rc;
}

// Returns 1 to leave, 0 to stay. Enter counts as No, and keys not offered are ignored.
int exit_warning() {
    int key;
    {
        Dialogue d(0);
        put_text(9, 36, "WARNING!", 10);
        put_text(10, 22, "You Are About To Exit Without Saving", 10);
        put_text(11, 26, "Exit Without Saving? (Y/N)", 10);
        put_text(13, 28, "or F3 to Save and Exit", 10);
        set_cursor(11, 52);
        for (;;) {
            key = get_key();
            if (key == 'Y' || key == 'y' || key == 'N' || key == 'n' || key == k::Enter || key == k::F3)
                break;
        }
    }
    // The inner block has ended, so the screen under the dialogue is back before save_command
    // runs.
    if (key == 'N' || key == 'n' || key == k::Enter) return 0;
    if (key == k::F3) {
        // A save given up is no reason to leave.
        return save_command() == retry_saved ? 1 : 0;
    }
    return 1;
}

int scan_prompt() {
    Dialogue d(1);
    put_text(11, 29, "Scan Data Into Form? Y", 10);
    set_cursor(11, 50);
    for (;;) {
        const int key = get_key();
        if (key == 'N' || key == 'n') return 0;
        if (key == 'Y' || key == 'y' || key == k::Enter) return 1;
    }
}

// Returns 1 to go on, with ed.review_view_only telling viewing from a new analysis. One key is
// read: any key not offered cancels with 0.
int review_prompt() {
    set_cursor_shape(15, 0);
    int result = 0;
    {
        Dialogue d(0);
        // Cleared on each call, so an earlier choice to view can't carry over into a new analysis.
        ed.review_view_only = false;
        char marker[kReportPathSize];
        review_marker_path(marker, sizeof marker);
        if (!plat::dos_exists(marker)) {
            put_text(10, 28, "On-Screen Scrutor", 10);
            put_text(12, 27, "Press A to begin Analysis", 10);
            const int key = get_key();
            result = key == 'A' || key == 'a';
        } else {
            put_text(9, 28, "On-Screen Scrutor", 10);
            put_text(10, 31, "Analysis Complete", 10);
            put_text(12, 27, "Press <Return> to View or", 10);
            put_text(13, 27, "Press A to begin Analysis", 10);
            const int key = get_key();
            if (key == k::Enter) {
                ed.review_view_only = true;
                result = 1;
            } else {
                result = key == 'A' || key == 'a';
            }
        }
        set_cursor_shape(0, 7);
    }
    return result;
}
