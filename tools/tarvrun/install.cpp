// `tarvrun init`: a new installation. Files are added whole and never
// replace one that is there, so running init again repairs what is missing
// and keeps what the user changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/config.h"
#include "platform/whole_file.h"
#include "tools/tarvrun/shipped.h"
#include "tools/tarvrun/tarvrun.h"

namespace tarvrun {

namespace {

// Builds an installation directory in one pass: install() makes the root, then the fixed
// directories, then the generated files, then the copies of the shipped data files. The tables
// install_dirs(), install_files() and shipped_files() say what belongs there, and ini_text()
// writes the settings whose DOS paths point into that same tree. New files go through
// put_new_file(), which tells created, kept and failed apart, and install() sorts the outcomes
// into its report. A shipped file without a readable source is only listed as missing, while a
// failed directory or write ends the pass.
std::string hex_colours() {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : plat::kDefaultColours) {
        if (!out.empty()) out += ' ';
        // High nibble first, so the byte 1Fh becomes "1F": 1Fh >> 4 picks '1' and 1Fh & 15 picks
        // 'F'. The blank is added before each byte but the first, which leaves none at the end.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// An existing directory counts as success with `created` false, so callers can tell made from
// found. mkdir is tried first and its EEXIST examined afterwards, so a directory that another
// process makes in between is accepted too.
bool make_dir(const std::string& path, bool& created, std::string& error) {
    created = false;
    if (::mkdir(path.c_str(), 0755) == 0) {
        created = true;
        return true;
    }
    struct stat st{};
    // stat follows symbolic links, so a link to a directory is accepted. A plain file of that name
    // is not: the call then fails with the EEXIST text.
    if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    error = "cannot create the directory " + path + ": " + std::strerror(errno);
    return false;
}

// Works like mkdir -p: for "/srv/k" it makes "/srv", then "/srv/k". Starting at 1 skips the
// leading '/', which would otherwise give an empty name. An empty path makes nothing and succeeds.
// Which levels were new is not passed on, so a caller that wants to report it must look
// beforehand.
bool make_dirs(const std::string& path, std::string& error) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        bool created;
        if (!make_dir(path.substr(0, i), created, error)) return false;
    }
    return true;
}

// write may take only part of the text, so the loop goes on from where it stopped, and a call
// interrupted by a signal is repeated. An empty text succeeds without a write, leaving an empty
// file.
bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

// Writes the text to a temporary file and then links it to its final name, so the name appears
// only with the whole content behind it. `path` needs a '/' because the part before the last one
// is the directory to write in, and that directory must exist. `error` is set only for
// Put::failed.
Put put_new_file(const std::string& path, const std::string& text, std::string& error) {
    std::string dir = path.substr(0, path.rfind('/'));
    // The temporary file is in the target's own directory because a hard link cannot cross file
    // systems.
    std::string tmp = dir + "/.tarvrun-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = "cannot write in " + dir + ": " + std::strerror(errno);
        return Put::failed;
    }
    // mkstemp creates the file readable by its owner alone, hence the fchmod. fsync comes before
    // the link, so the data has been flushed by the time the final name exists.
    bool ok = write_all(fd, text) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // Kept at once, since close and unlink may overwrite errno before the message is made.
    int saved = errno;
    // close can report a late write error, which counts as a failure here. If a step before it
    // failed already, that step's errno is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = "cannot write " + path + ": " + std::strerror(saved);
        return Put::failed;
    }
    // link refuses a name that exists, where rename would replace it. This is what keeps a user's
    // file even if it appeared after the caller's own check.
    int rc = ::link(tmp.c_str(), path.c_str());
    saved = errno;
    ::unlink(tmp.c_str());
    // The temporary name is gone by now in both cases; after a successful link the content lives
    // on under the final name.
    if (rc == 0) return Put::created;
    if (saved == EEXIST) return Put::kept;
    error = "cannot write " + path + ": " + std::strerror(saved);
    return Put::failed;
}

namespace {

// lstat looks at the name itself, so a symbolic link whose target is gone still counts as there
// and is kept. link in put_new_file() treats such a name the same way.
bool exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Only absolute values are used: an empty or relative XDG_DATA_HOME falls through to HOME. With
// HOME=/home/u the result is "/home/u/.local/share/korvale". An empty result means failure with
// `error` set, and install() refuses an empty directory.
std::string default_install_dir(std::string& error) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/korvale";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/korvale";
    error = "neither XDG_DATA_HOME nor HOME is set: name the installation with -C DIR";
    return "";
}

