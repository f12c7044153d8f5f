// Printing from the file selector, through tarvrun, pkor and the files they
// leave: marked reports as one queue on the text printer, and the preview on
// the PostScript printer turned into a PDF.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dosfs.h"
#include "platform/process.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/temp_drive.h"
#include "tools/tarvrun/tarvrun.h"

namespace fs = std::filesystem;
using test_support::slurp;

namespace {

// Printer 1 the shipped text printer on PRN; printer 2 a PostScript printer
// writing to a file, whose start command copies a prolog that shows the text
// after it line by line.
const char* const kPrinterFile =
    "V 110787\n"
    "N 1 0 0 0\n"
    "N 2 0 0 0\n"
    "N 0 0 0 0\nN 0 0 0 0\nN 0 0 0 0\n*\n"
    "T F\nT 1\nT N\nT N\nT N\n*\n"
    "T Plain text printer\nT PRN\n"
    "C 0\nC 12\nC 0\nC 0\nC 0\nC 13 10\nC 12\nC 0\nC 0\nC 0\nC 0\nN 0 0 0 0\n*\n"
    "T PostScript test printer\nT C:\\OUT\\PREVIEW.PS\n"
    "B C:\\TEXT\\PROLOG.PS\nC 0\nC 0\nC 0\nC 0\nC 13 10\nC 12\nC 0\nC 0\nC 0\nC 0\nN 0 0 3 0\n*\n"
    "*\n"
    "T Plain\n*\nT Plain\n*\nT Single sheets\n*\nT Plain paper\n*\n";

const char* const kProlog =
    "%!PS\n"
    "/Courier findfont 9 scalefont setfont\n"
    "/y 760 def /buf 4096 string def\n"
    "{ currentfile buf readline not { pop exit } if\n"
    "  72 y moveto show /y y 11 sub def\n"
    "  y 40 lt { showpage /y 760 def } if } loop\n"
    "showpage\n";

// Item A copies the report's print data file (its values, one a line) to
// the printer: what reaches the printer tells which report printed.
const char* const kItemA =
    " test script of item A\n"
    "V 110787\n"
    "T Whole report\n"
    "T Print data\n"
    "N 1 1 0 0 0\n"
    "B &DATPATH&&FILE&.KOS\n"
    "C 12\n"
    "*\n";

class SelectorPrinting : public test_support::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        inst.put("C:\\PAK\\TARV.PCD", kPrinterFile);
        inst.put("C:\\PAK\\KOR-A.PAK", kItemA);
        // A queue prints item C when there is one: without the extra script
        // it prints this item A.
        fs::remove(inst.host("C:\\PAK\\KOR-X.PAK"));
        inst.put("C:\\TEXT\\PROLOG.PS", kProlog);
        report("ALPHA.KOR", "Alpha Savings Bank");
        report("BETA.KOR", "Beta Trust Company");
    }
    void report(const std::string& name, const std::string& lender) {
        const std::string text = inst.tmp.path + "/" + name + ".txt";
        std::ofstream(text) << "G-1-12 = " << lender << "\n";   // in the print data file
        ASSERT_EQ(test_support::run({test_support::bin("mkreport"), text, inst.host("C:\\DATA\\" + name)}, {}),
                  0);
    }
    test_support::Session session(const std::string& keys) const {
        test_support::SessionOptions opt;
        opt.env = {"DISPLAY=", "WAYLAND_DISPLAY="};   // no viewer opens
        return inst.session("", keys, opt);
    }
    bool queue_left() const {
        for (const auto& e : fs::directory_iterator(inst.host("C:\\DATA")))
            if (e.path().extension() == ".Q") return true;
        return false;
    }
};

