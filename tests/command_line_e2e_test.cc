// The command line as a user types it: the usage text for every bad form,
// and the forms that are accepted; odd bytes, empty arguments and
// thousands of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/board_fixtures.h"

namespace {

using harness::Result;
using harness::expectResult;
using fixtures::kPinnedTime;
using fixtures::smallBoard;
using fixtures::smallReport;

using harness::BoardDir;

struct BadLine {
  const char* name;
  std::vector<std::string> args;
};

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLine, PrintsUsageOnErrorStream) {
  BoardDir dir;
  dir.writeBoard(board::Board{});
  harness::Result r = dir.run(GetParam().args);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, harness::usageText());
  EXPECT_EQ(r.status, 255);
}

INSTANTIATE_TEST_SUITE_P(Usage, BadCommandLine,
                         ::testing::Values(BadLine{"EmptyFirst", {""}}, BadLine{"HighByte", {"\x81w"}},
                                           BadLine{"Byte80", {"\x80"}}, BadLine{"LetterB", {"b"}},
                                           BadLine{"PeriodAlone", {"-m"}}, BadLine{"NoHyphen", {"w", "m"}},
                                           BadLine{"LoneHyphen", {"w", "-"}},
                                           BadLine{"BadPeriod", {"c", "-x"}},
                                           BadLine{"EmptySecond", {"w", ""}}, BadLine{"Digit", {"1"}},
                                           BadLine{"ShiftJisSecond", {"w", "-\x82\x6D"}}),
                         [](const ::testing::TestParamInfo<BadLine>& info) { return info.param.name; });

// A board with one ranked user, record 1, whose counter at position p
// (0 to 8) is 1 + p this month, 20 + p last month and 300 + 41 * p in all,
// so each category and period gives its own value. The clock is pinned to
// the stamp's month (mid-May 2026 in Japan) so that nothing rolls over.
struct GoodLine {
  const char* name;
  std::vector<std::string> args;
  std::string value;  // the one row's value and the total
};

void PrintTo(const GoodLine& c, std::ostream* os) { *os << c.name; }

class AcceptedCommandLine : public ::testing::TestWithParam<GoodLine> {};

TEST_P(AcceptedCommandLine, RanksTheChosenCounter) {
  std::int64_t now_seconds = harness::utcSeconds(2026, 5, 15, 3);

  board::User sysop;
  sysop.counters_stamp = static_cast<std::int32_t>(now_seconds - 86400);
  board::User taro = sysop;
  taro.handle = "Taro";
  for (int p = 0; p < 9; ++p) {
    taro.this_month.counters[static_cast<std::size_t>(p)] = 1 + p;
    taro.last_month.counters[static_cast<std::size_t>(p)] = 20 + p;
    taro.total.counters[static_cast<std::size_t>(p)] = 300 + 41 * p;
  }
  board::Board b;
  b.users = {sysop, taro};
  BoardDir dir;
  dir.writeBoard(b);

  harness::Run run;
  run.args = GetParam().args;
  run.fake_time = "@" + std::to_string(now_seconds);
  harness::Result r = dir.run(run);
  const std::string& value = GetParam().value;
  EXPECT_EQ(r.out, harness::report({harness::row(1, value, "KT000001", "Taro")}, value));
  EXPECT_EQ(r.err, harness::progress(2));
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Report, AcceptedCommandLine,
    ::testing::Values(GoodLine{"NoArguments", {}, "20"},                             // w, l
                      GoodLine{"WordWrite", {"Write"}, "20"},                        // w, l
                      GoodLine{"CapitalT", {"T"}, "00:00:25"},                       // t, l
                      GoodLine{"CapitalWAndT", {"W", "-T"}, "300"},                  // w, t
                      GoodLine{"PeriodWithTail", {"w", "-Mx"}, "1"},                 // w, m
                      GoodLine{"WordsForBoth", {"uploads", "-total"}, "382"},        // u, t
                      GoodLine{"CapitalAAndA", {"A", "-A"}, "459"},                  // a, a: 464 - 5
                      GoodLine{"ThreeArguments", {"c", "-a", "extra"}, "00:08:59"},  // c, a: 546 - 7
                      GoodLine{"FourArguments", {"r", "-m", "-t", "w"}, "9"},        // r, m
                      GoodLine{"BadThirdArgument", {"d", "-l", "", "\x81"}, "23"},   // d, l
                      GoodLine{"Sent", {"S", "-L"}, "27"}),                          // s, l
    [](const ::testing::TestParamInfo<GoodLine>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Command lines.

struct LineCase {
  const char* name;
  std::vector<std::string> args;
  const char* choice;  // the report the small board gives; nullptr for the usage text
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> withMany(std::vector<std::string> head, const std::string& item, std::size_t count) {
  head.insert(head.end(), count, item);
  return head;
}

class OddCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(OddCommandLine, GivesUsageOrReport) {
  const LineCase& c = GetParam();
  std::size_t length = 0;
  for (const std::string& a : c.args) length += a.size() + 3;  // quoted, and a blank
  if (length > 32000) KORVEN_SKIP_ON_WINDOWS("a Windows command line holds at most 32767 characters");
  BoardDir dir;
  dir.writeBoard(smallBoard());
  harness::Run run;
  run.args = c.args;
  run.fake_time = kPinnedTime;
  Result r = dir.run(run);
  if (c.choice == nullptr) {
    expectResult(r, "", harness::usageText(), 255);
  } else {
    expectResult(r, smallReport(c.choice), harness::progress(3), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, OddCommandLine,
    ::testing::Values(LineCase{"EmptyBoth", {"", ""}, nullptr},
                      LineCase{"EmptyThenPeriod", {"", "-m"}, nullptr}, LineCase{"ByteFF", {"\xFF"}, nullptr},
                      LineCase{
                          "LatinCapitalA", {"\xC1", "-m"}, nullptr},  // Á in Latin-1: folded by no rule here
                      LineCase{"FullWidthW", {"\x82\x97"}, nullptr},  // ｗ
                      LineCase{"HighPeriodLetter", {"w", "-\xED"}, nullptr},
                      LineCase{"SoftHyphen",
                               {"w",
                                "\xAD"
                                "m"},
                               nullptr},
                      LineCase{"ThousandsAfterBadPeriod", withMany({"w", "m"}, "-m", 20000), nullptr},
                      LineCase{"EmptyThird", {"w", "-l", ""}, "wl"},
                      LineCase{"HighBytesThird", {"t", "-a", "\xFF\x80\x81"}, "ta"},
                      LineCase{"HighBytesAfterLetters", {"w\xFF\x80", "-m\xE9"}, "wm"},
                      LineCase{"LongFirst", {"w" + std::string(100000, '\xFF')}, "wl"},
                      LineCase{"ThousandsOfArguments", withMany({"w", "-t"}, "-m", 20000), "wt"},
                      LineCase{"ThousandsOfEmpty", withMany({"w", "-m"}, "", 20000), "wm"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

}  // namespace
