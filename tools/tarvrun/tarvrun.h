// tarvrun: the launcher. It writes an installation, keeps the launch block
// for the programs it runs, runs the commands they leave behind, and offers
// the file selector in place of the suite's own selector programs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvrun {

// ---- the installation -------------------------------------------------------

constexpr const char* kIniName = "TARVRUN.INI";
// COMSPEC of the programs run: a DOS name that the program map's COMMAND
// entry turns into tarvcmd.
constexpr const char* kComspec = "C:\\BIN\\COMMAND.COM";

// $XDG_DATA_HOME/korvale, else ~/.local/share/korvale; "" with a message when
// neither can be made out.
std::string default_install_dir(std::string& error);
// The directory of the running executable ("" when it cannot be read).
std::string own_program_dir();

struct InstallContext {
    std::string dir;       // the installation (host directory)
    std::string bin_dir;   // where kor and pkor are
    std::string data_dir;  // the shipped data files (bin_dir/../data when built)
};

// A shipped data file and where it goes in the installation.
struct ShippedFile {
    const char* source;    // name in the data directory
    const char* path;      // under the installation directory, '/' between directories
};
const std::vector<ShippedFile>& shipped_files();

// One file of a new installation: its path under the installation directory
// (DOS names, '/' between directories) and its contents.
struct InstallFile {
    const char* path;
    std::string (*content)(const InstallContext&);
};
const std::vector<InstallFile>& install_files();
const std::vector<const char*>& install_dirs();

std::string ini_text(const InstallContext& ctx);

// Whole file or nothing: a temporary file in the same directory is linked in
// under the final host path, which fails (kept: the file there stays) when
// the name is taken.
enum class Put { created, kept, failed };
Put put_new_file(const std::string& path, const std::string& text, std::string& error);

struct InstallReport {
    std::vector<std::string> created, kept;   // host paths
    std::vector<std::string> missing;         // shipped files not found in data_dir
};
// Creates what is missing and never replaces what is there. False with a
// one-line message when the directory cannot be written.
bool install(const InstallContext& ctx, InstallReport& report, std::string& error);

// ---- the launch block -----------------------------------------------------------

// A NUL-terminated field of at most `width` bytes.
std::string block_text(const uint8_t* block, size_t offset, size_t width);
// Drive and directory of path entry k ("0:" read as the master entry), from
// the launch data pointer.
std::string entry_path(const uint8_t* data, int k);
// "C:\BIN\KOR" from program record j.
std::string program_record(const uint8_t* data, int j);

// ---- the command loop ---------------------------------------------------------

enum class CommandKind { selector, outside, program };
// picker.exe / chooser.exe are the built-in selector; the suite's scan,
// review, drawing and spooler programs are outside this installation.
CommandKind classify_command(std::string_view line);

struct RunRecord {
    std::string command;
    std::string exit;              // the exit code, "not-found" or "outside"
    std::string next_command, return_command;   // as read after the run
};

struct LoopIo {
    // The file selector; nullopt when the user leaves. `message` is shown on
    // its message row (empty: none).
    std::function<std::optional<std::string>(const std::string& message)> selector;
    // A framed notice that waits for a key.
    std::function<void(const std::vector<std::string>& lines)> notice;
    std::function<void(const RunRecord&)> log;
};

// Runs commands until the user leaves from the selector. `first` empty
// starts with the selector. Programs run through plat::run_command_line.
void run_loop(uint8_t* block, const std::string& first, const LoopIo& io);

// ---- printing from the file selector -------------------------------------------

// The printer slot of the shipped printer file that prints PostScript: the
// preview prints on it.
constexpr int kPreviewPrinter = 2;

// The print program's stateline for a preview: item A, one copy, on
// kPreviewPrinter, the job started at once and the program left after it.
std::string preview_stateline();

// What the selector started and finishes when it is shown again, after the
// programs the command led to have run (a print job may hand over to other
// programs and come back before it ends).
struct SelectorWork {
    std::map<std::string, std::string> devices;   // the settings' device map
    std::vector<std::string> queue_files;          // host paths, removed after
    std::vector<int> queue_locks;                  // held while their job runs
    struct Preview {
        std::string report;        // NAME.KOR
        std::string output;        // the printer's output file as named (DOS or host path)
        std::string output_host;
        long long start = 0;       // its size before the job
    };
    std::optional<Preview> preview;
};

// Writes a new print queue file listing `names` (checked report names, in
// order) in `dos_dir`, whole or not at all, and notes it for removal. Its
// 8.3 name ending in Q; "" with `error`. The queue stays locked while its job
// runs; queue files that nobody holds any more (a launcher killed mid-job)
// are removed first.
std::string write_queue_file(const std::string& dos_dir, const std::vector<std::string>& names,
                             SelectorWork& work, std::string& error);
// Removes the queue files in the host directory that no launcher holds and
// that are older than `min_age` seconds; how many went.
int sweep_stale_queues(const std::string& host_dir, int min_age);
// Finds the file the preview's printer writes to and where it ends now.
// False with a message for the user.
bool start_preview(const uint8_t* data, const std::string& report, SelectorWork& work,
                   std::string& error);
// Removes the queue files and turns a preview's output into NAME.PDF beside
// it (opened when a desktop is there). The message for the selector, or "".
std::string finish_selector_work(SelectorWork& work);

// ---- screens --------------------------------------------------------------------

// The file selector on the block's colours: the command to run, or nullopt
// to leave.
std::optional<std::string> file_selector(const uint8_t* block, const std::string& message);
// The same keeping what a print or a preview leaves to finish in `work`.
std::optional<std::string> file_selector(const uint8_t* block, const std::string& message,
                                         SelectorWork& work);
// A framed box with the lines and "Press any key to continue".
void show_notice(const uint8_t* block, const std::vector<std::string>& lines);

// ---- the program ------------------------------------------------------------------

int tarvrun_main(int argc, char** argv);

}  // namespace tarvrun
