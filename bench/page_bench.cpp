// Printing page 1 of a report with every field of pages A to E filled, as a P
// command does it: the page image built from the position table (mappage)
// and sent line by line through the output channel (print_page), to a
// printer device that is a file, with and without a left margin, and to a
// plain output file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "form/form.h"
#include "platform/devices.h"
#include "platform/dosfs.h"
#include "platform/launch_block.h"
#include "print/output.h"
#include "print/page_map.h"
#include "print/printer_tables.h"
#include "print/state.h"

namespace {

// Pairs of field id and text. Setup turns each id into a field number and stores the text. The
// long entries are several literals that the compiler joins into one string, so only the comma
// after the id separates the two members of a pair.
const char* const kValues[][2] = {
    {"A-1-1", "ACME MORTGAGE COMPANY"}, {"A-1-2", "ORD-4711"}, {"A-1-3", "JOHN Q. PUBLIC"},
    {"A-1-4", "OHIO"}, {"A-1-5", "123 MAIN STREET, SPRINGFIELD"}, {"A-1-6", "JUNE 1, 1992"},
    {"A-1-7", "JUNE 5, 1992"}, {"B-1-1", "X"}, {"B-1-4", "125000"}, {"B-1-5", "119500"},
    {"B-1-6", "COUNTY RECORDS"}, {"B-1-7", "X"}, {"B-1-9", "01/15/1990"}, {"B-1-10", "03/02/1988"},
    {"B-1-11", "98500"}, {"B-1-12", "1250000"}, {"B-1-13", "11/30/1991"}, {"B-1-14", "07/04/1987"},
    {"B-1-15", "150K"}, {"B-1-16", "0"}, {"B-1-17", "05/05/1985"}, {"B-1-18", "12/31/1984"},
    {"B-1-19", "-1234"}, {"B-1-20", "77000"}, {"B-1-21", "6"},
    {"C-1-1",
     "THE PRESENT IMPROVEMENTS ARE A LEGAL NONCONFORMING USE; THE DWELLING WAS BUILT BEFORE THE "
     "ZONING ORDINANCE WAS ADOPTED AND MAY BE RE-BUILT IF DESTROYED, AS CONFIRMED BY THE COUNTY'S "
     "OFFICE."},
    {"C-1-2", "YES, BOTH ARE COMMON"}, {"C-1-3", "NONE NOTED"}, {"C-1-4", "NONE"},
    {"C-1-5", "NONE"}, {"C-1-6", "SLIGHT"},
    {"D-1-1",
     "ALL THREE SALES ARE THE MOST RECENT CLOSED SALES OF SIMILAR RANCH HOMES WITHIN ONE MILE OF "
     "THE SUBJECT. SALE 2 REQUIRED A GROSS ADJUSTMENT OF 27% FOR ITS LARGER SITE AND POOL, BUT IT "
     "IS THE ONLY SALE ON THE SAME STREET. NO OTHER SALES OF THIS SIZE CLOSED IN THE NEIGHBORHOOD "
     "DURING THE LAST TWELVE MONTHS."},
    {"D-2-1",
     "SALE 3 CLOSED SEVEN MONTHS AGO; IT WAS USED BECAUSE IT IS THE ONLY TWO-STORY HOME WITH A "
     "FULL BASEMENT THAT SOLD IN THE SUBDIVISION. NEWER SALES ARE SPLIT-LEVEL HOMES ACROSS THE "
     "HIGHWAY, IN ANOTHER SCHOOL DISTRICT, AND WOULD NEED LARGER ADJUSTMENTS THAN THE TIME "
     "ADJUSTMENT OF 3% APPLIED TO SALE 3 HERE."},
    {"D-3-1", "YES, ABOUT 25%"}, {"D-3-2", "NO"},
    {"D-3-3",
     "THE INCOME APPROACH WAS NOT USED: SINGLE-FAMILY HOMES IN THIS AREA ARE RARELY RENTED, AND "
     "NO RELIABLE RENT DATA WAS FOUND. COST AND SALES WERE USED."},
    {"E-1-1", "JANE APPRAISER, SRA"}, {"E-1-3", "JUNE 5, 1992"},
};

// The printer's newline command, as docommand() runs a C line.
int run_command(const char* c) { return c[0] == 'C' ? prtstr(c + 1) : 0; }

// Holds what the print code needs for as long as the process runs: the drive, the launch block,
// the filled fields, one current printer and the hooks. The output is not opened here. That is
// left to reopen(), because the output file name differs from benchmark to benchmark.
struct Setup {
    std::string root;
    uint8_t block[plat::kLaunchBlockSize] = {};
    Setup() {
        char t[] = "/tmp/tarv-bench-XXXXXX";
        if (!::mkdtemp(t)) std::abort();
        root = t;
        std::filesystem::create_directories(root + "/OUT");
        plat::dosfs_map_drive('C', root);
        plat::dosfs_set_current_drive('C');
        uint8_t* d = block + plat::lb::kHeadSize;
        // Two bytes are the digit and its terminating zero. A second copy goes eight bytes further
        // on.
        std::memcpy(d + plat::lb::kZeroText, "0", 2);
        std::memcpy(d + plat::lb::kZeroText + 8, "0", 2);
        launch_set_block(block);
        alloc_field_values();
        // A value that can't be stored ends the program, so the timings are never taken from a
        // partly filled page.
        for (const auto& v : kValues)
            if (!set_field_value(*field_by_number(field_id_to_number(v[0])), v[1])) std::abort();
        // The device leads to a DOS path on the mapped drive, which is OUT/LPT1.TXT under root,
        // the first of the two files that reopen() removes.
        plat::devices_map("LPT1", "file:C:\\OUT\\LPT1.TXT");
        printers.current.number = 1;
        printers.current.device = "LPT1";
        printers.current.type = kContinuousPrinter;
        // run_command() looks at the first character: 'C' matches, so prtstr() gets the rest,
        // "\r\n", and that is what ends a line. A command with another first letter would print
        // nothing and return 0.
        printers.current.commands[pc_newline] = "C\r\n";
        prt_hooks.run_command = run_command;
        // A fatal print error ends the process, so no timing is reported for a run that failed
        // this way.
        prt_hooks.fatal = [](const char*) { std::abort(); };
    }
    ~Setup() {
        // The output is closed before the directory that holds its file is removed.
        if (prt.open) prtclose();
        free_field_values();
        launch_set_block(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Starts the output again empty, so that the file does not grow without
    // end over the iterations.
    void reopen() {
        // Closing comes first: a file removed while still open would go on taking the output under
        // no name. A file that does not exist yet is no error for remove(), and the error code
        // overload keeps other failures from throwing.
        if (prt.open) prtclose();
        std::error_code ec;
        for (const char* f : {"/OUT/LPT1.TXT", "/OUT/PAGES.TXT"})
            std::filesystem::remove(root + f, ec);
        if (prtopen() != 0) std::abort();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// The shared loop of the three print benchmarks. An empty output_file selects the printer device.
// Each iteration maps page 1 afresh and then prints it, so the figure includes the mapping that
// BM_MapPage measures alone.
void print_pages(benchmark::State& state, const char* output_file, int margin) {
    Setup& s = setup();
    // Both settings are in place before the output is opened and the first page is mapped.
    st.output_file = output_file;
    st.left_margin = margin;
    s.reopen();
    long pages = 0;
    for (auto _ : state) {
        mappage(1);
        benchmark::DoNotOptimize(print_page());
        // After pages 1000, 2000 and so on the file is started again, so it holds at most 1000
        // pages. The timer is stopped meanwhile, and the deletion and reopening do not count.
        if (++pages % 1000 == 0) {
            state.PauseTiming();
            s.reopen();
            state.ResumeTiming();
        }
    }
    prtclose();
    // The print state is global, so the file name and margin are put back for whichever benchmark
    // runs next.
    st.output_file.clear();
    st.left_margin = 0;
    state.SetItemsProcessed(state.iterations());
}

// Needs the filled fields but no open output, so it calls setup() without reopen().
void BM_MapPage(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        mappage(1);
        // Handing one entry of the finished map to the library keeps the compiler from treating
        // the result as unused.
        benchmark::DoNotOptimize(pmap.line_end[74]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapPage);

void BM_PrintPageToPrinterDevice(benchmark::State& state) { print_pages(state, "", 0); }
BENCHMARK(BM_PrintPageToPrinterDevice);

void BM_PrintPageWithLeftMargin(benchmark::State& state) { print_pages(state, "", 16); }
BENCHMARK(BM_PrintPageWithLeftMargin);

void BM_PrintPageToOutputFile(benchmark::State& state) {
    // With drive C mapped to root this is OUT/PAGES.TXT, the second file that reopen() removes.
    print_pages(state, "C:\\OUT\\PAGES.TXT", 0);
}
BENCHMARK(BM_PrintPageToOutputFile);

}  // namespace

BENCHMARK_MAIN();
