// The command line as a user types it: the usage text for every bad form,
// and the forms that are accepted.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Usage, BadCommandLine,
    ::testing::Values(BadLine{"EmptyFirst", {""}}, BadLine{"HighByte", {"\x81w"}},
                      BadLine{"Byte80", {"\x80"}}, BadLine{"LetterB", {"b"}},
                      BadLine{"PeriodAlone", {"-m"}}, BadLine{"NoHyphen", {"w", "m"}},
                      BadLine{"LoneHyphen", {"w", "-"}}, BadLine{"BadPeriod", {"c", "-x"}},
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
    ::testing::Values(
        GoodLine{"NoArguments", {}, "20"},                        // w, l
        GoodLine{"WordWrite", {"Write"}, "20"},                   // w, l
        GoodLine{"CapitalT", {"T"}, "00:00:25"},                  // t, l
        GoodLine{"CapitalWAndT", {"W", "-T"}, "300"},             // w, t
        GoodLine{"PeriodWithTail", {"w", "-Mx"}, "1"},            // w, m
        GoodLine{"WordsForBoth", {"uploads", "-total"}, "382"},   // u, t
        GoodLine{"CapitalAAndA", {"A", "-A"}, "459"},             // a, a: 464 - 5
        GoodLine{"ThreeArguments", {"c", "-a", "extra"}, "00:08:59"},  // c, a: 546 - 7
        GoodLine{"FourArguments", {"r", "-m", "-t", "w"}, "9"},   // r, m
        GoodLine{"BadThirdArgument", {"d", "-l", "", "\x81"}, "23"},  // d, l
        GoodLine{"Sent", {"S", "-L"}, "27"}),                      // s, l
    [](const ::testing::TestParamInfo<GoodLine>& info) { return info.param.name; });

}  // namespace