// Taken from the running process's link in /proc, so it does not depend on argv[0] or the current
// directory. "/opt/k/bin/tarvrun" gives "/opt/k/bin", "/tarvrun" gives "/", and an empty result
// means it could not be found out.
std::string own_program_dir() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    // readlink adds no NUL, so the string is built from the returned length.
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string ini_text(const InstallContext& ctx) {
    std::string t;
    t += "; Settings of this KORVALE installation, read by tarvrun at every start.\n"
         "; Lines starting with ';' are comments. Host paths that do not start with\n"
         "; '/' are relative to this file's directory.\n"
         "\n"
         "[drives]\n"
         "; DOS drive letter = host directory. The programs see only DOS paths.\n"
         "C = .\n"
         "; C_remote = 1 treats C: as a shared network drive (in-use marks).\n"
         "\n"
         "[paths]\n"
         "; The directories the programs use, as DOS paths ending with '\\'.\n"
         "; \"0:\" stands for MASPATH.\n"
         "; Master directory.\n"
         "MASPATH = C:\\\n"
         "; Reports.\n"
         "DATPATH = C:\\DATA\\\n"
         "; The DEFAULTS report.\n"
         "DEFPATH = C:\\DEFAULT\\\n"
         "; Documents and scraps.\n"
         "DOCPATH = C:\\DOCS\\\n"
         "; Drawings.\n"
         "PIMPATH = C:\\PICS\\\n"
         "; Addendum files.\n"
         "ADDPATH = C:\\DATA\\\n"
         "; Text files of the print scripts.\n"
         "TEXTPATH = C:\\TEXT\\\n"
         "; Print scripts (PAK files).\n"
         "PAKPATH = C:\\PAK\\\n"
         "; Programs.\n"
         "COMPATH = C:\\BIN\\\n"
         "; Work copies.\n"
         "COPYPATH = C:\\TMP\\\n"
         "; Archive.\n"
         "ARCPATH = C:\\ARC\\\n"
         "\n"
         "[programs]\n"
         "; Where the suite's programs live, as DOS names: record0 the drawing\n"
         "; program, record1 the form program, record2 the print program.\n"
         "record0 = C:\\BIN\\PENLINE.EXE\n"
         "record1 = C:\\BIN\\KOR\n"
         "record2 = C:\\BIN\\PKOR\n"
         "record3 =\n"
         "\n"
         "[program_map]\n"
         "; DOS program name (without extension) = host program that runs for it.\n";
    // Host paths, unlike the DOS paths above: the programs run from bin_dir and are not copied
    // into the installation.
    t += "KOR = " + ctx.bin_dir + "/kor\n";
    t += "PKOR = " + ctx.bin_dir + "/pkor\n";
    t += "; The command processor that COMSPEC names for the programs' DOS commands.\n";
    t += "COMMAND = " + ctx.bin_dir + "/tarvcmd\n";
    t += "; The print scripts' page composer (invoice, letter, photo pages, custom\n"
         "; page, addenda), run as C:\\BIN\\TARVPAGE.\n";
    t += "TARVPAGE = " + ctx.bin_dir + "/tarvpage\n";
    t += "; The block and library printer of the form program (^K P, Alt-P).\n";
    t += "SPOOLER = " + ctx.bin_dir + "/tarvspool\n";
    t += "\n"
         "[launch]\n"
         "; 1: a plain exit from the form program starts chooser.exe, 0: picker.exe.\n"
         "use_chooser = 0\n"
         "; The form code: extension of the report files.\n"
         "report_ext = KOR\n"
         "; Attribute bytes (hexadecimal, background * 16 + foreground) of colour\n"
         "; indexes 0 to 15: 0 text, 1 frames, 2 highlight, 9 messages.\n";
    t += "colours = " + hex_colours() + "\n";
    t += "; 1: keep the previous report as a backup (.KOK) when saving.\n"
         "keep_backup = 1\n"
         "; High nibble: blank lines before each printed page; the byte AND F0h:\n"
         "; extra left-margin columns.\n"
         "print_offsets = 0\n"
         "; Text shown (zero_screen) and printed (zero_print) for a zero value, at\n"
         "; most 7 characters: 0 is the zero with the field's decimals (0.00), any\n"
         "; other text stands for the zero (N/A), and an empty one shows nothing.\n";
    // mkreport fills its configuration from these same two constants, so a change here also
    // changes how zeros are written in the reports it makes.
    t += std::string("zero_screen = ") + kShippedZeroScreen + "\n";
    t += std::string("zero_print = ") + kShippedZeroPrint + "\n";
    t += "; 1: the text editor starts in insert mode, 0: overtype.\n"
         "insert_mode = 1\n"
         "; Page entries between automatic saves; 0: none.\n"
         "autosave_count = 0\n"
         "; 1: texts the programs insert are written in capitals.\n"
         "upper_case_text = 0\n"
         "; 1: adjustment amounts are stored with a sign.\n"
         "signed_adjust = 0\n"
         "; Access rights: the form program runs when bit 0 or bit 2 is set.\n"
         "access_flags = 5\n"
         "; 1: typing past the end of a full field opens its empty addendum.\n"
         "overflow_to_addendum = 1\n"
         "; 1: leaving a field's addendum imports its text without asking.\n"
         "auto_import = 0\n"
         "\n"
         "[devices]\n"
         "; DOS devices: file:<DOS or host path> (appended to), pipe:<command>\n"
         "; (run without a shell, gets the bytes on its input), node:<host device>,\n"
         "; console or null. The printers of C:\\PAK\\TARV.PCD: PRN the plain text\n"
         "; printer, LPT2 the PostScript printer, LPT3 the dot-matrix printer.\n"
         "; To print on a CUPS queue: cups:QUEUE sends the bytes as they are\n"
         "; (lp -d QUEUE -o raw), cups:QUEUE convert lets CUPS convert them for\n"
         "; the printer (PostScript or text to a printer that takes neither):\n"
         ";   LPT2 = cups:Office_Laser convert\n"
         "PRN = file:C:\\OUT\\PRN.TXT\n"
         "LPT1 = file:C:\\OUT\\LPT1.TXT\n"
         "LPT2 = file:C:\\OUT\\LPT2.PS\n"
         "LPT3 = file:C:\\OUT\\LPT3.PRN\n"
         "COM1 = null\n"
         "COM2 = null\n"
         "AUX = null\n"
         "\n"
         "[debug]\n"
         "; Host file that gets one line per program run (command, exit code,\n"
         "; next command, return command); empty: none.\n"
         "run_log =\n"
         "; 1: the print program's debug mode may be switched on (it unlocks\n"
         "; every locked print setting): by the code FEh or FFh and the three\n"
         "; debug_letters, or when the menus start with debug_variable set in the\n"
         "; environment, or after a stateline with debug_stateline_variable set.\n"
         "debug_mode = 0\n"
         "debug_letters = DBG\n"
         "debug_variable = PKDEBUG\n"
         "debug_stateline_variable = PKDBGSL\n";
    return t;
}

