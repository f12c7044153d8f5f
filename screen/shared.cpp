// In-use marks of library files on shared drives. The hidden attribute is
// the mark other stations see; a lock on a lock file beside the library keeps
// two programs that share one host from both claiming in the moment between
// reading the mark and setting it.
#include <map>
#include <string>

#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "screen/util.h"

namespace {

constexpr int kOpenAttempts = 10;
constexpr int kNoLock = -1;     // no lock file could be had: the mark alone decides
constexpr int kLockHeld = -2;   // another claim holds the lock

char drive_of(const char* path) {
    return path[0] && path[1] == ':' ? char(to_upper_ascii(static_cast<unsigned char>(path[0])))
                                     : plat::dosfs_current_drive();
}

// JONES.KOD -> JONES.KO#; a name without an extension gets ".#".
std::string lock_name(const std::string& full) {
    const size_t slash = full.rfind('\\');
    const size_t dot = full.find('.', slash == std::string::npos ? 0 : slash + 1);
    std::string name = full;
    if (dot == std::string::npos) return name + ".#";
    const size_t ext = full.size() - dot - 1;
    const char mark = full.back() == '#' ? '@' : '#';
    if (ext >= 3)
        name.back() = mark;
    else
        name += mark;
    return name;
}

int take_lock(const std::string& full) {
    const std::string name = lock_name(full);
    int h = plat::dos_open(name, plat::dos_open_readwrite | plat::share_deny_none);
    if (h < 0 && plat::dos_last_error() == plat::dos_file_not_found) h = plat::dos_create(name);
    if (h < 0) return kNoLock;
    if (!plat::dos_lock(h, 0, 1)) {
        plat::dos_close(h);
        return kLockHeld;
    }
    return h;
}

void drop_lock(int h) {
    if (h < 0) return;
    plat::dos_unlock(h, 0, 1);
    plat::dos_close(h);
}

// Sets (or clears) the hidden bit after making sure that no other program
// has the file open. 1 done (or the file is held open by someone), 0 not.
int mark(const std::string& full, bool set) {
    int h = -1;
    for (int attempt = 0; attempt < kOpenAttempts && h < 0; ++attempt) {
        h = plat::dos_open(full, plat::dos_open_readwrite | plat::share_deny_rw);
        if (h >= 0) break;
        const int err = plat::dos_last_error();
        if (err == plat::dos_access_denied || err == plat::dos_sharing_violation) return 1;
        if (err == plat::dos_file_not_found || err == plat::dos_path_not_found) return 0;
    }
    if (h < 0) return 0;
    uint8_t attr = 0;
    if (!plat::dos_get_attr(full, attr) || (set && (attr & plat::attr_hidden))) {
        plat::dos_close(h);
        return 0;
    }
    plat::dos_close(h);
    attr = uint8_t(attr & ~(plat::attr_directory | plat::attr_volume));
    attr = set ? uint8_t(attr | plat::attr_hidden) : uint8_t(attr & ~plat::attr_hidden);
    return plat::dos_set_attr(full, attr) ? 1 : 0;
}

}  // namespace

int is_shared_drive(int letter) {
    const int l = to_upper_ascii(letter);
    if (l < 'A' || l > 'Z') return 0;
    if (!plat::dos_drive_is_remote(char(l))) return 0;
    const char dir[3] = {char(l), ':', 0};
    std::string name;
    const int h = plat::dos_create_unique(dir, name);
    if (h < 0) return plat::dos_last_error() == plat::dos_access_denied ? 1 : 0;
    bool ok = plat::dos_lock(h, 0, 1);
    if (ok) plat::dos_unlock(h, 0, 1);
    plat::dos_close(h);
    // Without a hidden attribute there is no mark that other stations see.
    if (ok) {
        uint8_t attr = 0;
        ok = plat::dos_set_attr(name, plat::attr_hidden) && plat::dos_get_attr(name, attr) &&
             (attr & plat::attr_hidden);
        plat::dos_set_attr(name, 0);
    }
    plat::dos_delete(name);
    return ok ? 1 : 0;
}

int claim_shared_file(const char* path) {
    if (!path || !*path) return 0;
    if (!is_shared_drive(drive_of(path))) return plat::dos_exists(path) ? 1 : 0;
    std::string full;
    if (!plat::dos_full_path(path, full) || !plat::dos_exists(full)) return 0;
    // Already claimed here: the mark is set, as another station would see it.
    if (util.claims.count(full)) return 0;
    const int lock = take_lock(full);
    if (lock == kLockHeld) return 0;
    if (mark(full, true) != 1) {
        drop_lock(lock);
        return 0;
    }
    if (lock >= 0) util.claims[full] = lock;
    return 1;
}

int release_shared_file(const char* path) {
    if (!path || !*path) return 0;
    if (!is_shared_drive(drive_of(path))) return plat::dos_exists(path) ? 1 : 0;
    std::string full;
    if (!plat::dos_full_path(path, full)) return 0;
    int lock;
    if (auto it = util.claims.find(full); it != util.claims.end()) {
        lock = it->second;
        util.claims.erase(it);
    } else {
        // Not claimed here: a mark left behind may be cleared, one that a
        // running program holds may not.
        lock = take_lock(full);
        if (lock == kLockHeld) return 0;
    }
    const int rc = mark(full, false);
    drop_lock(lock);
    return rc;
}