TEST_F(SelectorPrinting, MarkedReportsPrintInTheOrderShownAndTheQueueGoes) {
    // The list: DEFAULTS, ALPHA (under the bar), BETA, DEMO. Mark BETA
    // first, then ALPHA: the list's order counts, not the marking's.
    const auto s = session("Down Space Up Up Space p q");
    ASSERT_EQ(s.code, 0) << s.err;
    ASSERT_EQ(s.runs.size(), 1u) << s.run_log;
    EXPECT_EQ(s.runs[0].command.rfind("C:\\BIN\\PKOR ~PQ", 0), 0u) << s.runs[0].command;
    EXPECT_EQ(s.runs[0].exit, "0");
    const std::string printed = inst.read("C:\\OUT\\PRN.TXT");
    const size_t alpha = printed.find("Alpha Savings Bank"), beta = printed.find("Beta Trust Company");
    ASSERT_NE(alpha, std::string::npos) << printed;
    ASSERT_NE(beta, std::string::npos) << printed;
    EXPECT_LT(alpha, beta);
    EXPECT_EQ(printed.find("Morrow Appraisal Services"), std::string::npos) << "DEMO was not marked";
    EXPECT_FALSE(queue_left());
    const auto* marked = s.find("2 reports marked");
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->at(5, 1), U'\u221A') << marked->text();   // the check mark before ALPHA
}

