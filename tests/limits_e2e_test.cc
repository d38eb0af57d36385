// korven under the resource limits an operator or a service manager may
// set: a file-size limit on the files its streams go to. Each ends in
// korven's own way, with its text and status, never in a signal that
// leaves no word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

using harness::BoardDir;
using harness::countingBoard;
using harness::countingReport;

const std::vector<std::string> kTotals = {"w", "-t"};

// Skips the test unless prlimit (util-linux) can set the limits.
#define SKIP_WITHOUT_PRLIMIT()                                                              \
  do {                                                                                      \
    KORVEN_SKIP_ON_WINDOWS("POSIX resource limits");                                        \
    if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed"; \
  } while (false)

// ---------------------------------------------------------------------------
// A file-size limit (ulimit -f) reached by standard output is a write
// error like a full disk: status 1 and the system's reason, with what fit
// in the file kept. Reached by the error stream, it stops the progress
// there, as an error stream that takes nothing does, and the report is
// printed.

constexpr int kSizeLimit = 20480;

struct FileSizeCase {
  const char* name;
  int users;
  bool report_to_file;  // else the error stream alone goes to a file, the report to a pipe
};

void PrintTo(const FileSizeCase& c, std::ostream* os) { *os << c.name; }

class FileSizeLimit : public ::testing::TestWithParam<FileSizeCase> {};

TEST_P(FileSizeLimit, EndsAsAWriteErrorDoes) {
  SKIP_WITHOUT_PRLIMIT();
  const FileSizeCase& c = GetParam();
  BoardDir dir;
  dir.writeBoard(countingBoard(c.users));
  const std::string report = countingReport(c.users);
  const std::string progress = harness::progress(c.users + 1);
  harness::Run run;
  run.args = kTotals;
  run.wrapper = {"/usr/bin/prlimit", "--fsize=" + std::to_string(kSizeLimit), "--"};
  const std::string report_file = dir.root() + "/report";
  if (c.report_to_file) {
    run.streams.stdout_path = report_file;
  } else {
    run.streams.out_to_pipe = true;
  }
  harness::Result r = dir.run(run);
  if (c.report_to_file) {
    ASSERT_GT(report.size(), static_cast<std::size_t>(kSizeLimit));
    ASSERT_LT(progress.size() + 100, static_cast<std::size_t>(kSizeLimit));
    EXPECT_TRUE(harness::isOutputError(r.err, progress, EFBIG)) << r.err.size() << " bytes on the error stream";
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir.read("../report") == report.substr(0, kSizeLimit));
  } else {
    ASSERT_GT(progress.size(), static_cast<std::size_t>(kSizeLimit));
    EXPECT_TRUE(r.out == report) << r.out.size() << " bytes of the report";
    EXPECT_TRUE(r.err == progress.substr(0, kSizeLimit)) << r.err.size() << " bytes of progress";
    EXPECT_EQ(r.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimit,
                         ::testing::Values(FileSizeCase{"Report", 1000, true},
                                           FileSizeCase{"Progress", 4000, false}),
                         [](const ::testing::TestParamInfo<FileSizeCase>& info) {
                           return info.param.name;
                         });

}  // namespace
