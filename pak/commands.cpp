/*
 * Carries out the commands of a print job. docommand picks a handler by the command's first
 * character, and the handler works on the text after it: copying files to the output, switching
 * the output, running programs or ending the job. Handlers share the job state in st, the output
 * in prt and the flag pakrun.stop, which asks the job to end. Commands that run a child close the
 * output first and reopen it afterwards. hand_over instead writes a restart command into the
 * launch block and leaves the program. install_pak_engine has to run before the print code can
 * call back into this engine.
 */
#include "pak/commands.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launch/launch.h"
#include "pak/interpreter.h"
#include "pak/macros.h"
#include "pak/notices.h"
#include "pak/pak.h"
#include "pak/stateline.h"
#include "platform/dosfs.h"
#include "platform/process.h"
#include "platform/video.h"
#include "print/output.h"
#include "print/page_map.h"
#include "print/printer_tables.h"
#include "print/state.h"
#include "screen/screen.h"

Restart restart;

namespace {

constexpr size_t kCopyBlock = 4096;
constexpr int kStopCheckBytes = 500;
constexpr uint8_t kCtrlZ = 0x1A;
// A DOS command tail: its length byte, a blank, the arguments and a CR.
constexpr size_t kTailMax = 125;

// Skips the type character. An empty command yields its own empty string, so nothing past the NUL
// is read.
const char* argument(const char* command) { return command[0] ? command + 1 : command; }

// The current drive and directory, put back after a program ran.
struct SavedDir {
    char drive = 0;
    std::string dir;
    // False when the drive or directory could not be read; return_to then leaves everything where
    // the child left it.
    bool ok = false;
};
SavedDir remember_dir() {
    SavedDir d;
    d.drive = plat::dosfs_current_drive();
    d.dir = plat::dosfs_getcwd(d.drive);
    d.ok = d.drive != 0 && !d.dir.empty();
    if (!d.ok) pak_warn("docommand() getcwd()");
    return d;
}
void return_to(const SavedDir& d) {
    if (!d.ok) return;
    const std::string path = std::string(1, d.drive) + ":" + d.dir;
    // The drive is changed first and then the directory on it. A failure only warns, and the job
    // goes on.
    if (!plat::dosfs_set_current_drive(d.drive) || !plat::dosfs_chdir(path))
        pak_warn("docommand() chdir()");
}

// ---- the command types -------------------------------------------------------

// Until pages are composed: said on the message row, without waiting.
int cmd_align(const char* command) {
    return paper_alignment(argument(command));
}

int cmd_copy(const char* command) {
    pbcopy(argument(command));
    return 0;
}

int cmd_control(const char* command) {
    prtstr(argument(command));
    return 0;
}

// The old output is closed under its old name before the new one is set and opened. output_end and
// output_start run only on the side where the file name is empty, so switching from one named file
// to another calls neither.
int cmd_output_file(const char* command) {
    if (st.output_file.empty()) output_end();
    prtclose();
    char name[kMacroBufSize + 1];
    replace(argument(command), name, kMacroBufSize);
    // The buffer holds the text whether or not anything was expanded.
    st.output_file = name;
    // Remembers which D command named the file, so that resume_output_name can expand its text
    // again.
    st.d_block = uint8_t(st.cur_block);
    st.d_command = uint8_t(st.cur_command);
    prtopen();
    if (st.output_file.empty()) output_start();
    pak_redraw_status();
    return 0;
}

// The name ends at the first blank and that one blank is dropped; further blanks belong to the
// text. "Elog.txt  done" appends " done" to log.txt, and a command without a blank appends an
// empty line.
int cmd_append(const char* command) {
    const char* arg = argument(command);
    const char* blank = std::strchr(arg, ' ');
    const std::string name = blank ? std::string(arg, size_t(blank - arg)) : std::string(arg);
    const char* text = blank ? blank + 1 : "";
    FILE* fp = plat::dos_fopen(name, "a");
    if (!fp) {
        pak_warn("docommand() open error [%s]", name.c_str());
        return 1;
    }
    // The text may still sit in the stream's buffer, so a full disk can show only at fclose. That
    // call stands first in the condition below, which closes the file even after a failed write.
    const bool written = std::fputs(text, fp) >= 0 && std::fputc('\n', fp) != EOF;
    // A line that did not reach the file is not passed over in silence.
    if (std::fclose(fp) != 0 || !written) {
        pak_warn("docommand() write error [%s]", name.c_str());
        return 1;
    }
    return 0;
}

// The result is ignored: a file that cannot be deleted does not hold up the job.
int cmd_delete(const char* command) {
    plat::dos_delete(argument(command));
    return 0;
}

int cmd_hand_over(const char* command) {
    hand_over(argument(command));
    return 0;
}

// Only a failure to start is reported; the command's exit code is not looked at. The output is
// reopened only if it was open before.
int cmd_dos(const char* command) {
    const SavedDir dir = remember_dir();
    const bool was_open = prt.open;
    prtclose();
    // The line goes to the command processor as it stands: no Unix shell
    // ever sees it.
    const plat::RunResult r = plat::run_program({plat::comspec(), "/C", argument(command)});
    if (!r.started)
        pak_warn("system() %s [b %d c %d]", r.error.c_str(), st.cur_block, st.cur_command);
    if (was_open) prtopen();
    return_to(dir);
    return 0;
}

// Runs the program as a child only when spawn_f is N; otherwise the job hands over and resumes
// through the restart command. For a child, failing to start stops the job for both W and Z, but
// only Z goes by how the child ended.
int cmd_program(const char* command) {
    const bool child = st.spawn_f == 'N' || st.spawn_f == 'n';
    if (!child) {
        hand_over(argument(command));
        return 0;
    }
    const SavedDir dir = remember_dir();
    const bool was_open = prt.open;
    prtclose();
    const char* arg = skip_blanks(argument(command));
    const char* end = arg;
    while (*end && *end != ' ' && *end != '\t') ++end;
    const std::string program(arg, size_t(end - arg));
    const uint16_t r = spawn(program.c_str(), skip_blanks(end));
    if (st.pak_trace) pak_warn("PAK TRACE spawn() = 0x%04X up=exit low=spawn", r);
    if ((r & 0xFF00) == kSpawnFailed) {
        pakrun.stop = true;
        const int code = r & 0xFF;
        if (code == 2) pak_warn("spawn() File not found: %s", program.c_str());
        else if (code == 8) pak_warn("spawn() Insufficient memory: %s", program.c_str());
        else pak_warn("spawn() error 0x%X: %s", unsigned(code), program.c_str());
    } else if (command[0] == 'Z') {
        // For Z, a child that exits with 3 gives 0x0003 and stops the job without a message. One
        // reported with exit code 130 gives 0x0102, and its high byte brings the warning as well.
        if (r >> 8) {
            pakrun.stop = true;
            pak_warn("spawn() CTRL-C or hard error 0x%X: %s", unsigned(r), program.c_str());
        } else if (r & 0xFF) {
            pakrun.stop = true;
        }
    }
    if (was_open) prtopen();
    return_to(dir);
    return 0;
}

// The byte after the X is the exit code itself and the message follows it. A zero byte would end
// the string, so 0xFF stands for code 0 with a message. With nothing after the X, the code is 0
// and the message empty.
int cmd_exit(const char* command) {
    const uint8_t* arg = reinterpret_cast<const uint8_t*>(argument(command));
    const int code = arg[0] == 0xFF ? 0 : arg[0];
    const char* message = arg[0] ? reinterpret_cast<const char*>(arg + 1) : "";
    fatal_exit(code, message);
}

int cmd_message(const char* command) {
    pak_info("%s", argument(command));
    return 0;
}

using CommandFn = int (*)(const char* command);
struct CommandEntry {
    char type;
    CommandFn run;
};
constexpr CommandEntry kCommands[] = {
    {'A', cmd_align},   {'B', cmd_copy},      {'C', cmd_control},     {'D', cmd_output_file},
    {'E', cmd_append},  {'K', cmd_delete},    {'O', cmd_hand_over},   {'R', cmd_hand_over},
    {'W', cmd_program}, {'Z', cmd_program},   {'S', cmd_dos},         {'X', cmd_exit},
    {'{', cmd_message},
};
// Indexed by the command's first byte as unsigned, so any byte value is a valid index. Types not
// listed stay null, which docommand reports as unknown.
constexpr auto kCommandTable = [] {
    std::array<CommandFn, 256> t{};
    for (const CommandEntry& e : kCommands) t[uint8_t(e.type)] = e.run;
    return t;
}();

bool output_is_device() { return prt.open && prt.output_f == 'H'; }

// The bytes go out as they are translated, gathered into writes of up to
// one stop-key interval so that a file is not written a byte at a time.
void copy_translated(FILE* fp, const CopyOptions& o) {
    // One input byte gives at most two output bytes, since a byte is either CR or LF. The 500
    // bytes between two flushes therefore never need more than 1000.
    std::array<char, 2 * kStopCheckBytes> out;
    const bool device = output_is_device();
    size_t n = 0;
    int c, since_check = 0;
    while ((c = std::fgetc(fp)) != EOF) {
        if (o.ctrl_z && c == kCtrlZ) break;
        if (o.lf_before_cr && c == '\r') out[n++] = '\n';
        if (o.cr_before_lf && c == '\n') out[n++] = '\r';
        if (c == kCtrlZ && device) {
            // A cooked device takes nothing of a write from its Ctrl-Z on:
            // the byte goes alone, as the bytes around it do not.
            prt_fwrite(out.data(), n);
            n = 0;
            prtchr(c);
        } else {
            out[n++] = char(c);
        }
        if (++since_check >= kStopCheckBytes) {
            since_check = 0;
            prt_fwrite(out.data(), n);
            n = 0;
            // Asked right after the flush, so what was read so far has been written and nothing is
            // left in the buffer.
            if (stop_key_hit()) return;
        }
    }
    if (n) prt_fwrite(out.data(), n);
}

// Raw mode is switched on only for a device and put back by the same flag. A stop key breaks out
// of the loop instead of returning, because otherwise the device would stay raw.
void copy_blocks(FILE* fp, const CopyOptions& o) {
    const bool raw = o.raw && output_is_device();
    if (raw && set_raw() != 0) pak_warn("pbcopy() Raw mode not set");
    static std::array<char, kCopyBlock> buf;
    for (;;) {
        if (stop_key_hit()) break;
        const size_t n = std::fread(buf.data(), 1, buf.size(), fp);
        if (n == 0) break;
        prt_fwrite(buf.data(), n);
        // A short read means the end of the file or an error, so there is no point in reading
        // again.
        if (n < buf.size()) break;
    }
    if (raw && set_cooked() != 0) pak_warn("pbcopy() Cooked mode not set");
}

// A resumed job writes to the file its D command named: the command's text
// expanded again.
void resume_output_name() {
    // Both positions are checked against the loaded table, and the text must still be a D command;
    // otherwise output_file keeps its value.
    if (st.d_block >= kPakMaxBlocks) return;
    const std::vector<PakCommand>& cmds = pak.blocks[st.d_block].commands;
    if (st.d_command >= cmds.size() || cmds[st.d_command].text.empty() ||
        cmds[st.d_command].text[0] != 'D')
        return;
    char name[kMacroBufSize + 1];
    replace(cmds[st.d_command].text.c_str() + 1, name, kMacroBufSize);
    st.output_file = name;
}

}  // namespace

