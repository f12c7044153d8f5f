// DOS paths, names and wildcard patterns of any content. A path that parses
// comes out canonical (and parses again to itself), splits into parts that
// make it up again, and never names a host file outside its drive; 8.3
// names and wildcard matches ignore case; a directory search finds exactly
// the names its pattern matches.
//
// Input: a path, a wildcard pattern and a name, separated by newlines.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/devices.h"
#include "platform/dosfs.h"

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string_view next_part(std::string_view& rest) {
    const size_t nl = rest.find('\n');
    std::string_view part = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    return part;
}

void check_path(std::string_view path) {
    std::string full;
    if (!plat::dos_full_path(path, full)) return;
    if (full.size() < 3 || full[0] < 'A' || full[0] > 'Z' || full[1] != ':' || full[2] != '\\')
        __builtin_trap();
    if (full != upper(full)) __builtin_trap();
    std::string again;
    if (!plat::dos_full_path(full, again) || again != full) __builtin_trap();
    // Every component is a valid 8.3 name: no "." or ".." stays behind.
    std::string_view rest = std::string_view(full).substr(3);
    while (!rest.empty()) {
        const size_t bs = rest.find('\\');
        if (!plat::dos_valid_83(rest.substr(0, bs))) __builtin_trap();
        rest = bs == std::string_view::npos ? std::string_view{} : rest.substr(bs + 1);
    }

    plat::DosPathParts parts;
    if (!plat::dos_split_path(path, parts)) __builtin_trap();
    if (parts.dir.empty() || parts.dir.front() != '\\' || parts.dir.back() != '\\') __builtin_trap();
    std::string joined = std::string(1, parts.drive) + ":" + parts.dir + parts.name;
    if (parts.name.empty()) joined = std::string(1, parts.drive) + ":" + parts.dir;
    if (joined != full && !(parts.name.empty() && joined == full + "\\")) __builtin_trap();

    std::string host;
    if (plat::dos_to_host(path, host)) {
        if (full[0] != 'C') __builtin_trap();   // the only mapped drive
        const std::string& root = fuzz::root();
        if (host != root && host.compare(0, root.size() + 1, root + "/") != 0) __builtin_trap();
        if (host.find("/../") != std::string::npos || host.find("/./") != std::string::npos)
            __builtin_trap();
    }
}

void check_match(std::string_view pattern, std::string_view name) {
    const bool valid = plat::dos_valid_83(name);
    if (plat::dos_valid_83(lower(name)) != valid || plat::dos_valid_83(upper(name)) != valid)
        __builtin_trap();
    const bool m = plat::dos_wild_match(pattern, name);
    if (plat::dos_wild_match(lower(pattern), upper(name)) != m ||
        plat::dos_wild_match(upper(pattern), lower(name)) != m)
        __builtin_trap();
    if (valid) {
        if (!plat::dos_wild_match("*.*", name)) __builtin_trap();
        if (!plat::dos_wild_match(name, name)) __builtin_trap();
        if (plat::dos_wild_match("*", name) != (name.find('.') == std::string_view::npos))
            __builtin_trap();
    } else if (m && name != "." && name != "..") {
        __builtin_trap();
    }
    (void)plat::device_name(name);
}

// A directory search in C:\DATA finds the matching names and nothing else.
void check_search(std::string_view pattern) {
    // The search, like DOS, drops blanks that end the pattern.
    while (!pattern.empty() && (pattern.back() == ' ' || pattern.back() == '\t'))
        pattern.remove_suffix(1);
    if (pattern.empty() || pattern.find_first_of("\\/:") != std::string_view::npos) return;
    plat::DosFind f;
    if (!plat::dos_findfirst("C:\\DATA\\" + std::string(pattern), plat::attr_directory, f)) return;
    int found = 0;
    do {
        if (!plat::dos_wild_match(pattern, f.name)) __builtin_trap();
        if (f.name != upper(f.name)) __builtin_trap();
        if (++found > 16) __builtin_trap();
    } while (plat::dos_findnext(f));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start();
    const std::string data = fuzz::root() + "/data";
    ::mkdir(data.c_str(), 0700);
    ::mkdir((data + "/Sub").c_str(), 0700);
    for (const char* name : {"jones.kor", "SMITH.KO$", "README", "a.b.c", "Mixed.Kor",
                             "long-name.text", "X.Y"})
        std::ofstream(data + "/" + name) << "x";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view path = next_part(rest);
    const std::string_view pattern = next_part(rest);
    const std::string_view name = next_part(rest);
    check_path(path);
    check_match(pattern, name);
    check_search(pattern);
    plat::dosfs_set_current_drive('C');
    if (plat::dosfs_chdir(path)) {
        check_path("X");
        check_path("..\\X");
        plat::dosfs_chdir("C:\\");
    }
    return 0;
}
