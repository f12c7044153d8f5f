// The launcher's command loop with command lines of any content and programs
// that leave anything in the command buffers. No program is started: a
// recording runner stands in for them. The loop always ends, a program word
// resolves only to a program of the installation, command words never hold
// blanks, and an accepted report name is a plain 8.3 name.
//
// Input: lines. The first is the command line tarvrun was given; each run
// of a program and each visit of the file selector takes the next line.
// For a program run, a line starting with 'N' leaves the rest as the next
// command, 'R' as the return command, 'F' fails with exit code 1; for the
// selector, 'Q' or the end of the input leaves, any other line is chosen.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "form/report.h"
#include "fuzz/fuzz_support.h"
#include "platform/devices.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "tools/tarvrun/tarvrun.h"

namespace {

std::set<std::string> g_programs;   // host paths a command may resolve to
std::string_view g_rest;
int g_steps = 0;
uint8_t g_block[plat::kLaunchBlockSize];

std::optional<std::string_view> next_line() {
    if (++g_steps > 10000) __builtin_trap();   // the loop does not end
    if (g_rest.empty()) return std::nullopt;
    const size_t nl = g_rest.find('\n');
    std::string_view line = g_rest.substr(0, nl);
    g_rest = nl == std::string_view::npos ? std::string_view{} : g_rest.substr(nl + 1);
    return line;
}

void check_words(std::string_view line) {
    for (const std::string& w : plat::split_command_line(line)) {
        if (w.empty() || w.find_first_of(" \t") != std::string::npos) __builtin_trap();
        std::string host, error;
        if (plat::resolve_program(w, host, error)) {
            if (!g_programs.count(host)) __builtin_trap();
        } else if (error.empty()) {
            __builtin_trap();
        }
        std::string name, why;
        if (check_report_name(w, "KOR", name, why)) {
            if (!plat::dos_valid_83(name) || name.find('.') == std::string::npos) __builtin_trap();
            for (char c : name)
                if (c >= 'a' && c <= 'z') __builtin_trap();
            if (!plat::device_name(name.substr(0, name.find('.'))).empty()) __builtin_trap();
        } else if (why.empty()) {
            __builtin_trap();
        }
    }
}

// What a program leaves in a command buffer: the bytes as they come, a NUL
// only when there is room for one.
void leave(size_t offset, std::string_view text) {
    const size_t n = text.size() < plat::lb::kCommandSize ? text.size() : plat::lb::kCommandSize;
    std::memcpy(g_block + offset, text.data(), n);
    if (n < plat::lb::kCommandSize) g_block[offset + n] = 0;
}

plat::RunResult run(const std::string& host, const std::vector<std::string>& argv) {
    if (!g_programs.count(host) || argv.empty()) __builtin_trap();
    plat::RunResult r;
    r.started = true;
    r.exit_code = 0;
    auto line = next_line();
    if (!line || line->empty()) return r;
    const std::string_view rest = line->substr(1);
    switch ((*line)[0]) {
        case 'N': leave(plat::lb::kNextCommand, rest); break;
        case 'R': leave(plat::lb::kReturnCommand, rest); break;
        case 'F': r.exit_code = 1; break;
        default: break;
    }
    return r;
}

void make_program(const std::string& dos_dir, const char* name, mode_t mode) {
    const std::string dir = fuzz::root() + "/" + dos_dir;
    ::mkdir(dir.c_str(), 0700);
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/false\n";
    ::chmod(path.c_str(), mode);
    if (mode & S_IXUSR) g_programs.insert(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    make_program("BIN", "KOR.EXE", 0700);
    make_program("BIN", "PKOR.EXE", 0700);
    make_program("BIN", "TOOL.COM", 0700);
    make_program("BIN", "README.TXT", 0600);
    make_program("OTHER", "scrutor.exe", 0700);
    plat::process_map_program("KOR", fuzz::root() + "/BIN/KOR.EXE");
    plat::process_map_program("PKOR.EXE", fuzz::root() + "/BIN/PKOR.EXE");
    plat::process_map_program("GONE", fuzz::root() + "/BIN/GONE.EXE");
    plat::process_set_runner(run);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_rest = std::string_view(reinterpret_cast<const char*>(data), size);
    g_steps = 0;
    std::memset(g_block, 0, sizeof g_block);
    g_block[plat::lb::kMarker] = plat::kLogonMarker;
    // Every line is also looked at word by word.
    for (std::string_view all = g_rest; !all.empty();) {
        const size_t nl = all.find('\n');
        check_words(all.substr(0, nl));
        all = nl == std::string_view::npos ? std::string_view{} : all.substr(nl + 1);
    }
    const std::string first(next_line().value_or(std::string_view{}));

    tarvrun::LoopIo io;
    io.selector = [](const std::string&) -> std::optional<std::string> {
        auto line = next_line();
        if (!line || (!line->empty() && (*line)[0] == 'Q')) return std::nullopt;
        return std::string(*line);
    };
    io.notice = [](const std::vector<std::string>& lines) {
        if (lines.empty()) __builtin_trap();
    };
    io.log = [](const tarvrun::RunRecord& r) {
        if (r.next_command.size() > plat::lb::kCommandSize ||
            r.return_command.size() > plat::lb::kCommandSize)
            __builtin_trap();
    };
    tarvrun::run_loop(g_block, first, io);
    return 0;
}