// The print and page code reach the engine only through these hooks, so they must be set before a
// job starts printing.
void install_pak_engine() {
    prt_hooks.run_command = docommand;
    prt_hooks.resume_output_name = resume_output_name;
    page_hooks.stop_key_hit = stop_key_hit;
    page_hooks.set_stop = [] { pakrun.stop = true; };
}

// A return of 1 marks a null, unknown or failed command. Handlers that want the job to end set
// pakrun.stop and may still return 0, so a caller has to look at both. An empty command has NUL as
// its type and counts as unknown.
int docommand(const char* command) {
    if (!command) return 1;
    const CommandFn run = kCommandTable[uint8_t(command[0])];
    if (!run) {
        pak_warn("docommand() unknown [%s]", command);
        return 1;
    }
    return run(command);
}

// The name runs to the first slash, without the blanks around it. " a.txt /t/L" gives "a.txt" with
// ctrl_z and cr_before_lf set.
std::string copy_options(const char* arg, CopyOptions& o) {
    o = CopyOptions{};
    const char* slash = std::strchr(arg, '/');
    std::string name = slash ? std::string(arg, size_t(slash - arg)) : std::string(arg);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    // Only the letter right after each slash counts, in either case. Unknown letters are skipped,
    // and so is a slash at the very end, whose letter is the NUL.
    for (const char* p = slash; p && *p; p = std::strchr(p + 1, '/')) {
        switch (to_upper_ascii(uint8_t(p[1]))) {
        case 'T': o.ctrl_z = true; break;
        case 'R': o.lf_before_cr = true; break;
        case 'L': o.cr_before_lf = true; break;
        case 'Z': o.raw = true; break;
        default: break;
        }
    }
    return std::string(skip_blanks(name.c_str()));
}

