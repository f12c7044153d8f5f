// Drives and current directories, the DOS path grammar and the resolution
// of DOS paths to host paths.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <utility>

#include "platform/dos_error.h"
#include "platform/dosfs_internal.h"

namespace plat {

namespace dosfs_detail {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Characters DOS allows in a file name.
bool name_char(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    // An accepted name is therefore printable ASCII only. The dot is refused as well, so callers
    // have to take it out before testing the characters.
    if (c <= 0x20 || c >= 0x7F) return false;
    return !std::strchr("\"*+,./:;<=>?[\\]|", c);
}

// Splits a name into its two 8.3 parts; false when it is not 8.3-shaped
// (validity of characters is checked by the caller).
bool split_83(std::string_view name, std::string_view& base, std::string_view& ext) {
    size_t dot = name.find('.');
    // Without a dot, `dot` is npos and the whole name becomes the base.
    base = name.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    // "A." and "A.B.C" both fail here; parse_path removes a lone closing dot beforehand, so a
    // typed "A." still works.
    if (dot != std::string_view::npos && (ext.empty() || ext.find('.') != std::string_view::npos))
        return false;
    return !base.empty() && base.size() <= 8 && ext.size() <= 3;
}

// Looser than dos_valid_83, since part lengths are not checked. "*.*" and "REP?.TXT" pass, while
// ".TXT" and "A.B.C" do not.
bool valid_pattern(std::string_view p) {
    if (p.empty()) return false;
    size_t dot = p.find('.');
    if (dot != std::string_view::npos && p.find('.', dot + 1) != std::string_view::npos) return false;
    if (dot == 0) return false;
    for (char c : p)
        if (c != '.' && c != '*' && c != '?' && !name_char(c)) return false;
    return true;
}

}  // namespace

DosfsState g_dosfs;

bool fail(int dos_error) {
    dos_set_last_error(dos_error);
    return false;
}
bool fail_errno(int err) { return fail(dos_error_from_errno(err)); }

// Gives the slot even when the drive is unmapped, as dosfs_map_drive needs; code that goes on to
// use the root calls mapped() instead.
Drive* drive_of(char letter) {
    letter = ascii_upper(letter);
    if (letter < 'A' || letter > 'Z') return nullptr;
    return &g_dosfs.drives[size_t(letter - 'A')];
}
Drive* mapped(char letter) {
    Drive* d = drive_of(letter);
    return (d && !d->root.empty()) ? d : nullptr;
}

// Works on text and the drive table alone, so the path need not exist on the host. After a failure
// `out` may hold part of the path.
bool parse_path(std::string_view in, DosPath& out, bool wild_last) {
    while (!in.empty() && (in.back() == ' ' || in.back() == '\t')) in.remove_suffix(1);
    if (in.empty()) return fail(dos_path_not_found);
    out = DosPath{};
    if (in.size() >= 2 && in[1] == ':') {
        if (!ascii_is_letter(in[0])) return fail(dos_invalid_drive);
        out.drive = ascii_upper(in[0]);
        in.remove_prefix(2);
    } else {
        out.drive = g_dosfs.current;
    }
    Drive* d = mapped(out.drive);
    if (!d) return fail(dos_invalid_drive);
    // A path without a leading separator starts from the current directory of its own drive, even
    // if another drive is current. With C: in \DATA\OLD, "C:..\NEW.TXT" gives DATA, NEW.TXT.
    if (in.empty() || !is_sep(in[0])) out.comps = d->cwd;
    size_t i = 0;
    // The bound includes in.size() so that a closing separator yields one last empty component,
    // which is skipped. In "*.*\" the pattern is thus not the last component and is refused even
    // with `wild_last`.
    while (i <= in.size()) {
        size_t j = i;
        while (j < in.size() && !is_sep(in[j])) ++j;
        std::string_view comp = in.substr(i, j - i);
        bool last = j >= in.size();
        i = j + 1;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            // At the root there is nothing to remove, so "..\..\A" from the root is simply A.
            if (!out.comps.empty()) out.comps.pop_back();
            continue;
        }
        // Only a single dot at the very end is dropped: "A.B." keeps both and fails the 8.3 check.
        if (comp.size() > 1 && comp.back() == '.' && comp.find('.') == comp.size() - 1)
            comp.remove_suffix(1);           // "JONES." is "JONES"
        // find_entry compares against upper-case names, so the folding has to happen before the
        // component is stored.
        std::string name = ascii_upper(comp);
        if (last && wild_last) {
            if (!valid_pattern(name)) return fail(dos_path_not_found);
        } else if (!dos_valid_83(name)) {
            return fail(dos_path_not_found);
        }
        out.comps.push_back(std::move(name));
    }
    return true;
}