TEST_F(SelectorPrinting, WithoutMarksTheReportUnderTheBarPrints) {
    const auto s = session("Down p q");
    ASSERT_EQ(s.code, 0) << s.err;
    const std::string printed = inst.read("C:\\OUT\\PRN.TXT");
    EXPECT_NE(printed.find("Beta Trust Company"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Alpha Savings Bank"), std::string::npos);
    EXPECT_FALSE(queue_left());
    // Back at the selector after the print.
    EXPECT_TRUE(s.last().has("KORVALE File Selector")) << s.last().text();
}

TEST_F(SelectorPrinting, PreviewLeavesThePdfBesideThePrinterFile) {
    // An earlier job in the printer's file is not part of the preview.
    inst.put("C:\\OUT\\PREVIEW.PS", std::string(kProlog) + "Earlier Job Line\n");
    const auto s = session("v q");
    ASSERT_EQ(s.code, 0) << s.err;
    ASSERT_EQ(s.runs.size(), 1u) << s.run_log;
    EXPECT_EQ(s.runs[0].command, "C:\\BIN\\PKOR ALPHA.KOR " + tarvrun::preview_stateline());
    EXPECT_NE(inst.read("C:\\OUT\\PREVIEW.PS").find("Alpha Savings Bank"), std::string::npos);
    std::string gs;
    if (std::system("command -v gs >/dev/null 2>&1") != 0) {
        ASSERT_NE(s.find("Ghostscript (gs) is not installed"), nullptr) << s.last().text();
        GTEST_SKIP() << "Ghostscript (gs) is not installed: the PDF step is not tried";
    }
    const std::string pdf = inst.read("C:\\OUT\\ALPHA.PDF");
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u) << s.last().text();
    EXPECT_NE(s.find("The preview of ALPHA.KOR is C:\\OUT\\ALPHA.PDF"), nullptr) << s.last().text();
    // No work files stay beside it.
    for (const auto& e : fs::directory_iterator(inst.host("C:\\OUT")))
        EXPECT_NE(e.path().filename().string().rfind(".preview", 0), 0u) << e.path();
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: the PDF's text is not read";
    const std::string txt = inst.tmp.path + "/alpha.txt";
    ASSERT_EQ(test_support::run({"/usr/bin/env", "pdftotext", "-layout", inst.host("C:\\OUT\\ALPHA.PDF"), txt}, {}),
              0);
    const std::string text = slurp(txt);
    EXPECT_NE(text.find("Alpha Savings Bank"), std::string::npos) << text;
    EXPECT_EQ(text.find("Earlier Job Line"), std::string::npos) << text;
}

TEST_F(SelectorPrinting, PreviewWithoutThePrinterSaysWhy) {
    // The shipped printer file of this test has one printer only.
    std::string one = kPrinterFile;
    one.replace(one.find("N 2 0 0 0"), 9, "N 0 0 0 0");
    inst.put("C:\\PAK\\TARV.PCD", one);
    const auto s = session("v q");
    ASSERT_EQ(s.code, 0) << s.err;
    EXPECT_TRUE(s.runs.empty()) << s.run_log;
    EXPECT_NE(s.find("The preview prints on printer 2"), nullptr) << s.last().text();
    // A printer on a device is followed to its file; one that goes nowhere is refused.
    std::string on_device = kPrinterFile;
    on_device.replace(on_device.find("C:\\OUT\\PREVIEW.PS"), 17, "COM2");
    inst.put("C:\\PAK\\TARV.PCD", on_device);
    const auto refused = session("v q");
    EXPECT_TRUE(refused.runs.empty()) << refused.run_log;
    EXPECT_NE(refused.find("No preview: printer 2 writes to COM2, not to a file"), nullptr) << refused.last().text();
    inst.setting("COM2", "file:C:\\OUT\\COM2.PS");
    const auto followed = session("v q");
    ASSERT_EQ(followed.runs.size(), 1u) << followed.run_log;
    EXPECT_NE(inst.read("C:\\OUT\\COM2.PS").find("Alpha Savings Bank"), std::string::npos);
}

// Without Ghostscript the user is told, and where the PostScript is.
class PreviewFinish : public test_support::TempDrive {};

TEST_F(PreviewFinish, MissingGhostscriptIsSaid) {
    put("OUT/PREVIEW.PS", "%!PS\n");
    tarvrun::SelectorWork work;
    tarvrun::SelectorWork::Preview p;
    p.report = "ALPHA.KOR";
    p.output = "C:\\OUT\\PREVIEW.PS";
    p.output_host = root + "/OUT/PREVIEW.PS";
    p.start = 0;
    work.preview = p;
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    plat::process_unmap_all();
    ::setenv("PATH", root.c_str(), 1);
    const std::string message = tarvrun::finish_selector_work(work);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(message, "Ghostscript (gs) is not installed: no PDF; the PostScript is in C:\\OUT\\PREVIEW.PS");
    EXPECT_FALSE(work.preview);
    EXPECT_FALSE(fs::exists(root + "/OUT/ALPHA.PDF"));
    // Nothing new in the printer's file: nothing to show.
    work.preview = p;
    work.preview->start = 5;
    EXPECT_EQ(tarvrun::finish_selector_work(work),
              "The preview of ALPHA.KOR printed nothing into C:\\OUT\\PREVIEW.PS");
}

// A queue file left by a launcher killed mid-job goes the next time a queue
// is written; one whose launcher still prints from it, or one just made,
// stays.
TEST(QueueSweep, RemovesOnlyQueuesNobodyHolds) {
    test_support::TempDir dir;
    const auto put = [&](const char* name, int age) {
        const std::string p = dir.path + "/" + name;
        std::ofstream(p) << "DEMO.KOR\r\n";
        const auto t = fs::file_time_type::clock::now() - std::chrono::seconds(age);
        fs::last_write_time(p, t);
        return p;
    };
    const std::string stale = put("~PQ0AB12.Q", 3600);
    const std::string held = put("~PQ0AB13.Q", 3600);
    const std::string young = put("~PQ0AB14.Q", 0);
    const std::string other = put("REPORT.Q", 3600);
    // Another launcher, still printing from `held`.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(held.c_str(), O_RDWR);
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        ::fcntl(fd, F_SETLKW, &fl);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(tarvrun::sweep_stale_queues(dir.path, 60), 1);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(other));
    // Its launcher gone, the held one is stale too.
    EXPECT_EQ(tarvrun::sweep_stale_queues(dir.path, 60), 1);
    EXPECT_FALSE(fs::exists(held));
}

}  // namespace
