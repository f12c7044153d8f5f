/*
 * Turns one named file into a printer job and sends it to PRN. Control runs from tarvspool_main
 * through run, which resolves the name, reads the file, has compose build the job and hands that
 * to print_job. compose lets kind_of choose among three readers that collect rows; block and
 * library text is wrapped by fill, plain text keeps its own lines. The launch block has to be set
 * before run, since resolve depends on it for DOCPATH.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "library/store.h"
#include "platform/config.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "platform/whole_file.h"
#include "screen/util.h"
#include "tools/tarvspool/tarvspool.h"

namespace tarvspool {

namespace {

constexpr const char* kUsage = "usage: tarvspool FILE (a block file, a document or scrap library, or a text)";
constexpr unsigned kVersion = 511;
constexpr char kEnd = 0x1A;
// The length is given because the leading NUL would otherwise end the view at once. find_first_of
// takes the two bytes as a set, so either one matches, while == wants both in this order.
constexpr std::string_view kEntryEnd("\0\x1A", 2);

// Low byte first: 0xFF 0x01 gives 255 + 256 = 511. The caller must have checked that at + 1 lies
// inside the view.
unsigned word_at(std::string_view b, size_t at) {
    return unsigned(uint8_t(b[at])) | unsigned(uint8_t(b[at + 1])) << 8;
}

// Control codes would drive the printer: in a block or a library they are
// blanks.
std::string printable(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) c = ' ';
    return out;
}

void add_filled(std::vector<std::string>& lines, std::string_view text) {
    // The blanked copy is a temporary, but the rows from fill own their text and can be moved out.
    for (std::string& row : fill(printable(text))) lines.push_back(std::move(row));
}

void drop_trailing_empty(std::vector<std::string>& lines) {
    while (!lines.empty() && lines.back().find_first_not_of(" \f") == std::string::npos) lines.pop_back();
}

bool block_lines(std::string_view bytes, std::vector<std::string>& lines, std::string& error) {
    // kind_of answers block only for four bytes or more, so this substr cannot throw.
    std::string_view text = bytes.substr(4);
    text = text.substr(0, text.find_first_of(kEntryEnd));
    size_t at = 0;
    // With <=, a text ending in CR LF gets one more pass, whose empty row drop_trailing_empty
    // removes again.
    while (at <= text.size()) {
        const size_t cut = text.find_first_of("\r\n", at);
        const size_t end = cut == std::string_view::npos ? text.size() : cut;
        add_filled(lines, text.substr(at, end - at));
        if (cut == std::string_view::npos) break;
        // CR LF counts as one break, as does a lone CR or LF: "A\r\n\r\nB" gives the rows A,
        // empty, B.
        at = cut + (text.compare(cut, 2, "\r\n") == 0 ? 2 : 1);
    }
    drop_trailing_empty(lines);
    if (lines.empty()) error = "the block file holds no text";
    return !lines.empty();
}

bool library_lines(std::string_view bytes, std::vector<std::string>& lines, std::string& error) {
    std::vector<doc_entry> entries;
    unsigned count = 0;
    switch (parse_library(bytes, entries, count)) {
    case doc_library::ok: break;
    case doc_library::short_header: error = "the library is cut short before its count"; return false;
    case doc_library::bad_version: error = "not a library of version 511"; return false;
    case doc_library::damaged:
        // Short: the form program shows it on one row after the path.
        error = "the library is damaged";
        return false;
    }
    if (entries.empty()) {
        error = "the library holds no entries";
        return false;
    }
    for (size_t n = 0; n < entries.size(); ++n) {
        // The empty row goes between entries only, not before the first.
        if (n) lines.emplace_back();
        lines.push_back(std::to_string(n + 1) + ":");
        for (const std::string& s : entries[n]) add_filled(lines, s);
    }
    return true;
}

bool text_lines(std::string_view bytes, std::vector<std::string>& lines, std::string& error) {
    // Cutting at the Ctrl-Z comes before the NUL test, so NULs behind it do not get the file
    // refused.
    bytes = bytes.substr(0, bytes.find(kEnd));
    if (bytes.find('\0') != std::string_view::npos) {
        error = "not a block file, a library or a text";
        return false;
    }
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        at = end + 1;
    }
    drop_trailing_empty(lines);
    // The job's own form feed ends it: one the text ends with would eject
    // an empty sheet.
    while (!lines.empty() && !lines.back().empty() && lines.back().back() == '\f') lines.back().pop_back();
    if (lines.empty()) error = "the file holds no text";
    return !lines.empty();
}

// The file name as the user gave it in a message about the host file.
std::string as_dos(std::string message, const std::string& path) {
    std::string host;
    // Only a message that begins with the host path is changed; any other is returned as it came.
    if (plat::dos_to_host(path, host) && !host.empty() && message.compare(0, host.size(), host) == 0)
        message = path + message.substr(host.size());
    return message;
}

}  // namespace

Kind kind_of(std::string_view bytes) {
    if (bytes.size() < 2 || word_at(bytes, 0) != kVersion) return Kind::plain;
    // A header without a full count, or with a count other than 1, goes to the library reader,
    // which has messages for short and damaged data.
    if (bytes.size() < 4 || word_at(bytes, 2) != 1) return Kind::library;
    const std::string_view rest = bytes.substr(4);
    const size_t end = rest.find_first_of(kEntryEnd);
    const std::string_view text = rest.substr(0, end);
    if (text.find_first_of("\r\n") != std::string_view::npos) return Kind::block;
    // After the header, "AB" NUL 0x1A is a library, "AB" 0x1A is a block, and "AB" NUL "CD" NUL
    // 0x1A is a library because text follows the first end mark.
    const std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // One string, NUL, 0x1A and nothing after: a library's single entry.
    if (!text.empty() && tail == kEntryEnd) return Kind::library;
    // An end a library entry does not have (NUL alone, 0x1A alone, none, or
    // the end marks repeated): a block.
    if (tail.find_first_not_of(kEntryEnd) == std::string_view::npos) return Kind::block;
    return Kind::library;
}

std::vector<std::string> fill(std::string_view text, size_t width) {
    std::vector<std::string> rows;
    if (width == 0) width = 1;
    while (text.size() > width) {
        // One character past the width is searched, so a word that ends exactly at the edge stays
        // whole: at width 5, "abcde fg" finds the blank at 5 and gives "abcde" and "fg".
        size_t cut = text.substr(0, width + 1).rfind(' ');
        size_t next = cut;
        if (cut == std::string_view::npos || text.find_first_not_of(' ') >= cut) {
            cut = next = width;   // no blank after the first word: the word is cut
        } else {
            while (cut > 0 && text[cut - 1] == ' ') --cut;
        }
        rows.emplace_back(text.substr(0, cut));
        // The search starts at next, not at the trimmed cut, and skips the blanks at the break. If
        // only blanks remain, text becomes empty and no extra row is added.
        const size_t rest = text.find_first_not_of(' ', next);
        text = rest == std::string_view::npos ? std::string_view() : text.substr(rest);
    }
    if (!text.empty() || rows.empty()) rows.emplace_back(text);
    return rows;
}

bool compose(std::string_view bytes, std::string& job, std::string& error) {
    job.clear();
    std::vector<std::string> lines;
    bool ok = false;
    switch (kind_of(bytes)) {
    case Kind::block: ok = block_lines(bytes, lines, error); break;
    case Kind::library: ok = library_lines(bytes, lines, error); break;
    case Kind::plain: ok = text_lines(bytes, lines, error); break;
    }
    if (!ok) return false;
    for (const std::string& l : lines) job += l + "\r\n";
    job += '\f';
    return true;
}

std::string resolve(const std::string& name, std::string& error) {
    // A name with a path or drive is not tested here; run finds out when it reads the file.
    if (name.find_first_of("\\/:") != std::string::npos) return name;
    if (plat::dos_exists(name)) return name;
    const std::string here = std::string(1, plat::dosfs_current_drive()) + ":" + plat::dosfs_getcwd(0);
    std::string docs;
    if (make_entry_path(plat::lb::DOCPATH, name.c_str()) == 0) {
        if (plat::dos_exists(util.report_path)) return util.report_path;
        docs = util.report_path;
        // This counts on report_path ending in the name: taking the 5 characters of A.LIB off
        // C:\DOCS\A.LIB leaves C:\DOCS\.
        docs.erase(docs.size() - name.size());
    }
    std::string full_here;
    if (!plat::dos_full_path(here, full_here)) full_here = here;
    error = name + ": not found in " + full_here;
    // Compared with and without a closing backslash, so that one directory is not named twice.
    if (!docs.empty() && docs != full_here && docs != full_here + "\\") error += " nor in " + docs;
    return "";
}

bool print_job(const std::string& device, const std::string& job, std::string& error) {
    const int h = plat::dos_open(device, plat::dos_open_write);
    if (h < 0) {
        error = device + ": the printer cannot be opened: " + plat::dos_error_text(plat::dos_last_error());
        return false;
    }
    // The job's bytes go as they are: a cooked device would stop at a Ctrl-Z.
    plat::dos_set_raw(h, true);
    const long written = plat::dos_write(h, job.data(), job.size());
    // Fetched before the close, which may set an error of its own; the message below then gives
    // the write's error if the write fell short, otherwise the close's.
    const int write_error = plat::dos_last_error();
    const bool closed = plat::dos_close(h);
    if (written != long(job.size()) || !closed) {
        error = device + ": the printer did not take the job: " +
                plat::dos_error_text(written != long(job.size()) ? write_error : plat::dos_last_error());
        return false;
    }
    return true;
}

int run(const std::vector<std::string>& args, std::string& error) {
    // Any argument count but one leaves the name empty and so ends in the usage message with code
    // 2.
    std::string name = args.size() == 1 ? args[0] : std::string();
    // A DOS command tail may bring its CR and blanks along.
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    if (name.empty()) {
        error = kUsage;
        return 2;
    }
    const std::string path = resolve(name, error);
    if (path.empty()) return 1;
    std::string bytes, why;
    switch (plat::dos_read_whole_file(path, plat::whole_file_limit::kSpoolFile, false, bytes, why)) {
    case plat::WholeFile::ok: break;
    case plat::WholeFile::missing: error = path + ": not found"; return 1;
    default: error = as_dos(why, path); return 1;
    }
    std::string job;
    if (!compose(bytes, job, error)) {
        // compose's messages lack the file name, so it is added here; those of resolve and
        // print_job already carry a name.
        error = path + ": " + error;
        return 1;
    }
    return print_job("PRN", job, error) ? 0 : 1;
}

int tarvspool_main(int argc, char** argv) {
    plat::Config cfg;
    std::string error;
    if (!plat::config_load_for_tool(cfg, error)) {
        std::fprintf(stderr, "tarvspool: %s\n", error.c_str());
        return 1;
    }
    // DOCPATH comes from the launcher's block; without one a bare name is
    // looked for in the current directory only.
    uint8_t* block = plat::launch_block_map();
    // The block is used only when it is mapped and carries the logon marker.
    if (block && block[plat::lb::kMarker] == plat::kLogonMarker) launch_set_block(block);
    const int code = run(std::vector<std::string>(argv + 1, argv + argc), error);
    if (code != 0) std::fprintf(stderr, "tarvspool: %s\n", error.c_str());
    return code;
}

}  // namespace tarvspool
