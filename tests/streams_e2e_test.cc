// Standard output and the error stream as operators wire them: one file or
// pipe for both, a terminal, a non-blocking pipe with a slow reader, a
// device that takes nothing, streams that are closed or a pipe nobody
// reads (no data file takes a stream's place); and the abnormal end when
// memory runs out anywhere, not only at the ranking table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/expected_text.h"
#include "tests/harness.h"

namespace {

using harness::Result;
using fixtures::counts;
using fixtures::kPinnedTime;
using fixtures::userWith;
using fixtures::smallBoard;

using harness::BoardDir;
using harness::countingBoard;
using harness::countingReport;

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

// Runs korven w -t in dir's board under an address space of kib KiB.
harness::Result runUnderMemoryLimit(const BoardDir& dir, int kib) {
  return harness::runProgram("/bin/sh",
                             {"/bin/sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec ./korven w -t"},
                             {harness::ownPath()}, dir.path());
}

// Whether a run under an address-space limit never got to start: the
// shell could not execute it (127), or the kernel ended the exec with
// SIGSEGV (139) because the limit ran out after exec's point of no return,
// before the program ran, when nothing is written. A program that has
// started under a smaller limit has room for its image, so only before
// the first start (*started false) is 139 taken for that.
bool couldNotLoad(const harness::Result& r, bool* started) {
  bool not_loaded = r.status == 127 || (!*started && r.status == 139 && r.out.empty() && r.err.empty());
  if (!not_loaded) *started = true;
  return not_loaded;
}

// Checks that r is an abnormal end: status 3, no report, and the error
// stream ending in its text. Returns what came before that text.
std::string beforeAbnormalEnd(const harness::Result& r) {
  const std::string abnormal = "Abnormal program termination\r\n";
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.out, "");
  if (r.err.size() < abnormal.size() ||
      r.err.compare(r.err.size() - abnormal.size(), abnormal.size(), abnormal) != 0) {
    ADD_FAILURE() << "no abnormal end on the error stream: " << r.err;
    return "";
  }
  return r.err.substr(0, r.err.size() - abnormal.size());
}

TEST(OutOfMemory, EveryLimitEndsAbnormallyOrReports) {
#ifdef KORVEN_TEST_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
  KORVEN_SKIP_ON_WINDOWS("the limits are set with ulimit -v, under which wine cannot start");
  constexpr int kUsers = 2000;
  BoardDir dir;
  dir.writeBoard(countingBoard(kUsers));
  int abnormal_ends = 0;
  int reports = 0;
  int quiet_abnormal_ends = 0;  // before any progress was written
  bool started = false;
  for (int kib = 1000; kib <= 16000; kib += 20) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    harness::Result r = runUnderMemoryLimit(dir, kib);
    if (couldNotLoad(r, &started)) continue;  // too little even to load the program
    if (r.status == 0) {
      ++reports;
      EXPECT_TRUE(r.out == countingReport(kUsers));
      EXPECT_EQ(r.err, harness::progress(kUsers + 1));
      continue;
    }
    std::string before = beforeAbnormalEnd(r);
    EXPECT_EQ(before, harness::progress(kUsers + 1).substr(0, before.size()));
    ++abnormal_ends;
    if (before.empty()) ++quiet_abnormal_ends;
  }
  EXPECT_GT(abnormal_ends, 0) << "no limit was low enough";
  EXPECT_GT(quiet_abnormal_ends, 0) << "no limit ran out before the collection";
  EXPECT_GT(reports, 0) << "no limit was high enough";
}

