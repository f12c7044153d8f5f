// Directory search: find-first/next over 8.3 names with DOS wildcards.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/dos_error.h"
#include "platform/dosfs_internal.h"

namespace plat {

using namespace dosfs_detail;

namespace {

// Packs local time into the two DOS words: the date holds year minus 1980, month and day, the time
// holds hour, minute and seconds halved, so odd seconds round down. For 2024-03-15 13:45:31 the
// date is (44 << 9) | (3 << 5) | 15 = 0x586F and the time is (13 << 11) | (45 << 5) | 15 = 0x6DAF.
void pack_time(time_t t, uint16_t& date, uint16_t& tm) {
    struct tm lt{};
    if (!::localtime_r(&t, &lt) || lt.tm_year < 80) {
        date = (1 << 5) | 1;   // 1980-01-01
        tm = 0;
        return;
    }
    // tm_year counts from 1900, so 207 is 2107, the last year seven bits can hold (1980 + 127).
    // Later times are pinned to its final moment instead of wrapping.
    if (lt.tm_year > 207) {
        date = uint16_t((127 << 9) | (12 << 5) | 31);
        tm = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = uint16_t(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    tm = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

}  // namespace

// ---- directory search -----------------------------------------------------

bool dos_wild_match(std::string_view pattern, std::string_view name) {
    // Both become 11 blank-padded positions, as in a DOS directory entry.
    auto expand = [](std::string_view s, bool wild, char out[11]) {
        std::memset(out, ' ', 11);
        if (s == "." || s == "..") {
            std::memcpy(out, s.data(), s.size());
            return true;
        }
        size_t dot = s.find('.');
        // Without a dot, find gives npos and substr takes the whole string as the name part,
        // leaving the extension blank. "*" alone therefore matches only names that have no
        // extension.
        std::string_view parts[2] = {s.substr(0, dot),
                                     dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1)};
        const size_t width[2] = {8, 3};
        char* dst[2] = {out, out + 8};
        for (int k = 0; k < 2; ++k) {
            for (size_t i = 0; i < parts[k].size() && i < width[k]; ++i) {
                char c = ascii_upper(parts[k][i]);
                // A star fills the rest of its own part and ends it, so characters after it do not
                // count: "A*B.C" matches just as "A*.C" does.
                if (wild && c == '*') {
                    std::memset(dst[k] + i, '?', width[k] - i);
                    break;
                }
                dst[k][i] = c;
            }
        }
        return true;
    };
    // Checked before expanding, because expand silently cuts each part at 8 and 3 characters and a
    // long name could then match by its beginning.
    if (name != "." && name != ".." && !dos_valid_83(name)) return false;
    if (pattern.empty()) return false;
    char p[11], n[11];
    expand(pattern, true, p);
    expand(name, false, n);
    // A question mark also accepts the blank padding, so "A?.TXT" matches "A.TXT".
    for (int i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

// Collects all the matches into f.entries at once, then returns the first through dos_findnext.
// Later calls walk that snapshot, so files created or removed in between do not change the search.
bool dos_findfirst(std::string_view dos_pattern, uint8_t attr, DosFind& f) {
    f = DosFind{};
    // The pattern is the last component as written: "C:\DATA\" or
    // "C:\DATA\.." name none.
    std::string_view last = dos_pattern;
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    size_t cut = last.find_last_of("\\/:");
    if (cut != std::string_view::npos) last.remove_prefix(cut + 1);
    if (last.empty() || last == "." || last == "..") return fail(dos_path_not_found);
    DosPath p;
    if (!parse_path(dos_pattern, p, true)) return false;
    // The last component is the pattern; once it is popped, p names the directory to search.
    std::string pattern = p.comps.back();
    p.comps.pop_back();
    std::string host;
    bool exists = false;
    if (!host_of(p, host, &exists)) return false;
    struct stat dst{};
    if (!exists || ::stat(host.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return fail(dos_path_not_found);
    f.host_dir = host;
    f.pattern = pattern;
    f.want_attr = attr;

    // Read-only and archive files always show; the others only when asked.
    auto wanted = [attr](uint8_t a) {
        // Leaves the special bits of the entry that the caller did not ask for; one left over
        // hides it. Asking for hidden alone still skips a file that is both hidden and system.
        return (a & ~(attr & (attr_hidden | attr_system | attr_directory)) &
                (attr_hidden | attr_system | attr_directory)) == 0;
    };
    if (attr != attr_volume) {
        // The root has no dot entries. They are pushed before the sorted names and so stay first.
        if (!p.comps.empty() && (attr & attr_directory)) {
            for (const char* dots : {".", ".."}) {
                if (!dos_wild_match(pattern, dots)) continue;
                DosFindEntry e;
                e.name = dots;
                e.attr = attr_directory;
                struct stat st{};
                if (::stat((host + "/" + dots).c_str(), &st) == 0) pack_time(st.st_mtime, e.date, e.time);
                f.entries.push_back(e);
            }
        }
        // Entries with their exact-upper-case flag: of two host names that
        // differ only in case, the one paths resolve to is listed.
        std::vector<std::pair<DosFindEntry, bool>> found;
        if (DIR* dir = ::opendir(host.c_str())) {
            std::string base = host == "/" ? std::string() : host;
            while (dirent* d = ::readdir(dir)) {
                std::string_view n = d->d_name;
                if (n == "." || n == ".." || !dos_wild_match(pattern, n)) continue;
                std::string h = base + "/" + std::string(n);
                struct stat st{};
                // stat follows symbolic links: a link is listed as its target, a dangling one is
                // skipped.
                if (::stat(h.c_str(), &st) != 0) continue;
                if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
                DosFindEntry e;
                e.name = ascii_upper(n);
                e.attr = attr_of(h, st);
                if (!wanted(e.attr)) continue;
                // The DOS size field has 32 bits, so larger files report 0xFFFFFFFF instead of a
                // wrapped size.
                e.size = S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF));
                pack_time(st.st_mtime, e.date, e.time);
                bool exact = e.name == n;
                found.emplace_back(std::move(e), exact);
            }
            ::closedir(dir);
        }
        // Equal names become neighbours with the exact one in front, which the loop below relies
        // on: of "Readme.txt" and "README.TXT" it keeps the second.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            if (a.first.name != b.first.name) return a.first.name < b.first.name;
            return a.second && !b.second;
        });
        for (auto& [e, exact] : found) {
            if (!f.entries.empty() && f.entries.back().name == e.name) continue;
            f.entries.push_back(std::move(e));
        }
    }
    if (f.entries.empty()) return fail(dos_file_not_found);
    f.next = 0;
    return dos_findnext(f);
}

// Copies the next collected entry into the result fields. At the end those fields keep their
// previous values and the call fails.
bool dos_findnext(DosFind& f) {
    if (f.next >= f.entries.size()) return fail(dos_no_more_files);
    const DosFindEntry& e = f.entries[f.next++];
    f.name = e.name;
    f.attr = e.attr;
    f.size = e.size;
    f.date = e.date;
    f.time = e.time;
    return true;
}

}  // namespace plat
