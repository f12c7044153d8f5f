// The shipped queue script: with queuing switched on in the configuration
// menu, item A queues the report in C:\DATA\QUEUE.Q instead of printing it,
// and the print program started on QUEUE.Q prints the whole report.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program.h"

namespace {

class QueuePakProgram : public test_support::ProgramTest {};

TEST_F(QueuePakProgram, QueuedByItemAAndPrintedFromTheQueue) {
    test_support::Session s = inst.session("pkor DEMO.KOR", "S Q Esc Enter Enter F3 Y q");
    ASSERT_EQ(s.code, 0) << s.run_log << s.err;
    EXPECT_NE(s.find("DEMO.KOR is queued in C:\\DATA\\QUEUE.Q"), nullptr);
    EXPECT_EQ(inst.read("C:\\DATA\\QUEUE.Q"), "DEMO.KOR\r\n");
    EXPECT_FALSE(inst.exists("C:\\OUT\\PRN.TXT"));

    s = inst.session("pkor QUEUE.Q", "q");
    ASSERT_EQ(s.code, 0) << s.run_log << s.err;
    const std::string printed = inst.read("C:\\OUT\\PRN.TXT");
    const size_t form = printed.find("HSB-24-0173");
    const size_t invoice = printed.find("Amount Due:", form);
    const size_t custom = printed.find("RA Rural Residential", invoice);
    EXPECT_NE(custom, std::string::npos) << printed;
    // Printed once: the walk does not queue it again.
    EXPECT_EQ(printed.find("Amount Due:", invoice + 1), std::string::npos);
    EXPECT_EQ(inst.read("C:\\DATA\\QUEUE.Q"), "DEMO.KOR\r\n");
}

}  // namespace