// The same for the nine reports of --all on a board of 200,000 records,
// every one of which counts in every ranking: the tables, the reports
// made ahead on other threads and their sorts all want memory. Under
// each limit the run gives the whole output with status 0, or ends
// abnormally with status 3 after a part of it (never all of it).
TEST(OutOfMemory, EveryLimitGivesAllOfAllOrEndsAbnormally) {
#ifdef KORVEN_TEST_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
  KORVEN_SKIP_ON_WINDOWS("the limits are set with ulimit -v, under which wine cannot start");
  constexpr int kUsers = 2000;
  constexpr int kCopies = 100;
  BoardDir dir;
  dir.writeBoard(countingBoard(kUsers - 1));
  {
    // Record 0 and the users, again and again.
    std::string records = dir.read("ID.DAT");
    ASSERT_EQ(records.size(), std::size_t{kUsers} * 2048);
    std::ofstream file(dir.file("ID.DAT"), std::ios::binary | std::ios::trunc);
    for (int copy = 0; copy < kCopies; ++copy) file << records;
    ASSERT_TRUE(file.good());
  }
  auto run = [&dir](int kib) {
    std::string limit = kib == 0 ? "" : "ulimit -v " + std::to_string(kib) + " && ";
    return harness::runProgram("/bin/sh", {"/bin/sh", "-c", limit + "exec ./korven --all -t"},
                               {harness::ownPath()}, dir.path());
  };
  harness::Result whole = run(0);
  ASSERT_EQ(whole.status, 0);
  const std::string progress = harness::progress(kUsers * kCopies);
  ASSERT_TRUE(whole.err == progress);
  int abnormal_ends = 0;
  int reports = 0;
  bool started = false;
  for (int kib = 4000; kib <= 160000; kib += 4000) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    harness::Result r = run(kib);
    if (couldNotLoad(r, &started)) continue;  // too little even to load the program
    if (r.status == 0) {
      ++reports;
      EXPECT_TRUE(r.out == whole.out) << r.out.size() << " bytes of " << whole.out.size();
      EXPECT_TRUE(r.err == progress);
      continue;
    }
    ++abnormal_ends;
    const std::string abnormal = "Abnormal program termination\r\n";
    EXPECT_EQ(r.status, 3);
    EXPECT_LT(r.out.size(), whole.out.size());
    EXPECT_TRUE(whole.out.compare(0, r.out.size(), r.out) == 0) << "not the output's first bytes";
    ASSERT_GE(r.err.size(), abnormal.size());
    EXPECT_EQ(r.err.substr(r.err.size() - abnormal.size()), abnormal);
    std::string before = r.err.substr(0, r.err.size() - abnormal.size());
    EXPECT_TRUE(progress.compare(0, before.size(), before) == 0);
  }
  EXPECT_GT(abnormal_ends, 0) << "no limit was low enough";
  EXPECT_GT(reports, 0) << "no limit was high enough";
}

// Memory that runs out during the collection of a board whose progress
// fills the error stream's buffer (12,000 records, about 74,000 bytes of
// progress, the error stream to a file): the progress shown so far comes
// before the abnormal end, whether the memory ran out before the
// collection (no progress), during it or in the report (all of it). The
// limits go down from the least that gives the report to the first that
// ends the run before any progress, and one of them must end it during
// the collection.
TEST(OutOfMemory, ProgressSoFarComesFirst) {
#ifdef KORVEN_TEST_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
  KORVEN_SKIP_ON_WINDOWS("the limits are set with ulimit -v, under which wine cannot start");
  constexpr int kUsers = 11999;
  BoardDir dir;
  dir.writeBoard(countingBoard(kUsers));
  const std::string progress = harness::progress(kUsers + 1);
  auto run = [&dir](int kib) { return runUnderMemoryLimit(dir, kib); };

  // The least limit (to 16 KiB) that gives the report.
  int low = 1000, high = 64000;
  ASSERT_EQ(run(high).status, 0) << "no report under " << high << " KiB";
  while (high - low > 16) {
    int middle = (low + high) / 2;
    (run(middle).status == 0 ? high : low) = middle;
  }
  int during_collection = 0;
  for (int kib = high; kib > 1000; kib -= 16) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    harness::Result r = run(kib);
    if (r.status == 0) {
      EXPECT_TRUE(r.out == countingReport(kUsers));
      EXPECT_TRUE(r.err == progress) << expected::difference(r.err, progress);
      continue;
    }
    if (r.status == 127) break;  // too little even to load the program
    std::string before = beforeAbnormalEnd(r);
    // Whole progress texts, the first ones.
    EXPECT_TRUE(progress.compare(0, before.size(), before) == 0) << expected::difference(before, progress);
    EXPECT_TRUE(before.size() == progress.size() || progress[before.size()] == '\r') << before.size();
    if (before.empty()) break;  // the limits below end the run before the collection too
    if (before.size() < progress.size()) ++during_collection;
  }
  EXPECT_GT(during_collection, 0) << "no limit ended the run during the collection";
}

