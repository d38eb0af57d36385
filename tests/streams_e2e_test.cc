// Standard output and the error stream as operators wire them: one file or
// pipe for both, a terminal, a non-blocking pipe with a slow reader, a
// device that takes nothing; and the abnormal end when memory runs out
// anywhere, not only at the ranking table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

using harness::BoardDir;

// Record 0 is the sysop; record i (1 to users) has i message writes in all.
board::Board countingBoard(int users) {
  board::Board b;
  b.users.emplace_back();
  for (int i = 1; i <= users; ++i) {
    board::User u;
    u.handle = "user" + std::to_string(i);
    u.total.counters[0] = i;
    b.users.push_back(u);
  }
  return b;
}

// The report of countingBoard(users) for "w -t": the last user first.
std::string countingReport(int users) {
  std::vector<std::string> rows;
  std::int64_t total = 0;
  for (int i = users; i >= 1; --i) {
    char id[16];
    std::snprintf(id, sizeof id, "KT%06d", i);
    rows.push_back(harness::row(users - i + 1, std::to_string(i), id, "user" + std::to_string(i)));
    total += i;
  }
  return harness::report(rows, std::to_string(total));
}

const std::vector<std::string> kTotals = {"w", "-t"};

// ---------------------------------------------------------------------------
// Both streams on one descriptor, as "korven > FILE 2>&1" or "korven 2>&1 | less" give:
// the progress comes first, and the report's first line end ends its line.

class SharedDescriptor : public ::testing::TestWithParam<bool> {};

TEST_P(SharedDescriptor, ProgressThenReport) {
  BoardDir dir;
  dir.writeBoard(countingBoard(3));
  harness::Run run;
  run.args = kTotals;
  run.streams.err_with_out = true;
  run.streams.out_to_pipe = GetParam();
  harness::Result r = dir.run(run);
  EXPECT_EQ(r.out, harness::progress(4) + countingReport(3));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, SharedDescriptor, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Pipe" : "File";
                         });

// ---------------------------------------------------------------------------
// A non-blocking standard output whose reader is slow: korven waits for it,
// and the whole report arrives.

TEST(NonBlockingOutput, SlowReaderGetsTheWholeReport) {
  constexpr int kUsers = 3000;  // a report of about 130 KiB, twice a pipe's capacity
  BoardDir dir;
  dir.writeBoard(countingBoard(kUsers));
  harness::Run run;
  run.args = kTotals;
  run.streams.out_to_pipe = true;
  run.streams.pipe_nonblocking = true;
  run.streams.pipe_read_delay_ms = 300;
  harness::Result r = dir.run(run);
  EXPECT_TRUE(r.out == countingReport(kUsers)) << r.out.size() << " bytes arrived";
  EXPECT_EQ(r.err, harness::progress(kUsers + 1));
  EXPECT_EQ(r.status, 0);
}

// ---------------------------------------------------------------------------
// The error stream on a terminal shows each progress text as it is
// written: one write per text, not one at the end. strace counts them.

TEST(TerminalProgress, EachTextIsWrittenAtOnce) {
  KORVEN_SKIP_ON_WINDOWS("a POSIX terminal traced by strace; the Windows console has a case of its own");
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  BoardDir dir;
  dir.writeBoard(countingBoard(3));
  const std::string log = dir.root() + "/writes";
  harness::Run run;
  run.args = kTotals;
  run.streams.err_on_terminal = true;
  run.env = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak checker cannot work under strace
  run.wrapper = {"/usr/bin/strace", "-qq", "-e", "trace=write", "-e", "signal=none", "-o", log};
  harness::Result r = dir.run(run);
  std::ifstream in(log);
  if (!in) GTEST_SKIP() << "strace cannot trace here";
  std::vector<std::string> progress_writes;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("write(2, ", 0) == 0) progress_writes.push_back(line.substr(0, line.find(',', 9)));
  }
  std::vector<std::string> expected;
  for (int i = 0; i <= 4; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "write(2, \"\\r#%04d\"", i);
    expected.push_back(text);
  }
  EXPECT_EQ(progress_writes, expected);
  EXPECT_EQ(r.err, harness::progress(4));
  EXPECT_EQ(r.out, countingReport(3));
  EXPECT_EQ(r.status, 0);
}

// ---------------------------------------------------------------------------
// The system-file error when standard output takes nothing: status 255
// all the same, nothing on the error stream.

TEST(SystemFileErrorOutput, UnwritableOutputKeepsTheStatus) {
  BoardDir dir;
  harness::Run run;
  run.streams.stdout_path = "/dev/full";
  harness::Result r = dir.run(run);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 255);
}

// ---------------------------------------------------------------------------
// Memory running out anywhere, at any size of the address space that lets
// the program start: the abnormal end (its text and status 3) or, with
// enough memory, the whole report; never a crash or the C++ library's own
// message. The smallest sizes run out inside the library's allocations,
// before the error stream exists.

TEST(OutOfMemory, EveryLimitEndsAbnormallyOrReports) {
#ifdef KORVEN_TEST_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limits leave";
#endif
  KORVEN_SKIP_ON_WINDOWS("the limits are set with ulimit -v, under which wine cannot start");
  constexpr int kUsers = 2000;
  BoardDir dir;
  dir.writeBoard(countingBoard(kUsers));
  const std::string abnormal = "Abnormal program termination\r\n";
  int abnormal_ends = 0;
  int reports = 0;
  int quiet_abnormal_ends = 0;  // before any progress was written
  for (int kib = 1000; kib <= 16000; kib += 20) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    harness::Result r = harness::runProgram(
        "/bin/sh", {"/bin/sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec ./korven w -t"},
        {"PATH=/usr/bin:/bin"}, dir.path());
    if (r.status == 127) continue;  // too little even to load the program
    if (r.status == 0) {
      ++reports;
      EXPECT_TRUE(r.out == countingReport(kUsers));
      EXPECT_EQ(r.err, harness::progress(kUsers + 1));
      continue;
    }
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_GE(r.err.size(), abnormal.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - abnormal.size()), abnormal);
    std::string before = r.err.substr(0, r.err.size() - abnormal.size());
    EXPECT_EQ(before, harness::progress(kUsers + 1).substr(0, before.size()));
    ++abnormal_ends;
    if (before.empty()) ++quiet_abnormal_ends;
  }
  EXPECT_GT(abnormal_ends, 0) << "no limit was low enough";
  EXPECT_GT(quiet_abnormal_ends, 0) << "no limit ran out before the collection";
  EXPECT_GT(reports, 0) << "no limit was high enough";
}

}  // namespace
