// The command loop: what runs after what.
#include <cstring>

#include "platform/ascii.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "tools/tarvrun/tarvrun.h"

namespace tarvrun {

namespace {

// The upper-case program name of a command line without directory and
// extension: "c:\bin\Picker.exe x" -> "PICKER".
std::string program_stem(std::string_view line) {
    auto words = plat::split_command_line(line);
    if (words.empty()) return "";
    std::string_view w = words[0];
    // The colon is among the separators so that a drive without a backslash, as in "C:PICKER", is
    // cut off too.
    size_t cut = w.find_last_of("\\/:");
    if (cut != std::string_view::npos) w = w.substr(cut + 1);
    w = w.substr(0, w.find('.'));
    return plat::ascii_upper(w);
}

// Command lines compare by their words, without regard to case.
std::string normalised(std::string_view line) {
    // Joins the upper-case words with single blanks. A line without words gives "", which run_loop
    // uses as its test for no command.
    std::string out;
    for (const auto& w : plat::split_command_line(line)) {
        if (!out.empty()) out += ' ';
        out += plat::ascii_upper(w);
    }
    return out;
}

std::string head_text(const uint8_t* block, size_t offset) {
    return block_text(block, offset, plat::lb::kCommandSize);
}

// A command that keeps failing is not run a third time in a row.
struct Guard {
    std::string failing;
    int count = 0;
    // The first failure sets count to 1, the second to 2, and the third attempt is refused. A
    // success, or another command failing, starts the count afresh.
    bool blocked(const std::string& line) const { return count >= 2 && normalised(line) == failing; }
    void record(const std::string& line, bool failed) {
        if (!failed) {
            failing.clear();
            count = 0;
            return;
        }
        std::string n = normalised(line);
        if (n == failing) {
            ++count;
        } else {
            failing = n;
            count = 1;
        }
    }
};

}  // namespace

// The field may fill its whole width with no terminating zero, so the search for the end stops at
// `width`.
std::string block_text(const uint8_t* block, size_t offset, size_t width) {
    const char* p = reinterpret_cast<const char*>(block + offset);
    return std::string(p, strnlen(p, width));
}

// "0:" is replaced in the drive and in the directory separately, each by MASPATH's own part. Drive
// "C:" and directory "\DATA\" give "C:\DATA\".
std::string entry_path(const uint8_t* data, int k) {
    using namespace plat::lb;
    std::string drive = block_text(data, path_drive(k), kDriveSize);
    std::string dir = block_text(data, path_dir(k), kDirSize);
    if (drive == "0:") drive = block_text(data, path_drive(MASPATH), kDriveSize);
    if (dir == "0:") dir = block_text(data, path_dir(MASPATH), kDirSize);
    return drive + dir;
}

std::string program_record(const uint8_t* data, int j) {
    using namespace plat::lb;
    return block_text(data, prog_drive(j), kDriveSize) + block_text(data, prog_dir(j), kDirSize) +
           block_text(data, prog_name(j), kProgNameSize);
}

// Outside programs are told apart only so that run_loop can explain one that is not installed; one
// that resolves to a host program runs like the others.
CommandKind classify_command(std::string_view line) {
    std::string stem = program_stem(line);
    if (stem == "PICKER" || stem == "CHOOSER") return CommandKind::selector;
    for (const char* outside : {"OCRFILL", "SCRUTOR", "PENLINE", "APEX", "SPOOLER"})
        if (stem == outside) return CommandKind::outside;
    return CommandKind::program;
}

// Runs one command per round and takes the following one from the launch block the programs share:
// next_command first, then a fresh return_command, else the selector. The only way out is a
// selector that returns no choice.
void run_loop(uint8_t* block, const std::string& first, const LoopIo& io) {
    using namespace plat::lb;
    std::optional<std::string> pending;
    if (!normalised(first).empty()) pending = first;
    std::string message;
    Guard guard;
    // Whether return_command has been written since the loop last fell back
    // on it. A program that hands over (leaves a next_command) writes both.
    bool return_fresh = false;

    for (;;) {
        if (!pending) {
            pending = io.selector(message);
            message.clear();
            if (!pending) return;
            // The user's choice starts a new chain.
            return_fresh = false;
            // A new choice forgets earlier failures, so the user can try a refused command again.
            guard = Guard{};
        }
        const std::string line = *pending;
        pending.reset();
        if (normalised(line).empty()) continue;
        const CommandKind kind = classify_command(line);
        // Nothing is pending here, so the next round opens the built-in selector in place of
        // running PICKER or CHOOSER.
        if (kind == CommandKind::selector) continue;
        if (guard.blocked(line)) {
            message = "\"" + line + "\" failed twice in a row; it was not run again";
            continue;
        }

        // Clears what an earlier program left; otherwise its old request would be taken for one of
        // the program about to run.
        block[kNextCommand] = 0;
        block[kNextCommand + 1] = 0;
        block[kModuleCode] = plat::kKorModuleCode;
        // Copied before the run because the program writes to the same block; the comparison below
        // shows whether it changed the field.
        const std::string return_before = head_text(block, kReturnCommand);

        RunRecord rec;
        rec.command = line;
        bool failed = false;
        std::string host, why;
        if (kind == CommandKind::outside &&
            !plat::resolve_program(plat::split_command_line(line)[0], host, why)) {
            io.notice({"This program is not part of this installation.", "It would have run:",
                       line});
            // `failed` stays false: the user has had the notice, and the guard does not count it
            // as a failure.
            rec.exit = "outside";
        } else {
            plat::RunResult r = plat::run_command_line(line);
            if (!r.started) {
                io.notice({r.error});
                rec.exit = "not-found";
                failed = true;
            } else {
                rec.exit = std::to_string(r.exit_code);
                failed = r.exit_code != 0;
            }
        }
        rec.next_command = head_text(block, kNextCommand);
        rec.return_command = head_text(block, kReturnCommand);
        if (io.log) io.log(rec);
        guard.record(line, failed);

        // Suppose KOR leaves next PKOR and return KOR. The flag is set and PKOR runs; if PKOR
        // leaves no next command, KOR runs again and the flag is cleared. If KOR then ends without
        // writing either field, the old return command is ignored and the selector opens.
        if (!normalised(rec.next_command).empty() || rec.return_command != return_before)
            return_fresh = true;
        if (!normalised(rec.next_command).empty()) {
            pending = rec.next_command;
        } else if (return_fresh && !normalised(rec.return_command).empty()) {
            return_fresh = false;
            // The flag is cleared first, so one return command is followed once and cannot restart
            // its program for ever.
            pending = rec.return_command;
        } else if (failed && rec.exit != "not-found") {
            // Only reached when no other command follows. A program that did not start is left
            // out, as its error was already shown through io.notice.
            message = "\"" + line + "\" ended with exit code " + rec.exit;
        }
    }
}

}  // namespace tarvrun