// ---------------------------------------------------------------------------
// Standard output that takes no bytes.

struct FullCase {
  const char* name;
  std::size_t users;
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class FullOutput : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullOutput, IsAFailureWithAMessage) {
  BoardDir dir;
  board::Board b = smallBoard();
  // Enough users for a report beyond one output buffer.
  for (std::size_t i = b.users.size(); i < GetParam().users; ++i) {
    b.users.push_back(
        userWith("user", {.total = counts(static_cast<std::int32_t>(i), 0), .last_month = counts(1, 0)}));
  }
  dir.writeBoard(b);
  harness::Run run;
  run.streams.stdout_path = "/dev/full";
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(harness::isOutputError(r.err, harness::progress(static_cast<int>(GetParam().users)), ENOSPC))
      << r.err;
}

INSTANTIATE_TEST_SUITE_P(Robustness, FullOutput,
                         ::testing::Values(FullCase{"SmallReport", 3}, FullCase{"LargeReport", 5000}),
                         [](const ::testing::TestParamInfo<FullCase>& info) { return info.param.name; });

TEST(RobustnessFullOutput, UsageTextStillFails) {
  BoardDir dir;
  dir.writeBoard(smallBoard());
  harness::Run run;
  run.args = {"b"};
  run.streams.stdout_path = "/dev/full";
  Result r = dir.run(run);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, harness::usageText());
}

// ---------------------------------------------------------------------------
// A write error that happens once and then clears (a flaky disk, say): the
// report has lost bytes, so the run fails with the message even though the
// writes after it would go through. The error stream is another matter:
// progress that could not be shown costs no report.

struct PassingFaultCase {
  const char* name;
  int fd;     // the descriptor of the write that fails
  int nth;    // which of its writes fails, from 1
  int users;  // the counting board's; 3000 give a report of several writes
};

void PrintTo(const PassingFaultCase& c, std::ostream* os) { *os << c.name; }

class PassingWriteError : public ::testing::TestWithParam<PassingFaultCase> {};

