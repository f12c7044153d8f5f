// COPY: files, wildcards, "A+B C" concatenation, devices, /A and /B.
//
// /A (text) reads a source up to its first Ctrl-Z and ends a destination file
// with one; /B (binary) takes and writes the whole file. A switch applies to
// the name before it and to every name after it. Without switches a plain
// copy is binary and a concatenation is text, as in DOS. A device is written
// in cooked mode (the output stops at a Ctrl-Z) unless /B applies to it.
//
// A destination file is written under a unique name in its directory and
// put in place at the end, so "COPY A+B A" keeps A's old text, and a copy
// that fails leaves the old destination as it was.
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/ascii.h"
#include "platform/devices.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "tools/tarvcmd/internal.h"

namespace tarvcmd {

namespace {

// Used in both directions: a text read and a cooked device stop in front of this byte, and
// finish() appends one to a text destination.
constexpr char kCtrlZ = 0x1A;

// A file name as typed. Its mode is first the switch in force at that moment, and a switch right
// after the name can still change it.
struct Name {
    std::string text;
    char mode = 0;      // 'A', 'B' or 0 when no switch applies
};

// One thing to read once wildcards are expanded, so a single Name can yield several of these or
// none. For a device all three strings hold the device name.
struct Source {
    std::string path;   // full DOS path, or the device name
    std::string shown;  // as listed
    std::string device; // "" for a file
    char mode = 0;
};

std::string device_error(int err, const std::string& dev) {
    const char* what = err == plat::dos_not_ready    ? "Not ready"
                       : err == plat::dos_write_fault ? "Write fault"
                                                      : "General failure";
    return std::string(what) + " error writing device " + dev;
}

std::string file_error(int err) {
    switch (err) {
    case plat::dos_path_not_found: return "Path not found";
    case plat::dos_invalid_drive: return "Invalid drive";
    case plat::dos_disk_full: return "Insufficient disk space";
    case plat::dos_access_denied:
    case plat::dos_write_protected: return "Access denied";
    default: return plat::dos_error_text(err);
    }
}

// Where the bytes go. `write` returns false on an error (`error` set) and
// sets `stop` when a cooked device took a Ctrl-Z.
struct Output {
    // Held by reference, so the Io must outlive this object.
    const Io& io;
    std::string error;
    // a file
    std::string dest, temp;
    // -1 means there is nothing to close. CON keeps it at -1 for its whole life, because its bytes
    // go through io.out.
    int handle = -1;
    // a device
    std::string device;
    bool raw = false;