// Names relative to the installation, made in this order. A DOS directory named in ini_text()
// needs its entry here to exist from the start.
const std::vector<const char*>& install_dirs() {
    static const std::vector<const char*> dirs = {"DATA", "DEFAULT", "DOCS", "PICS", "TEXT",
                                                  "PAK",  "BIN",     "TMP",  "ARC",  "OUT"};
    return dirs;
}

namespace {
// The drawing programs are not part of this installation. The form program
// hands over only to a program that is there, so each has a stand-in file
// where it looks; the launcher shows what would have run and goes back.
std::string drawing_stand_in(const char* program) {
    return std::string("Stand-in for the drawing program ") + program +
           ", which is not part of this installation.\r\n"
           "The launcher shows the command it would have run and returns to the report.\r\n";
}
// The context is not used; the parameter is there so that the function fits the content member of
// InstallFile, as ini_text() does.
std::string penline_stand_in(const InstallContext&) { return drawing_stand_in("Penline"); }
std::string apex_stand_in(const InstallContext&) { return drawing_stand_in("APEX II"); }
}  // namespace

// Files whose content is computed, each by its function and only when the file is not there yet.
// APEX is not in install_dirs(), so install() makes that directory on the way to the file and does
// not list it in the report.
const std::vector<InstallFile>& install_files() {
    static const std::vector<InstallFile> files = {
        {kIniName, ini_text},
        {"BIN/PENLINE.EXE", penline_stand_in},
        {"APEX/APEX.EXE", apex_stand_in},
    };
    return files;
}

