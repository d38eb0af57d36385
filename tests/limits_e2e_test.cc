// korven under the resource limits an operator or a service manager may
// set: a file-size limit on the files its streams go to, a small stack
// and a small address space. Each ends in korven's own way, with its text and status, never
// in a signal that leaves no word.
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
#define SKIP_WITHOUT_PRLIMIT()                                                             \
  do {                                                                                     \
    KORVEN_SKIP_ON_WINDOWS("POSIX resource limits");                                       \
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
    EXPECT_TRUE(harness::isOutputError(r.err, progress, EFBIG))
        << r.err.size() << " bytes on the error stream";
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
                         [](const ::testing::TestParamInfo<FileSizeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A stack of 32 KiB, where cat, ls and iconv still run: korven keeps its
// large buffers elsewhere, and prints every kind of report in full.

struct StackCase {
  const char* name;
  std::vector<std::string> args;
  int status;
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

class SmallStack : public ::testing::TestWithParam<StackCase> {};

TEST_P(SmallStack, RunsAsWithAnyStack) {
  SKIP_WITHOUT_PRLIMIT();
#ifdef KORVEN_TEST_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer's own frames need more stack";
#endif
  // Several output blocks of rows with counts and with durations, sorted
  // in two passes.
  constexpr int kUsers = 5000;
  board::Board b = countingBoard(kUsers);
  for (std::size_t i = 1; i < b.users.size(); ++i) {
    b.users[i].total.counters[userfile::kAccessSeconds] = static_cast<std::int32_t>(i * 3607);
  }
  BoardDir dir;
  dir.writeBoard(b);
  harness::Run plain;
  plain.args = GetParam().args;
  harness::Result expected = dir.run(plain);
  ASSERT_EQ(expected.status, GetParam().status);
  if (GetParam().args == kTotals) {
    ASSERT_TRUE(expected.out == countingReport(kUsers));
  }
  harness::Run run = plain;
  run.wrapper = {"/usr/bin/prlimit", "--stack=32768", "--"};
  harness::Result r = dir.run(run);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_TRUE(r.out == expected.out) << r.out.size() << " bytes on standard output";
  EXPECT_TRUE(r.err == expected.err) << r.err.size() << " bytes on the error stream";
}

INSTANTIATE_TEST_SUITE_P(Limits, SmallStack,
                         ::testing::Values(StackCase{"Counts", {"w", "-t"}, 0},
                                           StackCase{"Durations", {"t", "-t"}, 0},
                                           StackCase{"Usage", {"x"}, 255}),
                         [](const ::testing::TestParamInfo<StackCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A large sparse ID.DAT of few nonzero values under a small address space
// (ulimit -v 40000): the tables hold the rows they get, not room for every
// record, so the board is ranked where it ended abnormally before, in one
// ranking and in the nine of --all alike. (A
// board that could not be ranked in all the memory there is, if every
// record counted, still ends abnormally at once: see the huge sparse
// files among the user file cases.)

struct SparseCase {
  const char* name;
  int counting_users;  // records 1 to this many count, as countingBoard's
  std::vector<std::string> args;
};

void PrintTo(const SparseCase& c, std::ostream* os) { *os << c.name; }

class SparseBoard : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseBoard, IsRankedInASmallAddressSpace) {
  SKIP_WITHOUT_PRLIMIT();
#ifdef KORVEN_TEST_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
  constexpr std::int64_t kRecords = 1000000;
  const int users = GetParam().counting_users;
  BoardDir dir;
  board::Board b = countingBoard(users);
  dir.writeBoard(b);
  const std::string path = dir.file("ID.DAT");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kRecords * 2048)), 0);

  // The harness's own run reads ID.DAT whole to compare it, which a file
  // of 2 GB makes slow; this case runs korven directly.
  harness::Run run;
  run.args = GetParam().args;
  run.fake_time = "@2026-03-31 12:00:00";  // the JSON document's moment
  harness::Result unlimited =
      harness::runProgram(dir.program(run), dir.arguments(run), dir.environment(run), dir.path());
  if (run.args == kTotals) {
    ASSERT_TRUE(unlimited.out == (users == 0 ? harness::report({}, "0") : countingReport(users)))
        << unlimited.out.size() << " bytes of the report";
  }
  run.wrapper = {"/usr/bin/prlimit", "--as=" + std::to_string(40000 * 1024), "--"};
  harness::Result r =
      harness::runProgram(dir.program(run), dir.arguments(run), dir.environment(run), dir.path());
  EXPECT_EQ(r.status, 0) << r.err.substr(r.err.size() < 40 ? 0 : r.err.size() - 40);
  EXPECT_TRUE(r.out == unlimited.out)
      << r.out.size() << " bytes of the output, " << unlimited.out.size() << " without the limit";
  EXPECT_TRUE(r.err == harness::progress(kRecords)) << r.err.size() << " bytes on the error stream";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SparseBoard,
    ::testing::Values(SparseCase{"AllZero", 0, kTotals}, SparseCase{"FirstRecordsCount", 20000, kTotals},
                      SparseCase{"AllZeroAll", 0, {"--all", "-t"}},
                      SparseCase{"AllZeroAllJson", 0, {"--json", "--all", "-t"}},
                      SparseCase{"FirstRecordsCountAll", 20000, {"--all", "-t"}},
                      SparseCase{"FirstRecordsCountAllTop", 20000, {"--top=1", "--all", "-t"}}),
    [](const ::testing::TestParamInfo<SparseCase>& info) { return info.param.name; });

}  // namespace
