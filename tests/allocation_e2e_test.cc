// Memory that cannot be had at the points where korven's run once took it
// for something else: the C library's locale and conversion for a
// terminal, which reported running out as a locale or a conversion the
// system lacks, and the steps after the report has gone out, which once
// took memory to release the texts they held. The memory is refused by
// the preloaded fault library (tests/fault_shim.cc); the fault sweep tries
// every allocation in turn, these are the cases it found.
#include <gtest/gtest.h>

#include <locale.h>

#include <string>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/harness.h"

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
// gets the bytes as they are).

struct TerminalCase {
  const char* name;
  const char* locale;
  const char* fault;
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
  Result r = dir.run(run);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, harness::progress(3) + "Abnormal program termination\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Allocation, TerminalMemory,
    ::testing::Values(TerminalCase{"LocaleOfEucJp", "ja_JP.EUC-JP", "newlocale:1:ENOMEM"},
                      TerminalCase{"ConversionToEucJp", "ja_JP.EUC-JP", "iconv_open:1:ENOMEM"},
                      TerminalCase{"ConversionToUtf8", "C.UTF-8", "iconv_open:1:ENOMEM"}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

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