std::string dos_text(const DosPath& p, size_t ncomps) {
    std::string s{p.drive, ':', '\\'};
    // For DATA, JONES.TXT a count of 0 gives "C:\" and 1 gives "C:\DATA"; a count beyond the end
    // gives the whole path.
    for (size_t k = 0; k < ncomps && k < p.comps.size(); ++k) {
        if (k) s += '\\';
        s += p.comps[k];
    }
    return s;
}

// Finds `name` (upper-case) in a host directory ignoring case; an exact
// upper-case entry wins, otherwise the smallest matching host name.
bool find_entry(const std::string& host_dir, const std::string& name, std::string& found) {
    struct stat st{};
    // One lstat settles an exact match without touching the directory listing. It does not follow
    // links, so a link whose target is gone still counts as an entry.
    if (::lstat((host_dir + "/" + name).c_str(), &st) == 0) {
        found = name;
        return true;
    }
    bool known = false;
    const bool listed = dircache_find(host_dir, name, found, known);
    // With a listing, "not found" is final too; only a directory without one is read below.
    if (known) return listed;
    DIR* dir = ::opendir(host_dir.c_str());
    if (!dir) return false;
    bool any = false;
    size_t entries = 0;
    while (dirent* e = ::readdir(dir)) {
        ++entries;
        std::string_view n = e->d_name;
        if (n.size() != name.size() || ascii_upper(n) != name) continue;
        // The smallest name in byte order keeps the answer independent of readdir's order and
        // equal to what a listing gives: "Jones.txt" wins over "jones.txt".
        if (!any || n < found) found = std::string(n);
        any = true;
    }
    ::closedir(dir);
    // Reads add up per directory until dircache_find considers it worth a listing. The count
    // includes "." and "..", as it measures reading and not matches.
    dircache_note_read(host_dir, entries);
    return any;
}

// Host path of a parsed path. The directories on the way must exist; the
// last component is the existing entry or, when missing, its upper-case name.
bool host_of(const DosPath& p, std::string& host, bool* exists) {
    Drive* d = mapped(p.drive);
    if (!d) return fail(dos_invalid_drive);
    host = d->root;
    // Set before the walk, so it means something only when the function returns true. A path with
    // no components is the root itself, reported as existing without a look at the host.
    if (exists) *exists = true;
    for (size_t k = 0; k < p.comps.size(); ++k) {
        bool last = k + 1 == p.comps.size();
        std::string found;
        // A root of "/" would otherwise give "//NAME".
        std::string base = host == "/" ? std::string() : host;
        if (!find_entry(host, p.comps[k], found)) {
            if (!last) return fail(dos_path_not_found);
            if (exists) *exists = false;
            host = base + "/" + p.comps[k];
            return true;
        }
        host = base + "/" + found;
        if (!last) {
            struct stat st{};
            // stat follows links, so a link to a directory may stand in the middle of a path.
            if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dos_path_not_found);
        }
    }
    return true;
}

bool existing_file(std::string_view dos_path, std::string& host, struct stat& st) {
    DosPath p;
    bool exists = false;
    if (!parse_path(dos_path, p) || !host_of(p, host, &exists)) return false;
    // The second test catches a link without a target, which find_entry accepts. A missing
    // directory on the way keeps the path error set by host_of.
    if (!exists || ::stat(host.c_str(), &st) != 0) return fail(dos_file_not_found);
    return true;
}

}  // namespace dosfs_detail

using namespace dosfs_detail;

// ---- drives and current directories -------------------------------------

