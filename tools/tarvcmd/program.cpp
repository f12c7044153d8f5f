// The program: "COMMAND /C line" runs one line; without /C it reads lines
// from its standard input until EXIT or the end of the input.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ascii.h"
#include "platform/config.h"
#include "platform/dosfs.h"
#include "platform/process.h"
#include "tools/tarvcmd/internal.h"

namespace tarvcmd {

namespace {

// Unbuffered on purpose: what a command line does not consume stays on fd 0 for the next command
// or program. A read error counts as the end of input.
long read_stdin(char* buf, size_t n) {
    for (;;) {
        ssize_t r = ::read(0, buf, n);
        if (r < 0 && errno == EINTR) continue;
        return r < 0 ? 0 : long(r);
    }
}

// Flushes at once so this text comes before anything a program then writes to fd 1 itself.
bool write_stdout(const char* p, size_t n) {
    if (n == 0) return true;
    bool ok = std::fwrite(p, 1, n, stdout) == n;
    return std::fflush(stdout) == 0 && ok;
}

}  // namespace

int tarvcmd_main(int argc, char** argv) {
    std::string error;
    plat::Config cfg;
    if (!plat::config_load_for_tool(cfg, error)) {
        std::fprintf(stderr, "COMMAND: %s\n", error.c_str());
        return 2;
    }
    plat::process_ignore_interrupts();
    Io io;
    io.out = write_stdout;
    io.in = read_stdin;
    // These flags tell run_program that a program can use fds 0 and 1 as they are, without spools.
    io.out_is_stdout = io.in_is_stdin = true;

    // "/C" ends the switches; the rest, also glued to it ("/CDIR"), is the line.
    std::string line;
    bool have_c = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!have_c && a.size() >= 2 && a[0] == '/' && (a[1] == 'C' || a[1] == 'c')) {
            have_c = true;
            line = a.substr(2);
            continue;
        }
        // Joins with single blanks: "/CDIR" and "A:" become "DIR A:". Arguments before /C are
        // dropped, and a second /C is plain text.
        if (have_c) line += (line.empty() ? "" : " ") + a;
    }
    if (have_c) return run_line(line, io);

    say(io, "KORVALE command processor. Type EXIT to return.");
    for (;;) {
        std::string p = prompt();
        write_stdout(p.data(), p.size());
        std::string text;
        char c;
        // Tells an empty line from the end of input. A last line without a newline still runs, and
        // the next round then ends.
        bool got = false;
        while (read_stdin(&c, 1) == 1) {
            got = true;
            if (c == '\n') break;
            text += c;
        }
        if (!got) {
            say(io, "");
            return 0;
        }
        // Only the comparison with EXIT uses this trimmed copy; run_line gets the text as typed.
        std::string word = plat::ascii_upper(text);
        while (!word.empty() && (word.back() == ' ' || word.back() == '\r' || word.back() == '\t'))
            word.pop_back();
        while (!word.empty() && (word[0] == ' ' || word[0] == '\t')) word.erase(0, 1);
        if (word == "EXIT") return 0;
        run_line(text, io);
        say(io, "");
    }
}

}  // namespace tarvcmd