void pbcopy(const char* arg) {
    CopyOptions o;
    const std::string name = copy_options(arg, o);
    FILE* fp = plat::dos_fopen(name, "rb");
    if (!fp) {
        pak_warn("bcopy(%s) Input file not found", name.c_str());
        return;
    }
    // Any option that changes bytes needs the slower path. /Z is looked at only by copy_blocks, so
    // it has no effect together with /T, /R or /L.
    if (o.ctrl_z || o.lf_before_cr || o.cr_before_lf) copy_translated(fp, o);
    else copy_blocks(fp, o);
    std::fclose(fp);
}

// Packs the outcome into one word: the high byte tells how the child ended and the low byte holds
// its exit code, signal or error. Arguments over 125 characters are refused before anything is
// started.
uint16_t spawn(const char* program, const char* args) {
    if (!program || !*program) return kSpawnFailed | 2;
    if (std::strlen(args ? args : "") > kTailMax) return kSpawnFailed | 0x0B;  // bad format
    std::vector<std::string> argv{program};
    for (std::string& w : plat::split_command_line(args ? args : "")) argv.push_back(std::move(w));
    const plat::RunResult r = plat::run_program(argv);
    if (!r.started) return kSpawnFailed | 2;
    // A child ended by a signal is DOS's Ctrl-C or critical-error ending.
    if (r.exit_code >= 128) return uint16_t(0x0100 | ((r.exit_code - 128) & 0xFF));
    return uint16_t(r.exit_code & 0xFF);
}