void dosfs_map_drive(char letter, const std::string& host_dir) {
    Drive* d = drive_of(letter);
    if (!d || host_dir.empty()) return;
    std::string root = host_dir;
    // Made absolute so that a later change of the process's working directory does not move the
    // drive.
    if (root[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) root = std::string(cwd) + "/" + root;
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    d->root = root;
    // The old components belonged to the previous root.
    d->cwd.clear();
}

void dosfs_unmap_all() {
    // Also resets each drive's `remote` setting; open handles are left as they are.
    g_dosfs.drives = {};
    g_dosfs.current = 'C';
}

bool dosfs_drive_mapped(char letter) { return mapped(letter) != nullptr; }

std::string dosfs_drive_root(char letter) {
    Drive* d = mapped(letter);
    return d ? d->root : std::string();
}

char dosfs_current_drive() { return g_dosfs.current; }

bool dosfs_set_current_drive(char letter) {
    if (!mapped(letter)) return fail(dos_invalid_drive);
    // parse_path copies this letter unchanged into its result, so it must be stored in upper case.
    g_dosfs.current = ascii_upper(letter);
    return true;
}

// Letter 0 means the current drive. The result has no drive letter, and an unmapped or invalid
// drive gives "\" without setting an error.
std::string dosfs_getcwd(char letter) {
    Drive* d = drive_of(letter ? letter : g_dosfs.current);
    std::string s = "\\";
    if (!d) return s;
    for (size_t k = 0; k < d->cwd.size(); ++k) {
        if (k) s += '\\';
        s += d->cwd[k];
    }
    return s;
}

bool dosfs_chdir(std::string_view dos_dir) {
    DosPath p;
    std::string host;
    bool exists = false;
    if (!parse_path(dos_dir, p) || !host_of(p, host, &exists)) return false;
    struct stat st{};
    if (!exists || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dos_path_not_found);
    // parse_path has already found the drive mapped, so the pointer is not null. Only that drive's
    // directory changes, not the current drive.
    mapped(p.drive)->cwd = p.comps;
    return true;
}

// ---- path grammar ---------------------------------------------------------

bool dos_full_path(std::string_view dos_path, std::string& full) {
    DosPath p;
    if (!parse_path(dos_path, p)) return false;
    full = dos_text(p, p.comps.size());
    return true;
}

bool dos_split_path(std::string_view dos_path, DosPathParts& parts) {
    DosPath p;
    if (!parse_path(dos_path, p)) return false;
    parts.drive = p.drive;
    parts.dir.assign(1, '\\');
    parts.name.clear();
    // "C:\DATA\OLD\X.TXT" gives the directory "\DATA\OLD\" and the name "X.TXT"; the root gives
    // "\" and an empty name.
    for (size_t k = 0; k + 1 < p.comps.size(); ++k) {
        parts.dir += p.comps[k];
        parts.dir += '\\';
    }
    if (!p.comps.empty()) parts.name = p.comps.back();
    return true;
}

// Succeeds for a missing last component too, so a true result does not mean that the file exists.
bool dos_to_host(std::string_view dos_path, std::string& host) {
    DosPath p;
    return parse_path(dos_path, p) && host_of(p, host);
}

bool dos_exists(std::string_view dos_path) {
    std::string host;
    if (!dos_to_host(dos_path, host)) return false;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) return fail(dos_file_not_found);
    return true;
}

bool dos_is_directory(std::string_view dos_path) {
    std::string host;
    if (!dos_to_host(dos_path, host)) return false;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) return fail(dos_path_not_found);
    // An entry that is not a directory gives false without setting a DOS error, unlike a missing
    // one.
    return S_ISDIR(st.st_mode);
}

// ---- 8.3 names --------------------------------------------------------------

bool dos_valid_83(std::string_view name) {
    std::string_view base, ext;
    // The split comes first because name_char refuses the dot. Wildcards fail in the loops below,
    // while lower-case letters pass.
    if (!split_83(name, base, ext)) return false;
    for (char c : base)
        if (!name_char(c)) return false;
    for (char c : ext)
        if (!name_char(c)) return false;
    return true;
}

}  // namespace plat
