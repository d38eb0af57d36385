// korven-board as a developer runs it: the demo board written at the
// moments of a month where a stamp could land after the moment of writing
// (its first second, the monthly job's minute, the last second), which
// korven must then find sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

using harness::BoardDir;

// Runs the board writer of this build with args under env (nothing else of
// the test's own environment), from dir.
harness::Result runBoardWriter(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               const std::string& cwd) {
  std::vector<std::string> argv = {KORVEN_BOARD_WRITER};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  environment.insert(environment.end(), env.begin(), env.end());
  return harness::runProgram(KORVEN_BOARD_WRITER, argv, environment, cwd);
}

const std::string kDemoBoard = std::string(KORVEN_SOURCE_DIR) + "/demo/board.txt";

struct DemoMoment {
  const char* name;
  const char* tz;   // "" for none: Japan
  const char* utc;  // the moment, as the harness fakes it
};

class DemoBoard : public ::testing::TestWithParam<DemoMoment> {};

// The writer and korven both see the faked moment, which stands still: a
// stamp of the moment itself is no stamp in the future.
TEST_P(DemoBoard, IsSoundWhenWrittenAndCheckedAtTheSameMoment) {
  const DemoMoment& moment = GetParam();
  BoardDir dir;
  std::vector<std::string> env = harness::fakeTimeEnvironment(moment.utc);
  if (*moment.tz != '\0') env.push_back(std::string("TZ=") + moment.tz);
  harness::Result written = runBoardWriter({kDemoBoard, dir.path()}, env, dir.path());
  harness::expectResult(written, "", "", 0);

  harness::Run check;
  check.args = {"--check"};
  check.fake_time = moment.utc;
  if (*moment.tz != '\0') check.env = {std::string("TZ=") + moment.tz};
  harness::Result checked = dir.run(check);
  EXPECT_EQ(checked.status, 0) << moment.name << ", the check in Shift-JIS:\n" << checked.out;
  // The demo has users of this month, of last month and of long ago at
  // every moment: korven ranks rows in each period.
  for (const char* period : {"-m", "-l", "-t"}) {
    harness::Run ranking;
    ranking.args = {"w", period};
    ranking.fake_time = moment.utc;
    ranking.env = check.env;
    harness::Result ranked = dir.run(ranking);
    EXPECT_EQ(ranked.status, 0) << period;
    EXPECT_NE(ranked.out.find("KT0000"), std::string::npos) << moment.name << " " << period;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, DemoBoard,
    ::testing::Values(DemoMoment{"FirstSecondOfAMonth", "", "@2027-01-31 15:00:00"},   // 02-01 00:00 in Japan
                      DemoMoment{"TheMonthlyJobsMinute", "", "@2027-01-31 15:05:00"},  // 02-01 00:05
                      DemoMoment{"FifthBeforeNoon", "", "@2027-02-05 01:00:00"},       // 02-05 10:00
                      DemoMoment{"LastSecondOfFebruary", "", "@2027-02-28 14:59:59"},
                      DemoMoment{"LastSecondOfALeapFebruary", "", "@2028-02-29 14:59:59"},
                      DemoMoment{"FirstSecondOfAYear", "", "@2027-12-31 15:00:00"},
                      DemoMoment{"FirstSecondOfAMonthInNewYork", "EST5EDT", "@2027-03-01 05:00:00"},
                      DemoMoment{"LastSecondOfAMonthInNewYork", "EST5EDT", "@2027-04-01 03:59:59"}),
    [](const ::testing::TestParamInfo<DemoMoment>& info) { return std::string(info.param.name); });

}  // namespace
