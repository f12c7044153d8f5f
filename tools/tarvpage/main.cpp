// The command line: read the input through the installation's drives,
// compose the pages, write the output whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "form/form.h"
#include "platform/ascii.h"
#include "platform/config.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/whole_file.h"
#include "tools/tarvpage/tarvpage.h"

namespace tarvpage {

namespace {

constexpr const char* kUsage =
    "usage: tarvpage invoice|custom DATA OUT, letter DATA OUT [TEMPLATE], "
    "photo PHOTO OUT [CODE], addenda ADDENDA OUT [SECTIONS]";

// A leading slash marks a host path; anything else is taken as a DOS path and goes through the
// drive map.
bool is_host(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The host file behind a path, "" when there is none yet.
std::string host_file(const std::string& path) {
    if (is_host(path)) return path;
    std::string host;
    return plat::dos_to_host(path, host) ? host : std::string();
}

// As a DOS text stream reads it: CR LF is LF, Ctrl-Z ends it.
std::string as_text(const std::string& bytes) {
    std::string t;
    t.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size() && bytes[i] != 0x1A; ++i) {
        // Only a CR right before an LF is dropped, a lone one stays: "A", CR, LF, "B", Ctrl-Z, "C"
        // becomes "A", LF, "B".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        t += bytes[i];
    }
    return t;
}

plat::WholeFile read_input(const std::string& path, bool text, std::string& out, std::string& error) {
    if (!is_host(path)) {
        const plat::WholeFile r =
            plat::dos_read_whole_file(path, plat::whole_file_limit::kPageData, text, out, error);
        // The message names the file as the script does, not as the host has it.
        const std::string host = host_file(path);
        // The test for an empty host matters: an empty prefix matches any message, and the path
        // would be put in front of an unrelated text.
        if (r == plat::WholeFile::missing) error = path + ": not found";
        else if (!host.empty() && error.compare(0, host.size(), host) == 0)
            error = path + error.substr(host.size());
        return r;
    }
    const plat::WholeFile r = plat::read_whole_file(path, plat::whole_file_limit::kPageData, out, error);
    // The DOS branch passes the text flag on to the reader; a host file is converted here, so that
    // both give the same kind of lines.
    if (r == plat::WholeFile::ok && text) out = as_text(out);
    return r;
}

bool write_output(const std::string& path, const std::string& bytes, std::string& error) {
    const bool ok = is_host(path) ? plat::write_file_atomic(path, bytes.data(), bytes.size())
                                  : plat::dos_write_file_atomic(path, bytes.data(), bytes.size());
    if (!ok) error = path + ": cannot write it: " + plat::dos_error_text(plat::dos_last_error());
    return ok;
}

// The custom-page file's labels for the twenty custom lines.
std::vector<CustomLine> custom_layout() {
    load_form_file();
    // The layout keeps one entry for each custom field, defined or not, so that index k stays in
    // step with the data line. An undefined field keeps an empty label, and custom_pages then
    // prints it only when it has a value.
    std::vector<CustomLine> layout(kCustomFields);
    for (int k = 0; k < kCustomFields; ++k) {
        const form_field& f = form_pages[kCustomPage].fields[k];
        if (field_type(f) == UNDEFINED) continue;
        layout[size_t(k)].label = custom_label(k);
        layout[size_t(k)].box = field_type(f) == HOT_BOX;
    }
    return layout;
}

// Returns 0 when the pages are written, 2 for a wrong command line and 1 for any other failure.
// output doubles as a signal to tarvpage_main: if it is not empty after a failure, that file is
// removed.
int run(const std::vector<std::string>& args, const plat::Config& cfg, std::string& output,
        std::string& error) {
    if (args.size() < 3) {
        error = kUsage;
        return 2;
    }
    const std::string command = plat::ascii_lower(args[0]);
    const std::string& input = args[1];
    output = args[2];
    const size_t most = command == "invoice" || command == "custom" ? 3 : 4;
    if (args.size() > most ||
        (command != "invoice" && command != "custom" && command != "letter" &&
         command != "photo" && command != "addenda")) {
        error = kUsage;
        // Cleared so that a mistyped command does not cost the user the file named as output.
        output.clear();
        return 2;
    }
    const std::string extra = args.size() > 3 ? args[3] : "";
    const std::string out_host = host_file(output);
    if (!out_host.empty() && out_host == host_file(input)) {
        error = output + ": the output would replace the input";
        // Here output is the input file itself; leaving the name set would make the caller delete
        // the report's data.
        output.clear();
        return 1;
    }

    std::string bytes, pages;
    const bool addenda = command == "addenda";
    // Addenda are read as raw bytes, because their length and index bytes may equal CR or Ctrl-Z,
    // which text reading would drop or stop at.
    const plat::WholeFile got = read_input(input, !addenda, bytes, error);
    if (got == plat::WholeFile::missing && addenda) {
        // A report without addenda keeps no addendum file.
        bytes.clear();
    } else if (got != plat::WholeFile::ok) {
        return 1;
    }

    std::vector<std::string> lines;
    if (addenda) {
        // A missing addendum file skips the parser, which refuses empty input, and leaves pages
        // empty: an empty output is written and the run succeeds.
        if (got == plat::WholeFile::ok && !addenda_pages(bytes, extra, pages, error)) {
            error = input + ": " + error;
            return 1;
        }
    } else if (command == "photo") {
        if (!data_lines(bytes, kPhotoDataLines, input, "a photo data file", lines, error) ||
            !photo_pages(lines, extra, pages, error))
            return 1;
    } else {
        if (!data_lines(bytes, kPrintDataLines, input, "a print data file", lines, error)) return 1;
        if (command == "invoice") {
            pages = invoice_pages(lines);
        } else if (command == "custom") {
            pages = custom_pages(lines, custom_layout());
        } else {
            // The file name is added to the configured path as it stands, with no separator put in
            // between.
            const std::string templ_path = extra.empty() ? cfg.paths[6] + "LETTER.TXT" : extra;
            std::string templ;
            if (read_input(templ_path, true, templ, error) != plat::WholeFile::ok) {
                error = "the letter template " + error;
                return 1;
            }
            if (!letter_pages(lines, templ, templ_path, pages, error)) return 1;
        }
    }
    return write_output(output, pages, error) ? 0 : 1;
}

// A failed run leaves no output, so that the script's B cannot print a page
// of the report printed before.
void remove_output(const std::string& path) {
    // lstat looks at the name itself, so a symbolic link or a device given as output is left
    // alone. The access test is needed because unlink asks for rights on the directory only and
    // would remove a read-only file as well.
    const std::string host = host_file(path);
    struct stat st{};
    if (!host.empty() && ::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(host.c_str(), W_OK) == 0)
        ::unlink(host.c_str());
}

}  // namespace

int tarvpage_main(int argc, char** argv) {
    plat::Config cfg;
    std::string error;
    if (!plat::config_load_for_tool(cfg, error)) {
        std::fprintf(stderr, "tarvpage: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string output;
    const int code = run(args, cfg, output, error);
    if (code != 0) {
        // output is still empty if the command line was refused or the output was the input; then
        // nothing is removed.
        if (!output.empty()) remove_output(output);
        std::fprintf(stderr, "tarvpage: %s\n", error.c_str());
    }
    return code;
}

}  // namespace tarvpage

int main(int argc, char** argv) { return tarvpage::tarvpage_main(argc, argv); }
