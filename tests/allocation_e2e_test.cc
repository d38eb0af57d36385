// Memory that cannot be had at the points where korven's run once took it
// for something else: the C library's locale and conversion for a
// terminal, which reported running out as a locale or a conversion the
// system lacks, and with the error stream on a terminal ended in an abort;
// the steps after the report has gone out, which once took memory to
// release the texts they held; and the threads of --all, which once ended
// the run twice over when they ran out at once. The memory is refused by
// the preloaded fault library (tests/fault_shim.cc); the fault sweep tries
// every allocation in turn, these are the cases it found.
#include <gtest/gtest.h>

#include <locale.h>

#include <string>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/harness.h"
#include "tools/board.h"
#include "userfile/user_record.h"

namespace {

using harness::BoardDir;
using harness::Result;

bool hasLocale(const char* name) {
  locale_t named = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
  if (named == static_cast<locale_t>(0)) return false;
  freelocale(named);
  return true;
}

// The environment of a run whose fault is fault (as KORVEN_FAULT_CALL has it).
std::vector<std::string> faulted(const std::string& fault) {
  return {std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM, "KORVEN_FAULT_CALL=" + fault,
          // The preloaded library comes before the sanitizers' runtime.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

// ---------------------------------------------------------------------------
// The terminal's character set is looked up when the report first goes out:
// memory that runs out then is the abnormal end, not a locale the system
// lacks (which shows UTF-8) nor a set that cannot be converted to (which
// gets the bytes as they are). A terminal in UTF-8 is shown the texts
// through korven's own table of the code page: it asks the system for no
// conversion, so none can run out.

struct TerminalCase {
  const char* name;
  const char* locale;
  const char* fault;
  bool error_stream_too;  // the error stream on a terminal too, whose first text is the progress
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class TerminalMemory : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalMemory, RunningOutIsTheAbnormalEnd) {
  KORVEN_SKIP_ON_WINDOWS("the memory is refused by a library preloaded into a POSIX program");
  const TerminalCase& c = GetParam();
  if (!hasLocale(c.locale)) GTEST_SKIP() << "no locale " << c.locale << " here (localedef makes it)";
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  harness::Run run;
  run.args = {"w", "-t"};
  run.env = faulted(c.fault);
  run.env.push_back(std::string("LC_ALL=") + c.locale);
  run.streams.out_on_terminal = true;
  run.streams.err_on_terminal = c.error_stream_too;
  Result r = dir.run(run);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  // The character set is looked up for the first text that a terminal
  // shows: the report, or the progress, which is then not shown.
  EXPECT_EQ(r.err, (c.error_stream_too ? "" : harness::progress(3)) + "Abnormal program termination\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Allocation, TerminalMemory,
    ::testing::Values(TerminalCase{"LocaleOfEucJp", "ja_JP.EUC-JP", "newlocale:1:ENOMEM", false},
                      TerminalCase{"ConversionToEucJp", "ja_JP.EUC-JP", "iconv_open:1:ENOMEM", false},
                      TerminalCase{"LocaleOfEucJpForTheProgress", "ja_JP.EUC-JP", "newlocale:1:ENOMEM", true},
                      TerminalCase{"ConversionToEucJpForTheProgress", "ja_JP.EUC-JP", "iconv_open:1:ENOMEM",
                                   true}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

TEST(TerminalMemory, Utf8AsksTheSystemForNoConversion) {
  KORVEN_SKIP_ON_WINDOWS("the memory is refused by a library preloaded into a POSIX program");
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  for (bool error_stream_too : {false, true}) {
    SCOPED_TRACE(error_stream_too ? "both streams on terminals" : "standard output on a terminal");
    harness::Run run;
    run.args = {"w", "-t"};
    run.env = {"LC_ALL=C.UTF-8"};
    run.streams.out_on_terminal = true;
    run.streams.err_on_terminal = error_stream_too;
    Result plain = dir.run(run);
    run.env = faulted("iconv_open:1+:ENOMEM");
    run.env.push_back("LC_ALL=C.UTF-8");
    Result r = dir.run(run);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, plain.err);
  }
}

// ---------------------------------------------------------------------------
// Once the report has begun to go out, nothing is left that needs memory:
// a JSON document, which goes out as it is made, and a text report, which
// goes out at the end, are whole with status 0 when every allocation after
// the first write to standard output fails.

TEST(MemoryAfterTheReport, IsNotNeeded) {
  KORVEN_SKIP_ON_WINDOWS("the memory is refused by a library preloaded into a POSIX program");
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  const std::vector<std::string> runs[] = {{"--json", "--all", "-l"}, {"--all", "-m"}, {"w", "-l"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(testing::Message() << args[0] << " " << args[1]);
    harness::Run plain;
    plain.args = args;
    plain.fake_time = fixtures::kPinnedTime;  // the JSON document's moment
    Result normal = dir.run(plain);
    ASSERT_EQ(normal.status, 0);
    for (const char* fault : {"malloc:out+:ENOMEM", "calloc:out+:ENOMEM", "realloc:out+:ENOMEM"}) {
      SCOPED_TRACE(fault);
      harness::Run run = plain;
      // The library's own clock, so that nothing else is preloaded.
      run.fake_time.clear();
      run.env = faulted(fault);
      run.env.push_back("KORVEN_FAULT_NOW=" + std::to_string(fixtures::kPinnedNow));
      harness::expectResult(dir.run(run), normal.out, normal.err, 0);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Memory that runs out on several threads of --all at once ends the run
// once: the text once, on a line of its own after the progress, and
// status 3. Every allocation from the N-th on fails, for each N of the run
// in turn, a few times over, as the threads meet by chance.

board::Board busyBoard(int users) {
  board::Board b;
  for (int i = 0; i < users; ++i) {
    board::User u;
    u.handle = "user" + std::to_string(i);
    for (int c = 0; c < userfile::kCounterCount; ++c) {
      u.total.counters[static_cast<std::size_t>(c)] = 1 + (i * 7 + c * 13) % 5000;
    }
    b.users.push_back(u);
  }
  return b;
}

TEST(MemoryOfAll, RunningOutOnSeveralThreadsEndsTheRunOnce) {
  KORVEN_SKIP_ON_WINDOWS("the memory is refused by a library preloaded into a POSIX program");
  BoardDir dir;
  dir.writeBoard(busyBoard(3000));
  harness::Run plain;
  plain.args = {"--all", "-t"};
  std::string counts_path = dir.root() + "/counts";
  plain.env = {std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM, "KORVEN_FAULT_COUNTS=" + counts_path,
               "ASAN_OPTIONS=verify_asan_link_order=0"};
  Result normal = dir.run(plain);
  ASSERT_EQ(normal.status, 0);
  std::string counts = harness::readFile(counts_path);
  std::size_t at = counts.find("malloc ");
  ASSERT_NE(at, std::string::npos) << counts;
  long mallocs = std::stol(counts.substr(at + 7));
  const std::string text = "Abnormal program termination\r\n";
  for (long n = 1; n <= mallocs; ++n) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      harness::Run run = plain;
      run.env = faulted("malloc:" + std::to_string(n) + "+:ENOMEM");
      Result r = dir.run(run);
      if (r.status == 0 && r.out == normal.out && r.err == normal.err) continue;
      SCOPED_TRACE(testing::Message() << "malloc " << n << " on, attempt " << attempt);
      ASSERT_EQ(r.status, 3);
      ASSERT_GE(r.err.size(), text.size());
      EXPECT_EQ(r.err.substr(r.err.size() - text.size()), text);
      EXPECT_EQ(r.err.find("Abnormal"), r.err.size() - text.size()) << "the text more than once";
      EXPECT_TRUE(normal.err.compare(0, r.err.size() - text.size(), r.err, 0, r.err.size() - text.size()) ==
                  0)
          << "other progress before the text";
      EXPECT_TRUE(normal.out.compare(0, r.out.size(), r.out) == 0 && r.out.size() < normal.out.size());
    }
  }
}