// Each pair is the source name in data_dir, where all files lie side by side, and the target below
// the installation. DEMO.KOR, for example, is copied to DATA/DEMO.KOR.
const std::vector<ShippedFile>& shipped_files() {
    static const std::vector<ShippedFile> files = {
        {"KOR.FRM", "KOR.FRM"},
        {"KOR_MAP.FMI", "KOR_MAP.FMI"},
        {"FORM.HLP", "FORM.HLP"},
        {"DEMO.KOR", "DATA/DEMO.KOR"},
        {"EARLIER.KOR", "DATA/EARLIER.KOR"},
        {"EARLIER.KOA", "DATA/EARLIER.KOA"},
        {"DEFAULTS.KOR", "DEFAULT/DEFAULTS.KOR"},
        {"DEFAULTS.KOA", "DEFAULT/DEFAULTS.KOA"},
        {"DEMO.KOA", "DATA/DEMO.KOA"},
        {"KOR-A.PAK", "PAK/KOR-A.PAK"},
        {"KOR-E.PAK", "PAK/KOR-E.PAK"},
        {"KOR-F.PAK", "PAK/KOR-F.PAK"},
        {"KOR-G.PAK", "PAK/KOR-G.PAK"},
        {"KOR-H.PAK", "PAK/KOR-H.PAK"},
        {"KOR-I.PAK", "PAK/KOR-I.PAK"},
        {"KOR-Q.PAK", "PAK/KOR-Q.PAK"},
        {"KOR-X.PAK", "PAK/KOR-X.PAK"},
        {"TARV.PCD", "PAK/TARV.PCD"},
        {"LETTER.TXT", "TEXT/LETTER.TXT"},
        {"C-1-1.KOD", "DOCS/C-1-1.KOD"},
        {"C-1-3.KOD", "DOCS/C-1-3.KOD"},
        {"D-1-1.KOD", "DOCS/D-1-1.KOD"},
        {"D-2-1.KOD", "DOCS/D-2-1.KOD"},
        {"D-3-3.KOD", "DOCS/D-3-3.KOD"},
        {"E-1-1.KOD", "DOCS/E-1-1.KOD"},
        {"SCRAP.KOD", "DOCS/SCRAP.KOD"},
        {"TEXT.PS", "PAK/TEXT.PS"},
    };
    return files;
}

namespace {
// A data file that is there but cannot be taken (a FIFO, a directory, far
// too large) ends tarvrun; a missing one is reported after the rest.
bool read_whole(const std::string& path, std::string& out) {
    std::string error;
    switch (plat::read_whole_file(path, plat::whole_file_limit::kShipped, out, error)) {
    case plat::WholeFile::ok: return true;
    case plat::WholeFile::missing:
    case plat::WholeFile::unreadable: return false;
    case plat::WholeFile::not_regular:
    case plat::WholeFile::too_large: break;
    }
    plat::exit_unusable_file(error);
}
}  // namespace

// May be run on a complete, partial or new directory. On false, what was made so far stays and
// `report` holds the steps up to the failure; the next run keeps those files and goes on. True can
// still come with entries in report.missing, so the caller has to look there too.
bool install(const InstallContext& ctx, InstallReport& report, std::string& error) {
    report = InstallReport{};
    if (ctx.dir.empty()) {
        error = "no installation directory";
        return false;
    }
    // Asked before make_dirs(), after which the directory exists in either case.
    bool existed = exists(ctx.dir);
    if (!make_dirs(ctx.dir, error)) return false;
    // make_dirs() also succeeds on a directory that was there but is read-only, so this stops the
    // run before any entry is tried.
    if (::access(ctx.dir.c_str(), W_OK) != 0) {
        error = "cannot write in " + ctx.dir + ": " + std::strerror(errno);
        return false;
    }
    if (!existed) report.created.push_back(ctx.dir);
    for (const char* d : install_dirs()) {
        std::string path = ctx.dir + "/" + d;
        bool created;
        if (!make_dir(path, created, error)) return false;
        (created ? report.created : report.kept).push_back(path);
    }
    for (const InstallFile& f : install_files()) {
        std::string path = ctx.dir + "/" + f.path;
        // Saves building the content for a file that will be kept. The decision that counts is
        // still put_new_file()'s, which is why its kept result is handled below.
        if (exists(path)) {
            report.kept.push_back(path);
            continue;
        }
        std::string sub = path.substr(0, path.rfind('/'));
        if (!make_dirs(sub, error)) return false;
        switch (put_new_file(path, f.content(ctx), error)) {
        case Put::created: report.created.push_back(path); break;
        case Put::kept: report.kept.push_back(path); break;
        case Put::failed: return false;
        }
    }
    for (const ShippedFile& f : shipped_files()) {
        std::string path = ctx.dir + "/" + f.path;
        // Checked before the source is read, so a target already in place needs no source and is
        // not reported as missing.
        if (exists(path)) {
            report.kept.push_back(path);
            continue;
        }
        std::string content;
        // The empty test must come first: with no data_dir the joined name would be "/KOR.FRM", a
        // file in the host's root directory.
        if (ctx.data_dir.empty() || !read_whole(ctx.data_dir + "/" + f.source, content)) {
            report.missing.push_back(f.source);
            continue;
        }
        std::string sub = path.substr(0, path.rfind('/'));
        if (!make_dirs(sub, error)) return false;
        switch (put_new_file(path, content, error)) {
        case Put::created: report.created.push_back(path); break;
        case Put::kept: report.kept.push_back(path); break;
        case Put::failed: return false;
        }
    }
    return true;
}

}  // namespace tarvrun
