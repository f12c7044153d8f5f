// Printing from the file selector: several reports as one print queue, and
// the print preview, the PostScript printer's output of a report as a PDF.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pak/pcd.h"
#include "platform/ascii.h"
#include "platform/devices.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "platform/process.h"
#include "print/printer_tables.h"
#include "tools/tarvrun/tarvrun.h"

namespace tarvrun {

namespace {

constexpr const char* kPrinterFile = "tarv.pcd";
constexpr int kQueueNameTries = 100;
// A queue file younger than this may be one another launcher has just
// created and not yet locked.
constexpr int kStaleQueueAge = 60;

std::string dir_of(const std::string& path, char sep) {
    const size_t cut = path.rfind(sep);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

long long host_size(const std::string& host) {
    struct stat st{};
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : 0;
}

// A queue name nobody else is likely to take: 8.3, ending in Q as the print
// program wants a queue file's name to end.
std::string queue_name_candidate(unsigned n) {
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned long v = (unsigned long)::getpid() * 7919UL + (unsigned long)std::time(nullptr) + n * 104729UL;
    std::string name = "~PQ";
    for (int i = 0; i < 5; ++i) {
        name += kDigits[v % 36];
        v /= 36;
    }
    return name + ".Q";
}

// An executable called `name` on PATH, "" when there is none.
std::string on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::string all = path;
    size_t at = 0;
    while (at <= all.size()) {
        size_t colon = all.find(':', at);
        if (colon == std::string::npos) colon = all.size();
        const std::string dir = all.substr(at, colon - at);
        at = colon + 1;
        if (dir.empty() || dir[0] != '/') continue;
        const std::string candidate = dir + "/" + name;
        struct stat st{};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// A host program for the process module: the program map's entry when the
// settings name one, else the one on PATH. False when there is neither.
bool host_program(const char* dos_name, const char* host_name) {
    std::string host, why;
    if (plat::resolve_program(dos_name, host, why)) return true;
    const std::string found = on_path(host_name);
    if (found.empty()) return false;
    plat::process_map_program(dos_name, found);
    return true;
}

bool desktop_present() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* s = std::getenv(v);
        if (s && *s) return true;
    }
    return false;
}

// Ghostscript reads a % in an output name as a page-number format.
std::string gs_output_name(const std::string& host) {
    std::string out;
    for (char c : host) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// Copies bytes [from, end) of `src` into a new file `dst`. False with error.
bool copy_tail(const std::string& src, long long from, const std::string& dst, std::string& error) {
    FILE* in = std::fopen(src.c_str(), "rb");
    if (!in) {
        error = "cannot read " + src + ": " + std::strerror(errno);
        return false;
    }
    FILE* out = std::fopen(dst.c_str(), "wb");
    if (!out) {
        error = "cannot write " + dst + ": " + std::strerror(errno);
        std::fclose(in);
        return false;
    }
    bool ok = std::fseek(in, long(from), SEEK_SET) == 0;
    char buf[4096];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) error = "cannot copy the printer's output into " + dst;
    return ok;
}

bool is_queue_name(const char* name) {
    const size_t n = std::strlen(name);
    return n == 10 && std::strncmp(name, "~PQ", 3) == 0 && std::strcmp(name + 8, ".Q") == 0;
}

// A write lock on the whole file; -1 when another process holds one.
int lock_queue(const std::string& host) {
    const int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &fl) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int sweep_stale_queues(const std::string& host_dir, int min_age) {
    DIR* d = ::opendir(host_dir.c_str());
    if (!d) return 0;
    int removed = 0;
    const time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (!is_queue_name(e->d_name)) continue;
        const std::string host =
            host_dir + (!host_dir.empty() && host_dir.back() == '/' ? "" : "/") + e->d_name;
        struct stat st{};
        if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < min_age) continue;
        const int fd = lock_queue(host);
        if (fd < 0) continue;   // its launcher is still printing from it
        if (::unlink(host.c_str()) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

std::string preview_stateline() {
    char printer[3];
    std::snprintf(printer, sizeof printer, "%02X", kPreviewPrinter & 0xFF);
    // Item A, one copy; the printer check off keeps the job on this printer
    // whatever paper the item asks for.
    return std::string("C~A1~0101NF1F") + printer + "TF0000FFFF~1~130~F000100~FF~01" +
           std::string(26, '@') + "~4";
}

std::string write_queue_file(const std::string& dos_dir, const std::vector<std::string>& names,
                             SelectorWork& work, std::string& error) {
    std::string text;
    for (const std::string& n : names) text += n + "\r\n";
    std::string probe;
    if (plat::dos_to_host(dos_dir + queue_name_candidate(0), probe))
        sweep_stale_queues(dir_of(probe, '/'), kStaleQueueAge);
    for (unsigned i = 0; i < kQueueNameTries; ++i) {
        const std::string name = queue_name_candidate(i);
        std::string host;
        if (!plat::dos_to_host(dos_dir + name, host)) {
            error = "The print queue cannot be written: " + dos_dir + " is not there";
            return "";
        }
        switch (put_new_file(host, text, error)) {
        case Put::created: {
            work.queue_files.push_back(host);
            const int fd = lock_queue(host);
            if (fd >= 0) work.queue_locks.push_back(fd);
            return name;
        }
        case Put::kept: continue;
        case Put::failed: error = "The print queue cannot be written: " + error; return "";
        }
    }
    error = "The print queue cannot be written: no free name in " + dos_dir;
    return "";
}

bool start_preview(const uint8_t* data, const std::string& report, SelectorWork& work, std::string& error) {
    const std::string pcd = entry_path(data, plat::lb::PAKPATH) + kPrinterFile;
    PakError err;
    if (loadpaper_from(pcd.c_str(), err) != 0) {
        error = "The printer file cannot be read: " + err.text();
        return false;
    }
    if (printers.count < kPreviewPrinter) {
        error = "The preview prints on printer " + std::to_string(kPreviewPrinter) + ", which " + pcd +
                " does not set up";
        return false;
    }
    const PrinterSlot& slot = printers.pconfig[size_t(kPreviewPrinter)];
    SelectorWork::Preview p;
    p.report = report;
    p.output = slot.device;
    // A device is followed to the file the settings send it to.
    const std::string device = plat::device_name(slot.device);
    if (!device.empty()) {
        auto it = work.devices.find(device);
        // PRN and LPT1, AUX and COM1 stand for each other when only one is set.
        static const std::map<std::string, std::string> kAlias = {
            {"PRN", "LPT1"}, {"LPT1", "PRN"}, {"AUX", "COM1"}, {"COM1", "AUX"}};
        if (it == work.devices.end() && kAlias.count(device)) it = work.devices.find(kAlias.at(device));
        const std::string mapping = it == work.devices.end() ? "" : it->second;
        if (mapping.rfind("file:", 0) != 0) {
            error = "No preview: printer " + std::to_string(kPreviewPrinter) + " writes to " + device +
                    ", not to a file";
            return false;
        }
        p.output = mapping.substr(5);
    }
    if (!p.output.empty() && p.output[0] == '/') {
        p.output_host = p.output;
    } else if (!plat::dos_to_host(p.output, p.output_host)) {
        error = "The preview's printer writes to " + p.output + ", whose directory is not there";
        return false;
    }
    p.start = host_size(p.output_host);
    work.preview = p;
    return true;
}

std::string finish_selector_work(SelectorWork& work) {
    for (const std::string& f : work.queue_files) ::unlink(f.c_str());
    work.queue_files.clear();
    for (int fd : work.queue_locks) ::close(fd);
    work.queue_locks.clear();
    if (!work.preview) return "";
    const SelectorWork::Preview p = *work.preview;
    work.preview.reset();

    const long long end = host_size(p.output_host);
    if (end <= p.start) return "The preview of " + p.report + " printed nothing into " + p.output;
    const std::string base = p.report.substr(0, p.report.find('.')) + ".PDF";
    const bool host_named = p.output[0] == '/';
    const std::string pdf_shown = dir_of(p.output, host_named ? '/' : '\\') + base;
    const std::string host_dir = dir_of(p.output_host, '/');
    std::string pdf = host_dir + base;
    // An existing demo.pdf is the one replaced.
    if (!host_named && !plat::dos_to_host(pdf_shown, pdf)) pdf = host_dir + base;
    if (!host_program("GS", "gs"))
        return "Ghostscript (gs) is not installed: no PDF; the PostScript is in " + p.output;

    // This job alone: the printer's file may hold earlier ones.
    const std::string ps = host_dir + ".preview-" + std::to_string(::getpid()) + ".ps";
    const std::string part = host_dir + ".preview-" + std::to_string(::getpid()) + ".pdf";
    std::string error;
    if (!copy_tail(p.output_host, p.start, ps, error)) {
        ::unlink(ps.c_str());
        return "No preview: " + error;
    }
    const plat::RunResult r = plat::run_program({"GS", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                                 "-sDEVICE=pdfwrite", "-sOutputFile=" + gs_output_name(part),
                                                 ps});
    ::unlink(ps.c_str());
    if (!r.started || r.exit_code != 0 || host_size(part) == 0 || ::rename(part.c_str(), pdf.c_str()) != 0) {
        ::unlink(part.c_str());
        return "Ghostscript could not make " + pdf_shown + " from " + p.output +
               (r.started ? " (exit code " + std::to_string(r.exit_code) + ")" : ": " + r.error);
    }
    if (desktop_present() && host_program("XDG-OPEN", "xdg-open")) {
        plat::run_program({"XDG-OPEN", pdf});
        return "The preview of " + p.report + " is " + pdf_shown + " (opened)";
    }
    return "The preview of " + p.report + " is " + pdf_shown;
}

}  // namespace tarvrun
