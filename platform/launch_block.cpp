#include "platform/launch_block.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/ascii.h"

namespace plat {

namespace {
uint8_t* g_map = nullptr;
size_t g_map_size = 0;
// The launcher's hold on its block: a write lock on the block file for as
// long as the launcher lives, so that a directory whose lock is free belongs
// to a launcher that is gone.
int g_owner_fd = -1;

constexpr char kDirPrefix[] = "tarvrun-";
constexpr time_t kYoungSeconds = 10;
constexpr char kDirTemplate[] = "tarvrun-XXXXXX";

// A write lock on the whole file without waiting: per open file where the
// kernel has such locks, else per process. 0, or -1 with errno.
int lock_whole(int fd) {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINVAL) return -1;
    return ::fcntl(fd, F_SETLK, &fl);
}

bool is_block_dir_name(std::string_view n) {
    const std::string_view prefix = kDirPrefix;
    if (n.size() != sizeof kDirTemplate - 1 || n.substr(0, prefix.size()) != prefix) return false;
    for (char c : n.substr(prefix.size()))
        if (!ascii_is_alnum(c)) return false;
    return true;
}

// Empties and removes one block directory (files only: anything more and it
// stays).
void remove_block_dir(const std::string& dir) {
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return;
    if (DIR* d = ::fdopendir(::dup(dfd))) {
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(d);
        for (const std::string& n : names) ::unlinkat(dfd, n.c_str(), 0);
    }
    ::close(dfd);
    ::rmdir(dir.c_str());
}

void set_why(std::string* why, const std::string& text) {
    if (why) *why = text;
}

uint8_t* map_fd(int fd, size_t size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

std::string parent_dir(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void drop_map() {
    if (g_map) ::munmap(g_map, g_map_size);
    g_map = nullptr;
    g_map_size = 0;
}
}  // namespace

uint8_t* launch_block_map(std::string* why) {
    if (g_map) return g_map;
    const char* path = std::getenv("TARV_BLOCK");
    if (!path || !*path) {
        set_why(why, "TARV_BLOCK is not set");
        return nullptr;
    }
    if (const char* off = std::getenv("TARV_BLOCK_OFFSET"); off && std::strcmp(off, "0") != 0) {
        set_why(why, "the block offset is not 0");
        return nullptr;
    }
    // Only a block that nobody else could have written is trusted.
    struct stat dir{};
    if (::stat(parent_dir(path).c_str(), &dir) != 0 || dir.st_uid != ::geteuid() ||
        (dir.st_mode & (S_IWGRP | S_IWOTH))) {
        set_why(why, "the block's directory is not private");
        return nullptr;
    }
    int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        set_why(why, std::string("cannot open the block: ") + std::strerror(errno));
        return nullptr;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) || size_t(st.st_size) < kLaunchBlockSize) {
        ::close(fd);
        set_why(why, "the block file is foreign, shared or short");
        return nullptr;
    }
    uint8_t* p = map_fd(fd, size_t(st.st_size));
    ::close(fd);
    if (!p) {
        set_why(why, "cannot map the block");
        return nullptr;
    }
    g_map = p;
    g_map_size = size_t(st.st_size);
    return g_map;
}

void launch_block_unmap() { drop_map(); }

std::string launch_block_create(const std::string& parent, std::string& error) {
    std::string tmpl = parent + "/" + kDirTemplate;
    std::string dir(tmpl);
    if (!::mkdtemp(dir.data())) {
        error = "cannot create a private directory in " + parent + ": " + std::strerror(errno);
        return "";
    }
    ::chmod(dir.c_str(), 0700);
    std::string path = dir + "/BLOCK";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, off_t(kLaunchBlockSize)) != 0) {
        error = "cannot create the launch block in " + dir + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
        return "";
    }
    ::fchmod(fd, 0600);
    if (g_owner_fd >= 0) ::close(g_owner_fd);
    // Without locks on this file system the block is kept, never swept.
    lock_whole(fd);
    g_owner_fd = fd;
    return path;
}

void launch_block_sweep(const std::string& parent) {
    DIR* d = ::opendir(parent.c_str());
    if (!d) return;
    std::vector<std::string> dirs;
    while (dirent* e = ::readdir(d))
        if (is_block_dir_name(e->d_name)) dirs.push_back(parent + "/" + e->d_name);
    ::closedir(d);
    for (const std::string& dir : dirs) {
        struct stat st{};
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // A launcher starting right now has its directory before its lock.
        if (::time(nullptr) - st.st_mtime < kYoungSeconds) continue;
        const std::string block = dir + "/BLOCK";
        const int fd = ::open(block.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        // Taking the lock is the test; it is kept until the directory is gone.
        // No block at all: a launcher killed before it made one.
        const bool stale = fd >= 0 ? lock_whole(fd) == 0 : errno == ENOENT;
        if (stale) remove_block_dir(dir);
        if (fd >= 0) ::close(fd);
    }
}

uint8_t* launch_block_open(const std::string& path, std::string& error) {
    drop_map();
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || size_t(st.st_size) < kLaunchBlockSize) {
        error = "cannot open the launch block " + path;
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    uint8_t* p = map_fd(fd, size_t(st.st_size));
    ::close(fd);
    if (!p) {
        error = "cannot map the launch block " + path;
        return nullptr;
    }
    g_map = p;
    g_map_size = size_t(st.st_size);
    return g_map;
}

void launch_block_remove(const std::string& path) {
    drop_map();
    if (g_owner_fd >= 0) ::close(g_owner_fd);
    g_owner_fd = -1;
    if (path.empty()) return;
    ::unlink(path.c_str());
    ::rmdir(parent_dir(path).c_str());
}

}  // namespace plat

namespace {
uint8_t* g_block = nullptr;
}  // namespace

uint8_t* launch_head() { return g_block; }
uint8_t* launch_data() { return g_block ? g_block + plat::lb::kHeadSize : nullptr; }
void launch_set_block(uint8_t* block) { g_block = block; }
void launch_detach() {
    g_block = nullptr;
    plat::launch_block_unmap();
}