    explicit Output(const Io& i) : io(i) {}
    // Every early return in do_copy relies on this: an Output that goes out of scope before
    // finish() succeeds closes its handle and deletes its temporary file.
    ~Output() { abort(); }
    // A copy would close the same handle and delete the same temporary file a second time.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Refuses a read-only file or a directory before anything is created, since finish() will have
    // to delete whatever bears the destination name. The data itself goes to a temporary file, and
    // dest is only remembered here.
    bool open_file(const std::string& path) {
        dest = path;
        uint8_t attr = 0;
        if (plat::dos_get_attr(path, attr)) {
            if (attr & (plat::attr_readonly | plat::attr_directory)) {
                error = "Access denied";
                return false;
            }
        }
        plat::DosPathParts parts;
        if (!plat::dos_split_path(path, parts)) {
            error = file_error(plat::dos_last_error());
            return false;
        }
        // The braces build a two-character string such as "C:"; with parentheses the drive letter
        // would be taken as a repeat count. Using the destination's own directory lets finish()
        // put the file in place by a rename alone.
        handle = plat::dos_create_unique(std::string{parts.drive, ':'} + parts.dir, temp);
        if (handle < 0) {
            error = file_error(plat::dos_last_error());
            return false;
        }
        return true;
    }
    bool open_device(const std::string& dev, bool binary) {
        device = dev;
        raw = binary;
        if (dev == "CON") return true;
        handle = plat::dos_open(dev, plat::dos_open_write);
        // If raw mode cannot be set, the handle is already open; it stays in the member and the
        // destructor closes it.
        if (handle < 0 || (raw && !plat::dos_set_raw(handle, true))) {
            error = device_error(plat::dos_last_error(), dev);
            return false;
        }
        return true;
    }
    bool write(const char* p, size_t n, bool& stop) {
        // Only a cooked device is cut. For the five bytes "ab", Ctrl-Z, "cd", n becomes 2, "ab" is
        // sent and stop is set; the Ctrl-Z itself is not sent. A file or a raw device gets all
        // five.
        if (!device.empty() && !raw) {
            if (const void* z = std::memchr(p, kCtrlZ, n)) {
                n = size_t(static_cast<const char*>(z) - p);
                stop = true;
            }
        }
        // An empty block, or one that began with a Ctrl-Z, counts as success and leaves stop as
        // set above.
        if (n == 0) return true;
        if (device == "CON") return io.out(p, n);
        // A short count is a failure too, not just a negative one.
        if (plat::dos_write(handle, p, n) == long(n)) return true;
        error = device.empty() ? file_error(plat::dos_last_error())
                               : device_error(plat::dos_last_error(), device);
        return false;
    }
    // The order matters: end mark, close, delete the old destination, rename. The old file is not
    // touched until the new one is completely written and closed. ascii_end has no effect on a
    // device.
    bool finish(bool ascii_end) {
        if (device == "CON") return true;
        bool stop = false;
        if (device.empty() && ascii_end && !write(&kCtrlZ, 1, stop)) return false;
        const int h = handle;
        // Cleared before the close, so that abort() cannot close the same handle again if the
        // close fails.
        handle = -1;
        if (!plat::dos_close(h)) {
            error = device.empty() ? file_error(plat::dos_last_error())
                                   : device_error(plat::dos_last_error(), device);
            if (device.empty()) plat::dos_delete(temp);
            temp.clear();
            return false;
        }
        if (!device.empty()) return true;
        if (plat::dos_exists(dest) && !plat::dos_delete(dest)) {
            error = file_error(plat::dos_last_error());
            plat::dos_delete(temp);
            temp.clear();
            return false;
        }
        if (!plat::dos_rename(temp, dest)) {
            error = file_error(plat::dos_last_error());
            plat::dos_delete(temp);
            temp.clear();
            return false;
        }
        // The temporary name no longer exists; forgetting it keeps the destructor from trying to
        // delete it.
        temp.clear();
        return true;
    }
    // Can run repeatedly, and does nothing after a successful finish(), because both members are
    // reset once dealt with.
    void abort() {
        if (handle >= 0) plat::dos_close(handle);
        handle = -1;
        if (!temp.empty()) plat::dos_delete(temp);
        temp.clear();
    }
};

// Copies one source into the output. False with a message on an error.
bool copy_source(const Source& s, bool ascii, Output& out, const Io& io) {
    char buf[4096];
    bool stop = false;
    // Applies the source's text rule, while out.write applies the device's. A text source "one",
    // Ctrl-Z, "two" passes on 3 bytes and then ends the reading; stop is set after the write so
    // that those 3 bytes still go out.
    auto put = [&](const char* p, size_t n) {
        bool end = false;
        if (ascii) {
            if (const void* z = std::memchr(p, kCtrlZ, n)) {
                n = size_t(static_cast<const char*>(z) - p);
                end = true;
            }
        }
        if (!out.write(p, n, stop)) return false;
        if (end) stop = true;
        return true;
    };
    // NUL reads as empty, yet the caller still runs finish(), so COPY NUL X leaves an empty file
    // X.
    if (s.device == "NUL") return true;
    if (s.device == "CON") {
        for (long n; !stop && (n = io.in(buf, sizeof buf)) > 0;)
            if (!put(buf, size_t(n))) return false;
        return true;
    }
    // Of the devices, only NUL and CON can be sources.
    if (!s.device.empty()) {
        out.error = "Access denied";
        return false;
    }
    const int h = plat::dos_open(s.path, plat::dos_open_read);
    if (h < 0) {
        out.error = file_error(plat::dos_last_error());
        return false;
    }
    bool ok = true;
    // Errors leave the loop through ok instead of returning, so the source handle is closed on
    // every path.
    while (ok && !stop) {
        long n = plat::dos_read(h, buf, sizeof buf);
        if (n < 0) {
            out.error = plat::dos_error_text(plat::dos_last_error());
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            ok = put(buf, size_t(n));
        }
    }
    plat::dos_close(h);
    return ok;
}

void copied(const Io& io, int count) {
    char line[40];
    std::snprintf(line, sizeof line, "%9d file(s) copied", count);
    say(io, line);
}

// Judges the spelling alone, without looking at the disk. A name that passes must then prove to be
// an existing directory, or the copy is refused.
bool ends_as_directory(std::string_view t) {
    return !t.empty() && (t.back() == '\\' || t.back() == '/' || t.back() == ':' || t == "." ||
                          t == ".." || t.ends_with("\\..") || t.ends_with("\\."));
}

}  // namespace

// Works in four steps: sort the arguments into sources and a destination, expand the sources into
// files, decide what kind of target it is, then either join everything into one Output or copy
// each file through its own. Returns 0 on success and 1 on any failure.
int do_copy(std::string_view args, const Io& io) {
    std::vector<Name> sources;
    std::optional<Name> dest;
    bool plus = false, pending_plus = false;
    char mode = 0;
    // The name that a following switch applies to; null until the first name has been read. It is
    // dropped whenever a name is stored, since push_back may move the elements.
    Name* last = nullptr;
    for (const std::string& t : tokens(args, true)) {
        if (is_switch(t)) {
            // /V, /Y and /-Y are accepted without effect.
            const std::string sw = plat::ascii_upper(t);
            if (sw == "/A" || sw == "/B") {
                mode = sw[1];
                // In "A /B C", A was stored with mode 0 and becomes 'B' here, while C takes 'B'
                // from mode when it is stored.
                if (last) last->mode = mode;
            } else if (sw != "/V" && sw != "/Y" && sw != "/-Y") {
                say(io, "Invalid switch - " + t);
                return 1;
            }
        } else if (t == "+") {
            if (sources.empty() || dest) {
                say(io, "Invalid parameter");
                return 1;
            }
            // plus holds for the whole command; pending_plus lasts only until the next name, which
            // it makes a source. So in "A + B C", B is a source and C the destination.
            plus = pending_plus = true;
        } else if (sources.empty() || pending_plus) {
            sources.push_back({t, mode});
            pending_plus = false;
            last = nullptr;
        } else if (!dest) {
            dest = Name{t, mode};
            last = nullptr;
        } else {
            say(io, "Too many parameters - " + t);
            return 1;
        }
        // The pointer is taken after the vector has stopped moving.
        if (!is_switch(t) && t != "+") last = dest ? &*dest : &sources.back();
    }
    if (sources.empty()) {
        say(io, "Required parameter missing");
        return 1;
    }

    // The sources as files.
    std::vector<Source> files;
    bool listed = plus, wild = false;
    for (const Name& n : sources) {
        const std::string dev = plat::device_name(n.text);
        if (!dev.empty()) {
            files.push_back({dev, dev, dev, n.mode});
            continue;
        }
        Pattern p;
        int err = 0;
        if (!split_pattern(n.text, p, err)) {
            // In a join, a source with a bad path is passed over like one that matches nothing;
            // without a plus it ends the command.
            if (!plus) {
                say(io, err == plat::dos_invalid_drive ? "Invalid drive"
                                                       : "Path not found");
                copied(io, 0);
                return 1;
            }
            continue;
        }
        if (has_wildcard(p.name) || p.name == "*.*") listed = wild = true;
        for (const std::string& f : matching_files(p))
            files.push_back({join(p.dir, f), p.shown + f, "", n.mode});
    }
    if (files.empty()) {
        say(io, "File not found - " + sources[0].text);
        copied(io, 0);
        return 1;
    }

    // Where they go.
    enum class To { dir, file, device } to;
    std::string dest_dir, dest_file, dest_device, pattern;
    // Without a destination name, the last switch given decides.
    const char dest_mode = dest ? dest->mode : mode;
    if (!dest) {
        if (plus) {
            to = To::file;
            // "COPY A+B" writes into the first source found, not the first one typed: if A does
            // not exist, B is the destination.
            dest_file = files[0].device.empty() ? files[0].path : files[0].device;
            if (!files[0].device.empty()) to = To::device, dest_device = files[0].device;
        } else {
            to = To::dir;
            plat::dos_full_path(".", dest_dir);
        }
    } else if (const std::string dev = plat::device_name(dest->text); !dev.empty()) {
        to = To::device;
        dest_device = dev;
    } else if (ends_as_directory(dest->text) ||
               (!has_wildcard(dest->text) && plat::dos_is_directory(dest->text))) {
        to = To::dir;
        if (!plat::dos_full_path(dest->text, dest_dir) || !plat::dos_is_directory(dest_dir)) {
            say(io, file_error(plat::dos_last_error() == plat::dos_invalid_drive
                                   ? plat::dos_invalid_drive
                                   : plat::dos_path_not_found));
            copied(io, 0);
            return 1;
        }
    } else {
        Pattern p;
        int err = 0;
        if (!split_pattern(dest->text, p, err)) {
            say(io, file_error(err));
            copied(io, 0);
            return 1;
        }
        to = To::file;
        pattern = p.name;
        // May still contain wildcards; they are filled in from a source name just before the file
        // is opened.
        dest_file = join(p.dir, p.name);
    }
    // Several files into one name are joined into it, as text unless told.
    const bool combine =
        to == To::file && (plus || (!has_wildcard(pattern) && (wild || files.size() > 1)));
    const bool text_default = combine || plus;
    auto source_ascii = [&](const Source& s) {
        // A switch decides first. Without one, text applies to joins and to device sources, which
        // is why a Ctrl-Z ends the typing in COPY CON X.
        return s.mode == 'A' || (s.mode == 0 && (text_default || !s.device.empty()));
    };
    // For COPY CON X this is false, so X gets no Ctrl-Z. For COPY A+B C it is true and C ends with
    // one; with /B after C it is false, though A and B are still read as text.
    const bool dest_ascii = dest_mode == 'A' || (dest_mode == 0 && text_default);

    int count = 0, rc = 0;
    if (combine || (to == To::device && plus)) {
        Output out(io);
        if (to == To::file && has_wildcard(pattern)) {
            // For a device there is no backslash: rfind gives npos, adding 1 wraps to 0, and the
            // whole name is taken. The same holds for the single copies below.
            const std::string first = files[0].path.substr(files[0].path.rfind('\\') + 1);
            dest_file = join(dest_file.substr(0, dest_file.rfind('\\')), apply_template(pattern, first));
        }
        const bool opened = to == To::device ? out.open_device(dest_device, dest_mode == 'B')
                                             : plat::dos_valid_83(dest_file.substr(dest_file.rfind('\\') + 1)) &&
                                                   out.open_file(dest_file);
        if (!opened) {
            // error is still empty when the 8.3 check failed, because open_file was then never
            // called.
            say(io, out.error.empty() ? "Invalid parameter" : out.error);
            copied(io, 0);
            return 1;
        }
        for (const Source& s : files) {
            if (listed) say(io, s.shown);
            // A Ctrl-Z ends only the source it is found in, as stop is local to copy_source; the
            // next source is still added.
            if (!copy_source(s, source_ascii(s), out, io)) {
                say(io, out.error);
                copied(io, 0);
                return 1;
            }
        }
        if (!out.finish(dest_ascii)) {
            say(io, out.error);
            copied(io, 0);
            return 1;
        }
        // A join counts as one file, however many sources went into it.
        copied(io, 1);
        return 0;
    }

    for (const Source& s : files) {
        // A new Output for each file, so a continue below also discards that file's unfinished
        // temporary.
        Output out(io);
        std::string target;
        bool opened;
        if (to == To::device) {
            opened = out.open_device(dest_device, dest_mode == 'B');
        } else {
            const std::string name = s.device.empty() ? s.path.substr(s.path.rfind('\\') + 1) : s.device;
            target = to == To::dir ? join(dest_dir, name) : dest_file;
            if (has_wildcard(pattern)) target = join(dest_file.substr(0, dest_file.rfind('\\')),
                                                     apply_template(pattern, name));
            // Compares the full paths as text. Only this file is skipped; the others still go on,
            // but the command returns 1.
            if (target == s.path) {
                say(io, "File cannot be copied onto itself");
                rc = 1;
                continue;
            }
            if (!plat::dos_valid_83(target.substr(target.rfind('\\') + 1))) {
                say(io, "Invalid parameter");
                rc = 1;
                continue;
            }
            opened = out.open_file(target);
        }
        if (listed) say(io, s.shown);
        // Stops at the first step that fails, so finish() never puts a partly copied file in
        // place.
        if (!opened || !copy_source(s, source_ascii(s), out, io) ||
            !out.finish(to != To::device && dest_ascii)) {
            say(io, out.error);
            rc = 1;
            // A device error ends the whole run, whereas a file error costs only that file.
            if (to == To::device) break;
            continue;
        }
        ++count;
    }
    copied(io, count);
    // With three files and one failure, "2 file(s) copied" is shown and the result is still 1.
    return rc != 0 || count == 0 ? 1 : 0;
}

}  // namespace tarvcmd