// Builds the command line that starts this job again: program, job name, stateline and, if there
// is one, the saved return command as the tail.
std::string restart_command(const char* stateline) {
    std::string cmd = restart.program + " " + restart.name + " " + (stateline ? stateline : "");
    if (!restart.saved_return.empty()) cmd += " " + restart.saved_return;
    return cmd;
}

// On success this does not return. It comes back only when a command is too long or refused, with
// pakrun.stop set, so callers need no result.
void hand_over(const char* command_line) {
    // The run position and the loop state are in st: the stateline takes
    // them to the restart.
    PakError err;
    if (build_stateline('J', err) != 0) pak_fatal("%s", err.text().c_str());
    const std::string stateline = st.stateline;
    const std::string back = restart_command(stateline.c_str());
    const size_t n = std::strlen(command_line);
    // Both lengths are checked before the output is closed or the block written, so a job that
    // stops here leaves both as they were. 124 characters still fit; 125 stop the job.
    if (n > kMaxCommand || back.size() > kMaxCommand) {
        pakrun.stop = true;
        pak_warn("The command %s is %zu characters long, at most %zu fit; the job stops here",
                 n > kMaxCommand ? "line" : "line of the restart", n > kMaxCommand ? n : back.size(),
                 kMaxCommand);
        return;
    }
    prtclose();
    if (set_next_command(command_line) != 0 || set_return_command(back.c_str()) != 0) {
        pakrun.stop = true;
        return;
    }
    // attach_launch_block compares this byte with the code its program expects, so it has to be in
    // place before this program leaves.
    set_module_code(plat::kKorModuleCode);
    pak = PakTable{};
    printers = PrinterTables{};
    plat::dos_exit(0);
}
