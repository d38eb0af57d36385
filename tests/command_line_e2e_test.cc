// The command line as a user types it: the usage text for every bad form,
// and the forms that are accepted.
#include <gtest/gtest.h>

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

}  // namespace