TEST_P(PassingWriteError, FailsOnlyWhenTheReportLostBytes) {
  KORVEN_SKIP_ON_WINDOWS("the failing write is made by a library preloaded into a POSIX program");
  const PassingFaultCase& c = GetParam();
  BoardDir dir;
  dir.writeBoard(countingBoard(c.users));
  harness::Run run;
  run.args = kTotals;
  // AddressSanitizer's runtime would want to come before the preloaded library.
  run.env = {
      std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM,
      "KORVEN_FAULT_WRITE=" + std::to_string(c.fd) + ":" + std::to_string(c.nth) + ":" + std::to_string(EIO),
      "ASAN_OPTIONS=verify_asan_link_order=0"};
  Result r = dir.run(run);
  const std::string progress = harness::progress(c.users + 1);
  const std::string report = countingReport(c.users);
  if (c.fd == 1) {
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(harness::isOutputError(r.err, progress, EIO)) << r.err;
    // What went out before the failed write, and nothing after it.
    EXPECT_LT(r.out.size(), report.size());
    EXPECT_TRUE(report.compare(0, r.out.size(), r.out) == 0) << expected::difference(r.out, report);
    if (c.nth == 1) {
      EXPECT_TRUE(r.out.empty()) << r.out.size() << " bytes on standard output";
    }
  } else {
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == report) << expected::difference(r.out, report);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, PassingWriteError,
                         ::testing::Values(PassingFaultCase{"OnlyOutputWrite", 1, 1, 3},
                                           PassingFaultCase{"FirstOfSeveralOutputWrites", 1, 1, 3000},
                                           PassingFaultCase{"SecondOfSeveralOutputWrites", 1, 2, 3000},
                                           PassingFaultCase{"FirstProgressWrite", 2, 1, 3000}),
                         [](const ::testing::TestParamInfo<PassingFaultCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// Standard streams that are closed, or a pipe nobody reads: no data file
// takes a stream's place, and a report that cannot go out is a failure.

// kHarness: standard input from /dev/null, the output streams to files
// the harness reads back.
using harness::Placement;
using enum harness::Placement;

struct StreamCase {
  const char* name;
  Placement in, out, err;
  std::size_t zero_users;  // beyond the small board, to make the texts long
  std::size_t extra_rows;  // nonzero users beyond the small board
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Runs korven w -t in dir with the streams placed as c says; a stream the
// harness catches comes back in the result. The totals are ranked, which
// the month does not change, so the clock needs no pinning (a preloaded
// clock would take a closed stream itself).
Result runWithStreams(const BoardDir& dir, const StreamCase& c) {
  harness::Run run;
  run.args = kTotals;
  run.streams.in = c.in;
  run.streams.out = c.out;
  run.streams.err = c.err;
  return dir.run(run);
}

class StandardStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreams, NeverReachTheDataFiles) {
  const StreamCase& c = GetParam();
  if (c.in == Placement::kClosed && c.out == Placement::kClosed && c.err == Placement::kClosed) {
    KORVEN_SKIP_ON_WINDOWS("wine itself hangs when started with all three standard descriptors closed");
  }
  BoardDir dir;
  board::Board b = smallBoard();
  for (std::size_t i = 0; i < c.zero_users; ++i) b.users.push_back(userWith("zero"));
  std::vector<std::string> rows = {expected::row(1, "40", "KT000002", expected::shiftJis("ボブ")),
                                   expected::row(2, "30", "SYSOP", expected::shiftJis("シスオペ")),
                                   expected::row(3, "12", "KT000001", "alice")};
  for (std::size_t i = 0; i < c.extra_rows; ++i) {
    b.users.push_back(userWith("many", {.total = counts(1, 0)}));
    std::size_t index = b.users.size() - 1;
    char id[16];
    std::snprintf(id, sizeof id, "KT%06zu", index);
    rows.push_back(expected::row(static_cast<int>(rows.size() + 1), "1", id, "many"));
  }
  dir.writeBoard(b);
  std::string kt_before = dir.read("KT.BIN");
  std::string id_before = dir.read("ID.DAT");
  std::vector<std::string> names_before = dir.names();

  Result r = runWithStreams(dir, c);

  EXPECT_TRUE(dir.read("KT.BIN") == kt_before) << "KT.BIN changed";
  EXPECT_TRUE(dir.read("ID.DAT") == id_before) << "ID.DAT changed";
  EXPECT_EQ(dir.names(), names_before);
  std::string report = expected::report(rows, std::to_string(82 + c.extra_rows));
  std::string progress = harness::progress(static_cast<int>(b.users.size()));
  if (c.out != Placement::kHarness) {
    EXPECT_EQ(r.status, 1);
    if (c.err == Placement::kHarness) {
      EXPECT_TRUE(harness::isOutputError(r.err, progress, c.out == Placement::kClosed ? EBADF : EPIPE))
          << r.err;
    }
    return;
  }
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == report) << expected::difference(r.out, report);
  if (c.err == Placement::kHarness) {
    EXPECT_TRUE(r.err == progress) << expected::difference(r.err, progress);
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, StandardStreams,
                         ::testing::Values(
                             // Progress beyond one output buffer, with the error stream closed.
                             StreamCase{"ErrorStreamClosed", kHarness, kHarness, kClosed, 20000, 0},
                             StreamCase{"ErrorStreamBrokenPipe", kHarness, kHarness, kBrokenPipe, 20000, 0},
                             StreamCase{"InputClosed", kClosed, kHarness, kHarness, 0, 0},
                             // A report beyond one output buffer, with standard output closed.
                             StreamCase{"OutputClosed", kHarness, kClosed, kHarness, 0, 3000},
                             StreamCase{"OutputClosedSmall", kHarness, kClosed, kHarness, 0, 0},
                             StreamCase{"OutputBrokenPipe", kHarness, kBrokenPipe, kHarness, 0, 3000},
                             StreamCase{"AllClosed", kClosed, kClosed, kClosed, 20000, 3000}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

}  // namespace
