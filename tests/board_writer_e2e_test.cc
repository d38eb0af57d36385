// korven-board as a developer runs it: the demo board written at the
// moments of a month where a stamp could land after the moment of writing
// (its first second, the monthly job's minute, the last second), which
// korven must then find sound; boards written with another mask
// (--mask=N), and command lines it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

using harness::BoardDir;

// Runs the board writer of this build with args under env (nothing else of
// the test's own environment), on the build machine whatever the target.
harness::Result runBoardWriter(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv = {KORVEN_BOARD_WRITER};
  argv.insert(argv.end(), args.begin(), args.end());
  return harness::runHostTool(argv, env);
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
  harness::Result written = runBoardWriter({kDemoBoard, dir.path()}, env);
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

// --mask=N: the masked records masked with N, given as korven takes its
// --mask=N; the board then reads with that mask as the build's own board
// does with the mask built in.
TEST(BoardWriterMask, WritesABoardThatReadsWithThatMask) {
  BoardDir plain;
  harness::expectResult(runBoardWriter({kDemoBoard, plain.path()}, {}), "", "", 0);
  harness::Result plain_ranking = plain.run({"t", "-t"});
  ASSERT_EQ(plain_ranking.status, 0);
  for (const char* option : {"--mask=0x3C", "--mask=0X3c", "--mask=60"}) {
    SCOPED_TRACE(option);
    BoardDir other;
    harness::expectResult(runBoardWriter({option, kDemoBoard, other.path()}, {}), "", "", 0);
    ASSERT_EQ(other.read("KT.BIN"), plain.read("KT.BIN"));
    EXPECT_NE(other.read("ID.DAT"), plain.read("ID.DAT"));
    // The check names the mask that fits, and with it finds the board sound.
    harness::Result check = other.run({"--check"});
    EXPECT_EQ(check.status, 4);
    EXPECT_NE(check.out.find(harness::sjis("全レコードに合うのは 0x3C です (--mask=0x3C)")),
              std::string::npos);
    harness::Result masked_check = other.run({"--mask=0x3C", "--check"});
    EXPECT_EQ(masked_check.status, 0);
    harness::expectResult(other.run({"--mask=0x3C", "t", "-t"}), plain_ranking.out, plain_ranking.err, 0);
  }
}

// The build's mask is the one written without --mask, and --mask=0 leaves
// the masked records' bytes as they are, flagged as masked.
TEST(BoardWriterMask, TheBuildsMaskAndZero) {
  // Both boards are written at one moment, so that their stamps are the
  // same whenever the clock's second turns.
  const std::vector<std::string> moment = harness::fakeTimeEnvironment("@2027-01-20 03:00:00");
  BoardDir plain;
  harness::expectResult(runBoardWriter({kDemoBoard, plain.path()}, moment), "", "", 0);
  BoardDir same;
  harness::expectResult(runBoardWriter({"--mask=0x5A", kDemoBoard, same.path()}, moment), "", "", 0);
  EXPECT_EQ(same.read("ID.DAT"), plain.read("ID.DAT"));
  BoardDir zero;
  harness::expectResult(runBoardWriter({"--mask=0", kDemoBoard, zero.path()}, moment), "", "", 0);
  harness::Result plain_ranking = plain.run({"t", "-t"});
  harness::expectResult(zero.run({"--mask=0", "t", "-t"}), plain_ranking.out, plain_ranking.err, 0);
}

// A mask that is no byte, or a command line without the two paths, writes
// nothing and ends with status 2.
TEST(BoardWriterMask, BadCommandLinesWriteNothing) {
  const std::string kBadMask = "korven-board: --mask takes a number from 0 to 255 (0x00 to 0xFF): ";
  const std::string kUsage = "usage: korven-board [--mask=N] BOARD.TXT DIRECTORY\n";
  struct Case {
    std::vector<std::string> args;  // "DEMO" and "DIR" stand for the demo board and the directory
    std::string err;
  };
  const Case cases[] = {
      {{"--mask=256", "DEMO", "DIR"}, kBadMask + "--mask=256\n"},
      {{"--mask=0x100", "DEMO", "DIR"}, kBadMask + "--mask=0x100\n"},
      {{"--mask=", "DEMO", "DIR"}, kBadMask + "--mask=\n"},
      {{"--mask=0x", "DEMO", "DIR"}, kBadMask + "--mask=0x\n"},
      {{"--mask=a", "DEMO", "DIR"}, kBadMask + "--mask=a\n"},
      {{"--mask=-1", "DEMO", "DIR"}, kBadMask + "--mask=-1\n"},
      {{"--mask=0x3C", "DEMO"}, kUsage},
      {{"--mask", "DEMO", "DIR"}, kUsage},
      {{"DEMO", "DIR", "--mask=0x3C"}, kUsage},
      {{}, kUsage},
  };
  for (const Case& c : cases) {
    BoardDir dir;
    std::vector<std::string> args;
    std::string shown;
    for (const std::string& arg : c.args) {
      args.push_back(arg == "DEMO" ? kDemoBoard : arg == "DIR" ? dir.path() : arg);
      shown += arg + " ";
    }
    SCOPED_TRACE(shown);
    harness::expectResult(runBoardWriter(args, {}), "", c.err, 2);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"korven"});
  }
}
