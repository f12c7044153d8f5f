// Listings of host directories kept up to date by inotify, so that looking
// up a name that is not there (a case-insensitive search) or the save
// temporaries of a name costs no directory read. A print queue of
// thousands of reports in one directory would otherwise read the whole
// directory several times for every report.
//
// A listing is trusted only on local file systems, where inotify sees the
// changes of every process, and only while its watch is intact and the
// path still names the same directory; anything else reads the directory.
//
// A directory is watched only once reading it has cost more than a watch
// does. An inotify instance that had watches makes the program's end wait
// for the kernel to release them (from a fraction of a millisecond to some
// 20 ms when others use inotify too), where a small directory reads in a
// few microseconds: a session that only looks up a handful of names ends
// without that wait.
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>

#include "platform/dosfs_internal.h"

namespace plat::dosfs_detail {

namespace {

constexpr size_t kMaxListings = 32;
// The reads of a directory, in entries, before it is watched: some 1.5 ms
// of reading. A read costs its entries and about kReadCost more.
constexpr size_t kDefaultWatchAfter = 8192;
constexpr size_t kReadCost = 20;
// Bytes of a directory's size per entry, about (ext4 32, tmpfs 20).
constexpr size_t kEntryBytes = 32;
constexpr size_t kMaxTallies = 256;
size_t g_watch_after = kDefaultWatchAfter;
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_UNMOUNT | IN_ONLYDIR;

struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    int wd = -1;
    std::set<std::string> names;                       // host names
    std::map<std::string, std::set<std::string>> by_upper;
    void add(const std::string& n) {
        if (names.insert(n).second) by_upper[ascii_upper(n)].insert(n);
    }
    void remove(const std::string& n) {
        if (!names.erase(n)) return;
        const auto it = by_upper.find(ascii_upper(n));
        if (it == by_upper.end()) return;
        it->second.erase(n);
        if (it->second.empty()) by_upper.erase(it);
    }
};

struct DirCache {
    int fd = -1;
    pid_t owner = 0;   // a forked child must not read its parent's events
    bool failed = false;
    std::map<std::string, Listing> by_dir;
    std::map<int, std::string> dir_of_wd;
    std::map<std::string, size_t> read_cost;   // of directories not watched

    ~DirCache() {
        if (fd >= 0) ::close(fd);
    }
    void drop(std::map<std::string, Listing>::iterator it) {
        if (it->second.wd >= 0) {
            ::inotify_rm_watch(fd, it->second.wd);
            dir_of_wd.erase(it->second.wd);
        }
        by_dir.erase(it);
    }
    void drop_all() {
        while (!by_dir.empty()) drop(by_dir.begin());
    }
    // Applies every change queued since the last call.
    void drain() {
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return;   // EAGAIN: nothing more
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + e->len;
                if (e->mask & IN_Q_OVERFLOW) {
                    drop_all();
                    continue;
                }
                const auto w = dir_of_wd.find(e->wd);
                if (w == dir_of_wd.end()) continue;
                const auto it = by_dir.find(w->second);
                if (it == by_dir.end()) continue;
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
                    drop(it);
                    continue;
                }
                const std::string name = e->len ? std::string(e->name) : std::string();
                if (name.empty()) continue;
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) it->second.add(name);
                if (e->mask & (IN_DELETE | IN_MOVED_FROM)) it->second.remove(name);
            }
        }
    }
};

DirCache& cache() {
    static DirCache c;
    return c;
}

bool local_file_system(const std::string& dir) {
    struct statfs fs{};
    if (::statfs(dir.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:       // ext2, ext3, ext4
    case 0x01021994UL:   // tmpfs
    case 0x58465342UL:   // xfs
    case 0x9123683EUL:   // btrfs
        return true;
    default: return false;
    }
}

// The listing of `dir`, read and watched when not yet known; nullptr when
// it cannot be kept (then the caller reads the directory itself).
Listing* listing(const std::string& dir) {
    DirCache& c = cache();
    if (c.failed) return nullptr;
    if (c.fd >= 0 && c.owner != ::getpid()) {
        // The watches belong to the parent's instance: leave them alone.
        ::close(c.fd);
        c.fd = -1;
        c.by_dir.clear();
        c.dir_of_wd.clear();
    }
    if (c.fd >= 0) c.drain();
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto it = c.by_dir.find(dir);
    if (it != c.by_dir.end()) {
        if (it->second.dev == st.st_dev && it->second.ino == st.st_ino) return &it->second;
        c.drop(it);   // the path names another directory now
    } else {
        // A directory whose size tells of many entries is worth its watch
        // from the first lookup.
        const auto cost = c.read_cost.find(dir);
        const size_t read = cost == c.read_cost.end() ? 0 : cost->second;
        if (read + size_t(st.st_size) / kEntryBytes < g_watch_after) return nullptr;
    }
    if (!local_file_system(dir)) return nullptr;
    if (c.fd < 0) {
        c.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (c.fd < 0) {
            c.failed = true;
            return nullptr;
        }
        c.owner = ::getpid();
    }
    if (c.by_dir.size() >= kMaxListings) c.drop_all();
    // Watch first, then read: a change made while reading is applied again
    // by the next drain, which adding or removing twice does not disturb.
    const int wd = ::inotify_add_watch(c.fd, dir.c_str(), kWatchMask);
    if (wd < 0) return nullptr;
    if (c.dir_of_wd.count(wd)) {
        // Another path of the same directory is watched already.
        c.drop(c.by_dir.find(c.dir_of_wd[wd]));
        return nullptr;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        ::inotify_rm_watch(c.fd, wd);
        return nullptr;
    }
    Listing l;
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.wd = wd;
    while (dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") l.add(std::string(n));
    }
    ::closedir(d);
    // Replaced while it was being watched and read: what was read is not
    // known to be what is watched.
    struct stat again{};
    if (::stat(dir.c_str(), &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino) {
        ::inotify_rm_watch(c.fd, wd);
        return nullptr;
    }
    c.dir_of_wd[wd] = dir;
    c.read_cost.erase(dir);
    return &c.by_dir.emplace(dir, std::move(l)).first->second;
}

}  // namespace

void dircache_note_read(const std::string& dir, size_t entries) {
    DirCache& c = cache();
    if (c.failed) return;
    if (c.read_cost.size() >= kMaxTallies && !c.read_cost.count(dir)) c.read_cost.clear();
    c.read_cost[dir] += entries + kReadCost;
}

size_t dircache_watch_after(size_t entries) {
    const size_t before = g_watch_after;
    g_watch_after = entries;
    return before;
}

bool dircache_find(const std::string& dir, const std::string& upper, std::string& found, bool& known) {
    Listing* l = listing(dir);
    known = l != nullptr;
    if (!l) return false;
    const auto it = l->by_upper.find(upper);
    if (it == l->by_upper.end()) return false;
    found = *it->second.begin();
    return true;
}

bool dircache_with_prefix(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
    Listing* l = listing(dir);
    if (!l) return false;
    for (auto it = l->names.lower_bound(prefix); it != l->names.end() && it->compare(0, prefix.size(), prefix) == 0;
         ++it)
        out.push_back(*it);
    return true;
}

}  // namespace plat::dosfs_detail
