/*
 * Runs the DOS file layer of plat against real host directories and compares what DOS calls report
 * with what the host then holds. The fixture maps two fresh directories as drives, and tests plant
 * and inspect files through host calls, so a result is not judged only by the layer that made it.
 * Drive mappings, current directories, open handles and the last error outlive a single call, so
 * SetUp clears the mappings before making its own and TearDown resets the layer before deleting
 * the tree. Forked children stand in for other programs where locks or directory changes must be
 * seen across processes. The name and wildcard tests are pure string checks and need no fixture.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/dosfs_internal.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Drive C: and D: are two temporary directories.
class DosFs : public ::testing::Test {
protected:
    // Host directory above both drives, without a trailing slash; C: is its subdirectory c and D:
    // its subdirectory d.
    std::string root;

    void SetUp() override {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char t[] = "/tmp/tarv-dosfs-XXXXXX";
        ASSERT_NE(::mkdtemp(t), nullptr);
        root = t;
        fs::create_directories(root + "/c");
        fs::create_directories(root + "/d");
        // Only C: and D: may be mapped afterwards: tests use E: and Q: as drives that do not
        // exist.
        dosfs_unmap_all();
        dosfs_map_drive('C', root + "/c");
        dosfs_map_drive('D', root + "/d");
    }
    void TearDown() override {
        // The reset comes before the tree is deleted, so that no handle or drive mapping still
        // refers to it.
        dosfs_reset();
        std::error_code ec;
        // Tests take write permission away from files and directories, and one that stops early
        // may not give it back. The root is opened up first so that the walk can enter it, then
        // each entry, because remove_all cannot empty a directory it may not write to. Errors go
        // to ec and are ignored, so cleaning up does not throw for them.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto& e : fs::recursive_directory_iterator(root, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    // Gives the host path of a name on drive C:, with the case exactly as written; nothing is
    // looked up.
    std::string host(const std::string& rel) const { return root + "/c/" + rel; }
    // Writes past the DOS layer, as another program would. Missing parent directories are made and
    // an existing file is replaced; the stream is a temporary, so the bytes are flushed and the
    // file closed when the statement ends.
    void put(const std::string& rel, const std::string& bytes) const {
        fs::create_directories(fs::path(host(rel)).parent_path());
        std::ofstream(host(rel), std::ios::binary) << bytes;
    }
    // A missing file also reads as an empty string, so tests that care about the difference check
    // fs::exists as well.
    std::string get(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Some file systems refuse user attributes, so this tries one on a scratch file on the same
    // drive and removes the file again.
    bool xattrs_work() const {
        put("XATTR.TST", "");
        bool ok = ::setxattr(host("XATTR.TST").c_str(), "user.probe", "1", 1, 0) == 0;
        fs::remove(host("XATTR.TST"));
        return ok;
    }
    static std::string read_stream(FILE* f) {
        std::string s;
        // An int, so that a byte of 0xFF is not taken for EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) s += char(c);
        return s;
    }
    // Keeps the order in which the search returns the names. The call that ends the loop has
    // failed, so the last error afterwards tells how the search ended.
    std::vector<std::string> find_all(const std::string& pattern, uint8_t attr) const {
        std::vector<std::string> names;
        DosFind f;
        for (bool ok = dos_findfirst(pattern, attr, f); ok; ok = dos_findnext(f)) names.push_back(f.name);
        return names;
    }
};

// The holder has to be a separate process, since fcntl locks never conflict within the process
// that owns them. The first pipe reports that the lock is held, the second keeps the child alive
// until the parent closes its end.
TEST_F(DosFs, AtomicWriteRemovesOnlyTemporariesNobodyHolds) {
    put("DATA/JONES.KOR", "old");
    // The name decides: a dot, the file's name, a dot and six letters or digits. a1B2c3 fits,
    // a1B2c34 has seven characters and a1-2c3 holds a hyphen.
    const std::vector<std::string> planted = {
        ".JONES.KOR.a1B2c3",    // left by a killed save: goes
        ".JONES.KOR.HELD99",    // a save in progress in another process: stays
        ".SMITH.KOR.a1B2c3",    // another report's: stays
        ".JONES.KOR.a1B2c34",   // not a temporary name: stays
        ".JONES.KOR.a1-2c3",
    };
    for (const auto& n : planted) put("DATA/" + n, "partial");

    // A live process holds its temporary under an fcntl lock.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child first closes its own copy of the release pipe's write end. Otherwise its read
    // would never reach end of file when the parent closes the other copy, and the child would not
    // exit.
    if (holder == 0) {
        ::close(release[1]);
        const int fd = ::open(host("DATA/.JONES.KOR.HELD99").c_str(), O_RDWR);
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
        char c = locked ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);   // until the test is done
        ::_exit(0);
    }
    char c = 0;
    // Waits for the child's answer before saving; without this the save could run before the lock
    // is taken and remove the held file.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    ASSERT_TRUE(dos_write_file_atomic("C:\\DATA\\JONES.KOR", "new", 3));
    EXPECT_EQ(get("DATA/JONES.KOR"), "new");
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(host("DATA"))) left.push_back(e.path().filename());
    // Directory order is unspecified, so the names are sorted by byte: '.' comes before 'J', 'H'
    // before 'a', and '-' before 'B'.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".JONES.KOR.HELD99", ".JONES.KOR.a1-2c3",
                                              ".JONES.KOR.a1B2c34", ".SMITH.KOR.a1B2c3",
                                              "JONES.KOR"}));
    EXPECT_EQ(get("DATA/.JONES.KOR.HELD99"), "partial");

    // Once its process is gone, the next save takes it away too.
    ::close(release[1]);
    int status = 0;
    // The lock ends with its process, so the child must be gone before the next save looks at the
    // file.
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(dos_write_file_atomic("C:\\DATA\\JONES.KOR", "newer", 5));
    EXPECT_FALSE(fs::exists(host("DATA/.JONES.KOR.HELD99")));
    EXPECT_TRUE(fs::exists(host("DATA/.SMITH.KOR.a1B2c3")));
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(release[0]);
}


}  // namespace

// A valid name has one to eight characters, then optionally one dot and one to three more; either
// case is accepted. "A." is refused here, although a path ending in "JONES." resolves, because the
// path code drops the trailing dot.
TEST(DosNames, ValidityOf83Names) {
    struct Case { const char* name; bool valid; };
    const Case cases[] = {
        {"JONES.KOR", true}, {"jones.kor", true}, {"A", true}, {"ABCDEFGH.XYZ", true},
        {"REPORT.$R$", true}, {"X_1-2!~.TXT", true}, {"README", true},
        {"", false}, {".KOR", false}, {"ABCDEFGHI", false}, {"A.ABCD", false}, {"A.", false},
        {"A.B.C", false}, {"A B", false}, {"A*B", false}, {"A?", false}, {"A\"B", false},
        {"A<B", false}, {"A|B", false}, {"A+B", false}, {"A;B", false}, {"A\tB", false},
        {"A\x01", false}, {"..", false}, {"\xC4RGER", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_valid_83(c.name), c.valid) << c.name;
}

TEST(DosNames, WildcardsMatchAsDosDoes) {
    struct Case { const char* pattern; const char* name; bool match; };
    const Case cases[] = {
        {"*.KOR", "JONES.KOR", true}, {"*.KOR", "jones.kor", true}, {"*.kor", "JONES.KOR", true},
        {"*.KOR", "JONES.KOK", false}, {"*.KOR", "JONES", false},
        {"JO?ES.*", "JONES.KOR", true}, {"JO?ES.*", "JOES.KOR", false}, {"JO?ES.*", "JONES", true},
        {"*.*", "JONES.KOR", true}, {"*.*", "README", true},
        {"*", "README", true}, {"*", "JONES.KOR", false},
        {"JONES", "JONES", true}, {"JONES", "JONES.KOR", false},
        {"JON??", "JON", true}, {"JON??", "JONESX", false}, {"J*S.KOR", "JONES.KOR", true},
        {"J*S.KOR", "JX.KOR", true},   // what follows '*' in its part is ignored
        {"*.K?", "A.K", true}, {"*.K?", "A.KO", true}, {"*.K?", "A.KOR", false},
        {"*.*", "LONGFILENAME.KOR", false}, {"*.*", "A.B.C", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_wild_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(DosFs, FullPathGrammar) {
    fs::create_directories(host("DATA/SUB"));
    // Gives C: a current directory other than its root, so that relative, drive-relative and
    // rooted names lead to different results below.
    ASSERT_TRUE(dosfs_chdir("C:\\DATA"));
    EXPECT_EQ(dosfs_getcwd('C'), "\\DATA");
    struct Case { const char* in; const char* out; };
    // Resolution is by text alone: D:\A is never created, yet d:\a\b\..\c resolves. A ".." at the
    // root stays there, so three of them from \DATA still give C:\X, and a bare "C:" means that
    // drive's current directory.
    const Case ok[] = {
        {"JONES.KOR", "C:\\DATA\\JONES.KOR"},
        {"jones.kor", "C:\\DATA\\JONES.KOR"},
        {"SUB\\X", "C:\\DATA\\SUB\\X"},
        {"SUB/X", "C:\\DATA\\SUB\\X"},
        {"..\\X", "C:\\X"},
        {"..\\..\\..\\X", "C:\\X"},
        {"\\..\\..", "C:\\"},
        {".\\.\\X", "C:\\DATA\\X"},
        {"\\X", "C:\\X"},
        {"/X//Y", "C:\\X\\Y"},
        {"c:x", "C:\\DATA\\X"},
        {"C:", "C:\\DATA"},
        {"D:X", "D:\\X"},
        {"d:\\a\\b\\..\\c", "D:\\A\\C"},
        {"JONES.", "C:\\DATA\\JONES"},
        {"JONES.KOR  ", "C:\\DATA\\JONES.KOR"},
    };
    for (const Case& c : ok) {
        std::string full;
        EXPECT_TRUE(dos_full_path(c.in, full)) << c.in;
        EXPECT_EQ(full, c.out) << c.in;
    }
    struct Bad { const char* in; int error; };
    // A drive that is not mapped or not a letter gives invalid-drive; every other malformed path
    // here gives path-not-found, wildcards included.
    const Bad bad[] = {
        {"E:\\X", dos_invalid_drive}, {"1:\\X", dos_invalid_drive}, {"", dos_path_not_found},
        {"LONGFILENAME.KOR", dos_path_not_found}, {"A.B.C", dos_path_not_found},
        {"J*.KOR", dos_path_not_found}, {"A<B", dos_path_not_found}, {"A\x07", dos_path_not_found},
        {"...\\X", dos_path_not_found}, {"TOOLONGDIR\\X", dos_path_not_found},
    };
    for (const Bad& b : bad) {
        std::string full;
        // Cleared each time, so that the error checked below comes from this call and not from the
        // case before.
        dos_set_last_error(0);
        EXPECT_FALSE(dos_full_path(b.in, full)) << b.in;
        EXPECT_EQ(dos_last_error(), b.error) << b.in;
    }
    DosPathParts parts;
    ASSERT_TRUE(dos_split_path("sub\\jones.kor", parts));
    EXPECT_EQ(parts.drive, 'C');
    // The directory part keeps its backslash at both ends, so drive, colon, dir and name join into
    // the full path again. At a relative name the current directory is already included.
    EXPECT_EQ(parts.dir, "\\DATA\\SUB\\");
    EXPECT_EQ(parts.name, "JONES.KOR");
}

TEST_F(DosFs, CurrentDriveAndDirectories) {
    fs::create_directories(root + "/d/WORK");
    EXPECT_EQ(dosfs_current_drive(), 'C');
    // A chdir on another drive leaves the current drive alone.
    ASSERT_TRUE(dosfs_chdir("d:\\work"));
    EXPECT_EQ(dosfs_current_drive(), 'C');
    EXPECT_EQ(dosfs_getcwd('D'), "\\WORK");
    EXPECT_EQ(dosfs_getcwd('C'), "\\");
    ASSERT_TRUE(dosfs_set_current_drive('d'));
    std::string full;
    ASSERT_TRUE(dos_full_path("X", full));
    // Each drive remembers its own directory: the earlier chdir on D: takes effect only now that
    // D: is current.
    EXPECT_EQ(full, "D:\\WORK\\X");
    EXPECT_FALSE(dosfs_chdir("D:\\MISSING"));
    EXPECT_EQ(dos_last_error(), dos_path_not_found);
    // A failed chdir or drive change leaves the earlier setting in force, here and for drive Q
    // below.
    EXPECT_EQ(dosfs_getcwd('D'), "\\WORK");
    EXPECT_FALSE(dosfs_set_current_drive('Q'));
    EXPECT_EQ(dos_last_error(), dos_invalid_drive);
    EXPECT_EQ(dosfs_current_drive(), 'D');
}

TEST_F(DosFs, NamesResolveWithoutRegardToCase) {
    put("Data/Sub/jones.kor", "old");
    std::string h;
    ASSERT_TRUE(dos_to_host("C:\\DATA\\SUB\\JONES.KOR", h));
    // The host spelling is returned for every part of the path, not only for the last one.
    EXPECT_EQ(h, host("Data/Sub/jones.kor"));
    // Writing through the DOS name reuses the existing lower-case file.
    int fd = dos_create("c:\\data\\sub\\Jones.Kor");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos_write(fd, "new", 3), 3);
    ASSERT_TRUE(dos_close(fd));
    EXPECT_EQ(get("Data/Sub/jones.kor"), "new");
    // The content check alone would not notice a second, upper-case file created beside the first.
    EXPECT_FALSE(fs::exists(host("Data/Sub/JONES.KOR")));
    // A new file is created upper-case in the existing mixed-case directory.
    fd = dos_create("C:\\data\\SUB\\smith.kor");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(dos_close(fd));
    EXPECT_TRUE(fs::exists(host("Data/Sub/SMITH.KOR")));
    // Of two host names differing only in case the upper-case one wins.
    put("Data/Sub/Brown.kor", "mixed");
    // Upper case also comes first in byte order: the names part at the second letter, where 'R' is
    // less than 'r'.
    put("Data/Sub/BROWN.KOR", "upper");
    ASSERT_TRUE(dos_to_host("C:\\DATA\\SUB\\brown.kor", h));
    EXPECT_EQ(h, host("Data/Sub/BROWN.KOR"));
    // A missing directory on the way is path-not-found, not a new name.
    EXPECT_FALSE(dos_to_host("C:\\NODIR\\X.KOR", h));
    EXPECT_EQ(dos_last_error(), dos_path_not_found);
    put("FILE", "x");
    // A plain file in the place of a directory gives the same error as a missing directory.
    EXPECT_FALSE(dos_to_host("C:\\FILE\\X.KOR", h));
    EXPECT_EQ(dos_last_error(), dos_path_not_found);
}

// Directory listings are kept between lookups; changes made behind the
// program's back (host calls here, as another process would) must show at
// the next lookup. Once with listings kept from the first lookup, once from
// a later one (each directory read a few times first), once with every
// lookup reading the directory.
class DosFsListings : public DosFs, public ::testing::WithParamInterface<size_t> {
protected:
    // The setting in force before the test; it is shared by the whole process and so has to be put
    // back.
    size_t saved_ = 0;
    void SetUp() override {
        DosFs::SetUp();
        // The call returns the value it replaces, which is how the old setting is saved.
        saved_ = dosfs_detail::dircache_watch_after(GetParam());
    }
    void TearDown() override {
        dosfs_detail::dircache_watch_after(saved_);
        DosFs::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Kept, DosFsListings, ::testing::Values(size_t(0), size_t(200), SIZE_MAX),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                             // The text becomes part of the test's name, where gtest takes only
                             // letters, digits and underscores, and each value needs a different
                             // one.
                             return i.param == 0 ? std::string("FromFirstLookup")
                                    : i.param == SIZE_MAX ? std::string("Never")
                                                          : std::string("AfterAFewReads");
                         });

TEST_P(DosFsListings, LookupsSeeChangesMadeBetweenThem) {
    // Creates the Data directory too; without it the first lookup would fail on the path and not
    // report a missing file.
    put("Data/OTHER.KOR", "");
    // Returns the last part of the host path, marked if no such file exists. dos_to_host also
    // succeeds for a new name in an existing directory and then gives the upper-case name a create
    // would use.
    const auto found = [](const char* dos) {
        std::string h;
        EXPECT_TRUE(dos_to_host(dos, h)) << dos;
        return h.substr(h.rfind('/') + 1) + (dos_exists(dos) ? "" : " (missing)");
    };
    // This miss matters: the layer has now seen the directory without the file, and the next
    // lookup must still find it.
    EXPECT_EQ(found("C:\\DATA\\JONES.KOR"), "JONES.KOR (missing)");
    put("Data/jones.kor", "a");
    EXPECT_EQ(found("C:\\DATA\\JONES.KOR"), "jones.kor");
    fs::rename(host("Data/jones.kor"), host("Data/Jones.Kor"));
    EXPECT_EQ(found("C:\\DATA\\JONES.KOR"), "Jones.Kor");
    fs::remove(host("Data/Jones.Kor"));
    EXPECT_EQ(found("C:\\DATA\\JONES.KOR"), "JONES.KOR (missing)");
    // Of two case twins the smaller host name, and the other once it goes.
    put("Data/brown.KOR", "");
    put("Data/Brown.kor", "");
    // 'B' is less than 'b', so Brown.kor wins although neither name is all upper case.
    EXPECT_EQ(found("C:\\DATA\\BROWN.KOR"), "Brown.kor");
    fs::remove(host("Data/Brown.kor"));
    EXPECT_EQ(found("C:\\DATA\\BROWN.KOR"), "brown.KOR");
    // The directory replaced under the same name, and its parent renamed.
    fs::rename(host("Data"), host("Old"));
    put("Data/smith.kor", "");
    // A listing remembered only by path would still describe the directory that is now called Old.
    EXPECT_EQ(found("C:\\DATA\\SMITH.KOR"), "smith.kor");
    EXPECT_EQ(found("C:\\OLD\\BROWN.KOR"), "brown.KOR");
    put("Top/Sub/a.kor", "");
    EXPECT_EQ(found("C:\\TOP\\SUB\\B.KOR"), "B.KOR (missing)");
    fs::rename(host("Top"), host("Top2"));
    put("Top/Sub/b.kor", "");
    // Renaming Top changes nothing inside Sub, so noticing changes in Sub alone is not enough:
    // every directory on the way has to be checked again.
    EXPECT_EQ(found("C:\\TOP\\SUB\\B.KOR"), "b.kor");
    EXPECT_EQ(found("C:\\TOP\\SUB\\A.KOR"), "A.KOR (missing)");
    // A temporary left behind after the directory was listed still goes
    // with the next save of its file.
    ASSERT_TRUE(dos_write_file_atomic("C:\\DATA\\JONES.KOR", "1", 1));
    put("Data/.JONES.KOR.a1B2c3", "partial");
    ASSERT_TRUE(dos_write_file_atomic("C:\\DATA\\JONES.KOR", "2", 1));
    EXPECT_FALSE(fs::exists(host("Data/.JONES.KOR.a1B2c3")));
    EXPECT_EQ(get("Data/JONES.KOR"), "2");
    // A forked child that looks names up takes no change from its parent.
    EXPECT_EQ(found("C:\\DATA\\GREEN.KOR"), "GREEN.KOR (missing)");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit and never returns to gtest, whose TearDown would delete the
    // tree the parent is still using.
    if (child == 0) {
        std::ofstream(host("Data/green.kor")) << "";
        std::string h;
        ::_exit(dos_to_host("C:\\DATA\\GREEN.KOR", h) && h == host("Data/green.kor") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    // The child has already looked the new file up; the parent's own older listing, without
    // GREEN.KOR, must be renewed as well.
    EXPECT_EQ(found("C:\\DATA\\GREEN.KOR"), "green.kor");
}

TEST_F(DosFs, HandlesReadWriteSeekAndRefuse) {
    put("A.TXT", "0123456789");
    int h = dos_open("A.TXT", dos_open_readwrite);
    ASSERT_GE(h, 0);
    EXPECT_FALSE(dos_is_device_handle(h));
    char buf[4] = {};
    EXPECT_EQ(dos_read(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "012");
    // Two bytes before the end of ten is offset 8, so XY replaces the 8 and the 9. The empty write
    // at offset 4 then cuts both off and leaves 0123.
    EXPECT_EQ(dos_seek(h, -2, 2), 8);
    EXPECT_EQ(dos_write(h, "XY", 2), 2);
    EXPECT_EQ(dos_seek(h, 4, 0), 4);
    EXPECT_EQ(dos_write(h, "", 0), 0);          // a write of nothing cuts the file here
    bool raw;
    // The raw setting belongs to device handles, and this handle is a disk file.
    EXPECT_FALSE(dos_get_raw(h, raw));
    ASSERT_TRUE(dos_close(h));
    EXPECT_EQ(get("A.TXT"), "0123");
    EXPECT_FALSE(dos_close(h));
    EXPECT_EQ(dos_last_error(), dos_invalid_handle);
    EXPECT_EQ(dos_read(h, buf, 1), -1);

    struct Bad { const char* path; int mode; int error; };
    const Bad bad[] = {
        {"MISSING.TXT", dos_open_read, dos_file_not_found},
        {"NODIR\\A.TXT", dos_open_read, dos_path_not_found},
        {"A.TXT", 3, dos_invalid_access},
        {"SUBDIR", dos_open_read, dos_access_denied},
        {"FIFO", dos_open_read, dos_access_denied},      // must not hang
        {"RO.TXT", dos_open_write, dos_access_denied},
    };
    fs::create_directories(host("SUBDIR"));
    // Opening a FIFO for reading blocks on the host until a writer appears, so the layer has to
    // recognise it without waiting.
    ASSERT_EQ(::mkfifo(host("FIFO").c_str(), 0644), 0);
    put("RO.TXT", "ro");
    ASSERT_TRUE(dos_set_attr("RO.TXT", attr_readonly));
    for (const Bad& b : bad) {
        dos_set_last_error(0);
        EXPECT_EQ(dos_open(b.path, b.mode), -1) << b.path;
        EXPECT_EQ(dos_last_error(), b.error) << b.path;
    }
    // Creating over an existing file would empty it, so a read-only file must be refused before it
    // is touched.
    EXPECT_EQ(dos_create("RO.TXT"), -1);
    EXPECT_EQ(dos_last_error(), dos_access_denied);
    EXPECT_EQ(get("RO.TXT"), "ro");
    h = dos_open("RO.TXT", dos_open_read);
    ASSERT_GE(h, 0);
    dos_close(h);
}

TEST_F(DosFs, ExclusiveOpenKeepsOthersOut) {
    put("LIB.DOC", "x");
    int a = dos_open("LIB.DOC", dos_open_readwrite | share_deny_rw);
    ASSERT_GE(a, 0);
    // Both opens come from one process, where ordinary fcntl locks do not conflict, so the refusal
    // has to cover handles of the same program too.
    EXPECT_EQ(dos_open("LIB.DOC", dos_open_readwrite | share_deny_rw), -1);
    EXPECT_EQ(dos_last_error(), dos_sharing_violation);
    ASSERT_TRUE(dos_close(a));
    a = dos_open("LIB.DOC", dos_open_readwrite | share_deny_rw);
    EXPECT_GE(a, 0);
    dos_close(a);
}

TEST_F(DosFs, HandleTableRunsOut) {
    put("A.TXT", "");
    std::vector<int> hs;
    int h;
    while ((h = dos_open("A.TXT", dos_open_read)) >= 0 && hs.size() < 1000) hs.push_back(h);
    // The loop ends either on a refused open or at the cap of 1000, which stops it if the table
    // had no limit; the value of h tells the two apart.
    EXPECT_EQ(h, -1);
    EXPECT_EQ(dos_last_error(), dos_too_many_open_files);
    EXPECT_LT(hs.size(), 1000u);
    for (int x : hs) EXPECT_TRUE(dos_close(x));
}

TEST_F(DosFs, ResetClosesHandlesAndForgetsDrives) {
    put("A.TXT", "abc");
    const int h = dos_open("A.TXT", dos_open_read);
    ASSERT_GE(h, 0);
    // The remote setting and the lock are made only so that the reset has something to forget.
    dosfs_set_remote('D', true);
    ASSERT_TRUE(dos_lock(h, 0, 1));
    dosfs_reset();
    char b;
    EXPECT_EQ(dos_read(h, &b, 1), -1);
    EXPECT_EQ(dos_last_error(), dos_invalid_handle);
    EXPECT_FALSE(dosfs_drive_mapped('C'));
    // C: is the current drive again even while nothing is mapped there, which is why the plain
    // name A.TXT opens once the drives are mapped.
    EXPECT_EQ(dosfs_current_drive(), 'C');
    // The handle's lock went with it: a fresh handle takes the same region.
    dosfs_map_drive('C', root + "/c");
    dosfs_map_drive('D', root + "/d");
    EXPECT_FALSE(dos_drive_is_remote('D'));
    const int again = dos_open("A.TXT", dos_open_read);
    ASSERT_GE(again, 0);
    EXPECT_TRUE(dos_lock(again, 0, 1));
    dos_close(again);
}

TEST_F(DosFs, TextStreamsTranslateLineEnds) {
    struct Case { std::string file; std::string text; };
    // Only a CR directly before LF is dropped, so CR CR LF keeps its first CR. In the last case
    // the CR is byte 4095 and the LF byte 4096, counted from 0, so a 4096-byte buffer ends between
    // them. The literals are split after \x1A because a following C or A would be read as another
    // hex digit.
    const Case cases[] = {
        {"A\r\nB\r\n", "A\nB\n"},
        {"A\rB\r", "A\rB\r"},                       // a lone CR stays
        {"A\r\r\nB", "A\r\nB"},
        {"A\r\nB\x1A" "C\r\n", "A\nB"},             // Ctrl-Z ends the file
        {"\x1A" "ABC", ""},
        {"A\nB", "A\nB"},
        {std::string(4095, 'x') + "\r\nY", std::string(4095, 'x') + "\nY"},   // CR LF across a refill
    };
    for (const Case& c : cases) {
        put("T.TXT", c.file);
        FILE* f = dos_fopen("T.TXT", "r");
        ASSERT_NE(f, nullptr);
        // The message shows only the first 20 characters, which keeps the case of over 4000 bytes
        // readable.
        EXPECT_EQ(read_stream(f), c.text) << c.file.substr(0, 20);
        EXPECT_EQ(std::fclose(f), 0);
        // Binary mode sees the bytes as they are.
        f = dos_fopen("T.TXT", "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(read_stream(f), c.file);
        std::fclose(f);
    }

    FILE* f = dos_fopen("OUT.TXT", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("one\ntwo\n", f);
    std::fprintf(f, "%d\n", 3);
    EXPECT_EQ(std::fclose(f), 0);
    // Read only after fclose, since stdio may hold the text in its buffer until then.
    EXPECT_EQ(get("OUT.TXT"), "one\r\ntwo\r\n3\r\n");

    // Appending in text mode drops the Ctrl-Z that ended the file.
    put("OUT.TXT", "one\r\n\x1A");
    f = dos_fopen("OUT.TXT", "a");
    ASSERT_NE(f, nullptr);
    std::fputs("two\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(get("OUT.TXT"), "one\r\ntwo\r\n");

    f = dos_fopen("OUT.TXT", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("a\nb", f);
    std::fclose(f);
    EXPECT_EQ(get("OUT.TXT"), "a\nb");
}

TEST_F(DosFs, TextStreamPositionsAreFileOffsets) {
    put("T.TXT", "AB\r\nCD\r\nEF\r\n");
    FILE* f = dos_fopen("T.TXT", "r");
    ASSERT_NE(f, nullptr);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "AB\n");
    long mark = std::ftell(f);
    // The reader delivered three characters, but AB CR LF takes four bytes in the file, and the
    // position counts file bytes. Seeking back to such a mark therefore rereads exactly the next
    // line.
    EXPECT_EQ(mark, 4);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "CD\n");
    ASSERT_EQ(std::fseek(f, mark, SEEK_SET), 0);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "CD\n");
    std::fclose(f);

    // Reading then writing in "r+" writes where the reader stands.
    f = dos_fopen("T.TXT", "r+");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    // C requires a positioning call between reading and writing on an update stream; a seek by 0
    // meets that without moving.
    ASSERT_EQ(std::fseek(f, 0, SEEK_CUR), 0);
    std::fputs("X\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    // The write starts at offset 4 and becomes three bytes, X CR LF, over C, D and CR. The old LF
    // at offset 7 stays, hence the lone \n before EF.
    EXPECT_EQ(get("T.TXT"), "AB\r\nX\r\n\nEF\r\n");

    EXPECT_EQ(dos_fopen("MISSING.TXT", "r"), nullptr);
    EXPECT_EQ(dos_last_error(), dos_file_not_found);
    EXPECT_EQ(dos_fopen("T.TXT", "q"), nullptr);
}

TEST_F(DosFs, FindFirstListsDosNames) {
    put("DATA/JONES.KOR", "12345");
    put("DATA/smith.kor", "");
    put("DATA/README", "");
    put("DATA/longfilename.kor", "");
    put("DATA/a.b.kor", "");
    put("DATA/Brown.Kor", "");
    put("DATA/BROWN.KOR", "upper");
    fs::create_directories(host("DATA/SUB.KOR"));
    ASSERT_EQ(::mkfifo(host("DATA/PIPE.KOR").c_str(), 0644), 0);

    using V = std::vector<std::string>;
    // Names come back sorted and in upper case, and the two spellings of BROWN.KOR count once. The
    // long name, the name with two dots, the FIFO and the directory are left out.
    EXPECT_EQ(find_all("C:\\DATA\\*.KOR", 0), (V{"BROWN.KOR", "JONES.KOR", "SMITH.KOR"}));
    // The attribute adds directories to the ordinary files; it does not select directories only.
    EXPECT_EQ(find_all("c:/data/*.kor", attr_directory), (V{"BROWN.KOR", "JONES.KOR", "SMITH.KOR", "SUB.KOR"}));
    EXPECT_EQ(find_all("C:\\DATA\\*", 0), (V{"README"}));
    EXPECT_EQ(find_all("C:\\DATA\\*.*", attr_directory),
              (V{".", "..", "BROWN.KOR", "JONES.KOR", "README", "SMITH.KOR", "SUB.KOR"}));
    EXPECT_EQ(find_all("C:\\*.*", attr_directory), (V{"DATA"}));   // no dots at a root
    EXPECT_EQ(find_all("C:\\DATA\\JONES", 0), (V{}));
    // A search that finds nothing ends with file-not-found, while running out after a match gives
    // no-more-files, as checked below.
    EXPECT_EQ(dos_last_error(), dos_file_not_found);

    DosFind f;
    ASSERT_TRUE(dos_findfirst("C:\\DATA\\JONES.*", 0, f));
    EXPECT_EQ(f.name, "JONES.KOR");
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.attr & attr_directory, 0);
    struct stat st{};
    ::stat(host("DATA/JONES.KOR").c_str(), &st);
    struct tm lt{};
    ::localtime_r(&st.st_mtime, &lt);
    // The year since 1980 stands above bit 8, the month in bits 5 to 8 and the day below; tm_year
    // counts from 1900, hence the 80. For 15 March 2024 that is 44 * 512 + 3 * 32 + 15 = 22639.
    EXPECT_EQ(f.date, ((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    // Seconds are stored halved to fit five bits, so odd seconds are lost: 13:45:30 gives 13 *
    // 2048 + 45 * 32 + 15 = 28079. The time is local, as the file's stamp was converted above.
    EXPECT_EQ(f.time, (lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
    EXPECT_FALSE(dos_findnext(f));
    EXPECT_EQ(dos_last_error(), dos_no_more_files);

    // Of two host names differing in case, the one paths resolve to shows.
    ASSERT_TRUE(dos_findfirst("C:\\DATA\\brown.kor", 0, f));
    // The size tells the twins apart: BROWN.KOR holds the five bytes of "upper" and Brown.Kor is
    // empty.
    EXPECT_EQ(f.size, 5u);
    EXPECT_FALSE(dos_findnext(f));

    EXPECT_FALSE(dos_findfirst("C:\\NODIR\\*.*", 0, f));
    EXPECT_EQ(dos_last_error(), dos_path_not_found);
    // A path ending in a backslash names no pattern and does not stand for all files.
    EXPECT_FALSE(dos_findfirst("C:\\DATA\\", 0, f));
}

TEST_F(DosFs, HiddenFilesShowOnlyWhenAsked) {
    if (!xattrs_work()) GTEST_SKIP() << "no user extended attributes here";
    put("DOCS/A.DOC", "");
    put("DOCS/B.DOC", "");
    ASSERT_TRUE(dos_set_attr("C:\\DOCS\\B.DOC", attr_hidden));
    uint8_t a = 0;
    ASSERT_TRUE(dos_get_attr("C:\\DOCS\\B.DOC", a));
    EXPECT_TRUE(a & attr_hidden);
    using V = std::vector<std::string>;
    EXPECT_EQ(find_all("C:\\DOCS\\*.DOC", 0), (V{"A.DOC"}));
    // Asking for hidden files adds them to the ordinary ones.
    EXPECT_EQ(find_all("C:\\DOCS\\*.DOC", attr_hidden), (V{"A.DOC", "B.DOC"}));
    // A whole rewrite keeps the mark (it is a station's in-use mark).
    ASSERT_TRUE(dos_write_file_atomic("C:\\DOCS\\B.DOC", "new", 3));
    ASSERT_TRUE(dos_get_attr("C:\\DOCS\\B.DOC", a));
    EXPECT_TRUE(a & attr_hidden);
    ASSERT_TRUE(dos_set_attr("C:\\DOCS\\B.DOC", a & ~attr_hidden));
    ASSERT_TRUE(dos_get_attr("C:\\DOCS\\B.DOC", a));
    EXPECT_FALSE(a & attr_hidden);
    // The mark comes and goes on a read-only file too.
    ASSERT_TRUE(dos_set_attr("C:\\DOCS\\A.DOC", attr_readonly | attr_hidden));
    // The file is already read-only here, and Linux lets an ordinary user change a user attribute
    // only with write permission, so dropping the mark takes more than the plain attribute call.
    ASSERT_TRUE(dos_set_attr("C:\\DOCS\\A.DOC", attr_readonly));
    ASSERT_TRUE(dos_get_attr("C:\\DOCS\\A.DOC", a));
    EXPECT_EQ(a & (attr_readonly | attr_hidden), attr_readonly);
}

TEST_F(DosFs, RenameDeleteAndAttributes) {
    put("A.KOR", "a");
    put("B.KOR", "b");
    fs::create_directories(host("ARC"));
    // Both drives lie in one host directory tree, where a host rename could succeed; the refusal
    // comes from the drive letters.
    EXPECT_FALSE(dos_rename("C:\\A.KOR", "D:\\A.KOR"));
    EXPECT_EQ(dos_last_error(), dos_not_same_device);
    // A host rename would silently replace the target, but DOS refuses a name that is taken, in
    // whatever case it is written.
    EXPECT_FALSE(dos_rename("A.KOR", "b.kor"));
    EXPECT_EQ(dos_last_error(), dos_access_denied);
    EXPECT_EQ(get("B.KOR"), "b");
    EXPECT_FALSE(dos_rename("MISSING.KOR", "C.KOR"));
    EXPECT_EQ(dos_last_error(), dos_file_not_found);
    ASSERT_TRUE(dos_rename("a.kor", "ARC\\C.KOR"));
    EXPECT_EQ(get("ARC/C.KOR"), "a");
    EXPECT_FALSE(dos_exists("A.KOR"));

    uint8_t a = 0;
    ASSERT_TRUE(dos_get_attr("B.KOR", a));
    EXPECT_EQ(a & (attr_readonly | attr_directory), 0);
    ASSERT_TRUE(dos_set_attr("B.KOR", attr_readonly));
    ASSERT_TRUE(dos_get_attr("B.KOR", a));
    EXPECT_TRUE(a & attr_readonly);
    // On the host, deleting or renaming over a file depends on the directory's permissions and not
    // on the file's, so the read-only attribute has to be checked by the layer itself. The atomic
    // write below needs the same check.
    EXPECT_FALSE(dos_delete("B.KOR"));
    EXPECT_EQ(dos_last_error(), dos_access_denied);
    EXPECT_FALSE(dos_write_file_atomic("B.KOR", "x", 1));
    EXPECT_EQ(get("B.KOR"), "b");
    ASSERT_TRUE(dos_set_attr("B.KOR", 0));
    int h = dos_open("B.KOR", dos_open_write);
    EXPECT_GE(h, 0);
    dos_close(h);
    // Whether an entry is a directory can be read as an attribute but not set.
    EXPECT_FALSE(dos_set_attr("B.KOR", attr_directory));
    ASSERT_TRUE(dos_get_attr("ARC", a));
    EXPECT_TRUE(a & attr_directory);
    EXPECT_TRUE(dos_is_directory("arc"));
    EXPECT_FALSE(dos_delete("ARC"));
    EXPECT_EQ(dos_last_error(), dos_access_denied);
    // Starts at -1, so that the size checked below must have been filled in by the call.
    long size = -1;
    ASSERT_TRUE(dos_file_size("ARC\\C.KOR", size));
    EXPECT_EQ(size, 1);
    ASSERT_TRUE(dos_delete("ARC\\C.KOR"));
    EXPECT_FALSE(dos_delete("ARC\\C.KOR"));
    EXPECT_EQ(dos_last_error(), dos_file_not_found);
    EXPECT_FALSE(dos_get_attr("NONE.KOR", a));
    EXPECT_EQ(dos_last_error(), dos_file_not_found);
}

TEST_F(DosFs, DirectoriesAreMadeAndRemoved) {
    ASSERT_TRUE(dos_mkdir("c:\\out"));
    EXPECT_TRUE(fs::is_directory(host("OUT")));
    EXPECT_FALSE(dos_mkdir("OUT"));                 // taken, in any case
    EXPECT_EQ(dos_last_error(), dos_access_denied);
    put("A.TXT", "a");
    EXPECT_FALSE(dos_mkdir("A.TXT"));
    EXPECT_FALSE(dos_mkdir("NONE\\SUB"));
    EXPECT_EQ(dos_last_error(), dos_path_not_found);
    // Each of these is refused for its name: over eight characters, the root itself, and a DOS
    // device.
    EXPECT_FALSE(dos_mkdir("TOOLONGNAME"));
    EXPECT_FALSE(dos_mkdir("C:\\"));
    EXPECT_FALSE(dos_mkdir("PRN"));

    put("OUT/F.TXT", "f");
    EXPECT_FALSE(dos_rmdir("OUT"));                 // not empty
    EXPECT_EQ(dos_last_error(), dos_access_denied);
    EXPECT_FALSE(dos_rmdir("A.TXT"));
    EXPECT_FALSE(dos_rmdir("C:\\"));
    EXPECT_FALSE(dos_rmdir("GONE"));
    // For a missing directory the error is path-not-found, not the file-not-found that dos_delete
    // gives.
    EXPECT_EQ(dos_last_error(), dos_path_not_found);
    fs::remove(host("OUT/F.TXT"));
    ASSERT_TRUE(dos_rmdir("out"));
    EXPECT_FALSE(fs::exists(host("OUT")));
    EXPECT_TRUE(fs::exists(host("A.TXT")));
}

TEST_F(DosFs, DiskFreeUniqueFilesAndRemoteSetting) {
    EXPECT_GT(dos_disk_free('c'), 0);
    EXPECT_EQ(dos_disk_free('Q'), -1);
    EXPECT_EQ(dos_disk_free('?'), -1);

    std::string n1, n2;
    // "C:" means the current directory, which is still the root, so both calls create their file
    // in the same place and must choose different names.
    int h1 = dos_create_unique("C:", n1);
    int h2 = dos_create_unique("C:\\", n2);
    ASSERT_GE(h1, 0);
    ASSERT_GE(h2, 0);
    EXPECT_NE(n1, n2);
    ASSERT_EQ(n1.size(), 3u + 8u);
    EXPECT_EQ(n1.substr(0, 3), "C:\\");
    for (char c : n1.substr(3)) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << n1;
    EXPECT_TRUE(dos_exists(n1));
    EXPECT_EQ(dos_write(h1, "x", 1), 1);
    dos_close(h1);
    dos_close(h2);
    EXPECT_EQ(dos_create_unique("C:\\NODIR", n1), -1);
    EXPECT_EQ(dos_last_error(), dos_path_not_found);

    EXPECT_FALSE(dos_drive_is_remote('C'));          // a local temporary directory
    // The explicit setting overrides what the layer finds out about the drive by itself.
    dosfs_set_remote('C', true);
    EXPECT_TRUE(dos_drive_is_remote('C'));
    dosfs_set_remote('C', false);
    EXPECT_FALSE(dos_drive_is_remote('C'));
    EXPECT_FALSE(dos_drive_is_remote('Q'));
}

TEST_F(DosFs, RegionLocksConflictBetweenHandlesAndProcesses) {
    put("SHARED.DOC", std::string(100, 'x'));
    int a = dos_open("SHARED.DOC", dos_open_readwrite);
    int b = dos_open("SHARED.DOC", dos_open_readwrite);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(dos_lock(a, 0, 10));
    // Both handles belong to this process, where ordinary fcntl locks never conflict, so the layer
    // must also compare its own handles. The first lock covers bytes 0 to 9: byte 5 is taken,
    // while 10 to 14 are free.
    EXPECT_FALSE(dos_lock(b, 5, 1));
    EXPECT_EQ(dos_last_error(), dos_lock_violation);
    EXPECT_TRUE(dos_lock(b, 10, 5));                 // next to it is free
    EXPECT_FALSE(dos_lock(a, 9, 2));                 // overlaps its own lock
    // An unlock has to name a region exactly as it was locked; part of one is refused and the lock
    // stays whole, as the other process finds below.
    EXPECT_FALSE(dos_unlock(a, 0, 5));               // not a region it locked
    EXPECT_EQ(dos_last_error(), dos_lock_violation);

    // Another process sees the lock too.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // fcntl locks are not inherited across fork, so the child counts as a stranger. It asks for
    // byte 3 with F_SETLK, which answers at once instead of waiting, and reports a refusal as exit
    // status 1.
    if (pid == 0) {
        int fd = ::open(host("SHARED.DOC").c_str(), O_RDWR);
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 3;
        fl.l_len = 1;
        ::_exit(::fcntl(fd, F_SETLK, &fl) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);

    ASSERT_TRUE(dos_unlock(a, 0, 10));
    // The other handle can take bytes 0 to 9 as soon as they are released, beside the 10 to 14 it
    // already holds.
    EXPECT_TRUE(dos_lock(b, 0, 10));
    dos_close(a);
    dos_close(b);
    int r = dos_open("SHARED.DOC", dos_open_read);
    // The host grants a write lock through fcntl only on a descriptor open for writing, so this
    // case needs its own handling.
    EXPECT_TRUE(dos_lock(r, 0, 1));                  // a read-only handle can lock too
    dos_close(r);
}

TEST_F(DosFs, AtomicWriteReplacesWholeOrNothing) {
    put("DATA/JONES.KOR", "old");
    ASSERT_TRUE(dos_write_file_atomic("C:\\DATA\\JONES.KOR", "new!", 4));
    EXPECT_EQ(get("DATA/JONES.KOR"), "new!");
    ASSERT_TRUE(dos_write_file_atomic("C:\\DATA\\NEW.KOR", "n", 1));
    EXPECT_EQ(get("DATA/NEW.KOR"), "n");
    EXPECT_FALSE(dos_write_file_atomic("C:\\NODIR\\X.KOR", "n", 1));
    EXPECT_EQ(dos_last_error(), dos_path_not_found);

    // A write that fails half-way (file size limit) leaves the old file.
    std::string big(64 * 1024, 'b');
    struct rlimit old_lim{};
    ::getrlimit(RLIMIT_FSIZE, &old_lim);
    struct rlimit lim = old_lim;
    // Only the soft limit is lowered, since an ordinary process could not raise the hard one
    // again. At 4096 bytes the 64 KiB write fails after its first part.
    lim.rlim_cur = 4096;
    // By default SIGXFSZ would end the test program; when it is ignored, the write fails with an
    // error that the layer reports as disk full.
    auto old_sig = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    // The result is kept and checked only after the limit and the signal are restored, so that the
    // test's own output is not cut short by them.
    bool ok = dos_write_file_atomic("C:\\DATA\\JONES.KOR", big.data(), big.size());
    ::setrlimit(RLIMIT_FSIZE, &old_lim);
    ::signal(SIGXFSZ, old_sig);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dos_last_error(), dos_disk_full);
    EXPECT_EQ(get("DATA/JONES.KOR"), "new!");

    // Root is not bound by permission bits, so the refusal can be tested only as another user. The
    // directory is made read-only because the new content is first written to a temporary file
    // beside the old one.
    if (::geteuid() != 0) {
        ::chmod(host("DATA").c_str(), 0555);
        EXPECT_FALSE(dos_write_file_atomic("C:\\DATA\\JONES.KOR", "x", 1));
        EXPECT_EQ(dos_last_error(), dos_access_denied);
        ::chmod(host("DATA").c_str(), 0755);
        EXPECT_EQ(get("DATA/JONES.KOR"), "new!");
    }
    // No temporary file is left behind.
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(host("DATA"))) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    // Covers the failed saves as well: their temporaries must be gone too.
    EXPECT_EQ(left, (std::vector<std::string>{"JONES.KOR", "NEW.KOR"}));
}

// A save that keeps the file it replaces: the old file itself (a link, not a
// copy) becomes the backup, an older backup is replaced, nothing is left
// beside them (nor what a killed save left), and a backup that cannot be
// written costs the save nothing.
TEST_F(DosFs, SaveKeepsTheOldFileAsItsBackup) {
    put("DATA/JONES.KOR", "old");
    put("DATA/JONES.KOK", "older");
    put("DATA/.JONES.KOK.ab12CD", "older");  // a link a killed save left
    struct stat before {};
    ASSERT_EQ(::stat(host("DATA/JONES.KOR").c_str(), &before), 0);
    // Starts at -1, so that the 0 below shows the call has set it.
    int backup_error = -1;
    ASSERT_TRUE(dos_write_file_keeping("C:\\DATA\\JONES.KOR", "new", 3, "C:\\DATA\\JONES.KOK", backup_error));
    EXPECT_EQ(backup_error, 0);
    EXPECT_EQ(get("DATA/JONES.KOR"), "new");
    EXPECT_EQ(get("DATA/JONES.KOK"), "old");
    struct stat kept {};
    ASSERT_EQ(::stat(host("DATA/JONES.KOK").c_str(), &kept), 0);
    // The same inode means that the backup is the old file itself; a copy would have a new one.
    EXPECT_EQ(kept.st_ino, before.st_ino);
    // One link is left because the old name now belongs to the new file.
    EXPECT_EQ(kept.st_nlink, 1u);
    size_t entries = 0;
    // A name starting with a dot counts 100 and any other 1, so a total of 2 means the file and
    // its backup and nothing hidden.
    for (auto& e : fs::directory_iterator(host("DATA"))) entries += e.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(entries, 2u);

    // No old file: nothing to keep.
    ASSERT_TRUE(dos_write_file_keeping("C:\\DATA\\NEW.KOR", "n", 1, "C:\\DATA\\NEW.KOK", backup_error));
    EXPECT_EQ(backup_error, 0);
    EXPECT_FALSE(fs::exists(host("DATA/NEW.KOK")));

    // A read-only backup is not replaced, and the save goes on.
    fs::permissions(host("DATA/JONES.KOK"), fs::perms::owner_read);
    ASSERT_TRUE(dos_write_file_keeping("C:\\DATA\\JONES.KOR", "newer", 5, "C:\\DATA\\JONES.KOK", backup_error));
    // The backup's failure is reported only here, while the return value speaks for the save
    // alone; callers have to look at both.
    EXPECT_EQ(backup_error, int(dos_access_denied));
    EXPECT_EQ(get("DATA/JONES.KOR"), "newer");
    // The backup is left from the save before last: the content "new" that was just replaced is
    // not kept anywhere.
    EXPECT_EQ(get("DATA/JONES.KOK"), "old");
}
