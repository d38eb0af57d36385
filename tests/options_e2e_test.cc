// The options before the original arguments, as a user types them: --help
// and --version, which need no board; --top=N, which cuts the table; and
// the forms that call for the usage text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/case_name.h"
#include "tests/expected_text.h"
#include "tests/harness.h"

namespace {

using expected::report;
using expected::row;
using harness::BoardDir;
using harness::expectResult;

// The usage text, then the options' lines, as --help writes them.
std::string helpText() {
  return harness::usageText() + harness::sjis(expected::optionsUtf8());
}

struct LineCase {
  std::string name;
  std::vector<std::string> args;
};

// --help and --version write to standard output and end with 0 before any
// data file is looked at: the board directory holds none, and none is made.
class InformationOption : public ::testing::TestWithParam<LineCase> {};

TEST_P(InformationOption, NeedsNoBoard) {
  BoardDir dir;
  harness::Result r = dir.run(GetParam().args);
  bool help = false;
  for (const std::string& arg : GetParam().args) help = help || arg == "--help";
  expectResult(r, help ? helpText() : "korven 1.06\r\n", "", 0);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"korven"});
}

INSTANTIATE_TEST_SUITE_P(
    Options, InformationOption,
    ::testing::Values(LineCase{"Help", {"--help"}}, LineCase{"HelpAndArguments", {"--help", "b", "m"}},
                      LineCase{"HelpAfterOthers", {"--all", "--top=3", "--json", "--help"}},
                      LineCase{"HelpBeforeVersion", {"--version", "--help"}},
                      LineCase{"Version", {"--version"}},
                      LineCase{"VersionAndArguments", {"--version", "-x"}},
                      LineCase{"VersionAfterOthers", {"--top=1", "--version", "--all"}}),
    unit::NamedBy<&LineCase::name>());

// An unknown option, a bad value, or a bad argument after the options: the
// usage text on the error stream and 255, as a bad category gives.
class BadOption : public ::testing::TestWithParam<LineCase> {};

TEST_P(BadOption, PrintsUsage) {
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  harness::Result r = dir.run(GetParam().args);
  expectResult(r, "", harness::usageText(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadOption,
    ::testing::Values(
        LineCase{"Unknown", {"--bogus"}}, LineCase{"Capitals", {"--ALL"}}, LineCase{"ThreeHyphens", {"---all"}},
        LineCase{"ValueOnAll", {"--all=1"}}, LineCase{"HelpWithValue", {"--help=1"}},
        LineCase{"TopWithoutValue", {"--top"}}, LineCase{"TopValueApart", {"--top", "10", "w"}},
        LineCase{"TopEmpty", {"--top="}}, LineCase{"TopZero", {"--top=0"}},
        LineCase{"TopTooLarge", {"--top=32768"}}, LineCase{"TopHuge", {"--top=4294967297"}},
        LineCase{"TopNegative", {"--top=-1"}}, LineCase{"TopPlus", {"--top=+1"}},
        LineCase{"TopTrailing", {"--top=10x"}}, LineCase{"UnknownAfterGood", {"--top=5", "--bogus", "w"}},
        LineCase{"UnknownBeforeHelp", {"--bogus", "--help"}},
        LineCase{"BadCategoryAfter", {"--top=5", "b"}}, LineCase{"PeriodAloneAfter", {"--top=5", "-m"}},
        LineCase{"BadPeriodAfter", {"--json", "w", "-x"}},
        LineCase{"AllWithCategory", {"--all", "w", "-m"}}, LineCase{"AllBadPeriod", {"--all", "-x"}},
        LineCase{"AllLoneHyphen", {"--all", "-"}}, LineCase{"AllEmpty", {"--all", ""}},
        LineCase{"OptionAfterEnd", {"--", "--all"}}),
    unit::NamedBy<&LineCase::name>());

// A board ranked by total messages written and total access time:
// record 2 first, then records 1 and 4 tied (the one nearer the start
// first), then record 5; records 0 and 3 are zero, and record 3 is
// negative over all time up to the end of last month.
board::Board topBoard() {
  using fixtures::counts;
  using fixtures::makeUser;
  board::Board b;
  b.users = {makeUser("sysop", counts(0, 0), counts(0, 0), counts(0, 0)),
             makeUser("Aiko", counts(30, 3600), counts(0, 0), counts(0, 0)),
             makeUser("Ben", counts(50, 754), counts(0, 0), counts(0, 0)),
             makeUser("Chie", counts(0, 0), counts(5, 20), counts(0, 0)),
             makeUser("Dai", counts(30, 59), counts(0, 0), counts(0, 0)),
             makeUser("Emi", counts(7, 86400), counts(0, 0), counts(0, 0))};
  return b;
}

struct TopCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> rows;
  std::string total;
};

class Top : public ::testing::TestWithParam<TopCase> {};

TEST_P(Top, PrintsTheFirstRowsAndTheirTotal) {
  BoardDir dir;
  dir.writeBoard(topBoard());
  harness::Run run;
  run.args = GetParam().args;
  run.fake_time = fixtures::kPinnedTime;
  harness::Result r = dir.run(run);
  expectResult(r, report(GetParam().rows, GetParam().total), harness::progress(6), 0);
}

const std::string kBen = row(1, "50", "KT000002", "Ben");
const std::string kAiko = row(2, "30", "KT000001", "Aiko");
const std::string kDai = row(3, "30", "KT000004", "Dai");
const std::string kEmi = row(4, "7", "KT000005", "Emi");
const std::string kChie = row(6, "-5", "KT000003", "Chie");  // after the zero of record 0

INSTANTIATE_TEST_SUITE_P(
    Options, Top,
    ::testing::Values(
        TopCase{"One", {"--top=1", "w", "-t"}, {kBen}, "50"},
        TopCase{"CutBetweenTies", {"--top=2", "w", "-t"}, {kBen, kAiko}, "80"},
        TopCase{"Three", {"--top=3", "w", "-t"}, {kBen, kAiko, kDai}, "110"},
        TopCase{"AsManyAsRows", {"--top=4", "w", "-t"}, {kBen, kAiko, kDai, kEmi}, "117"},
        TopCase{"Most", {"--top=32767", "w", "-t"}, {kBen, kAiko, kDai, kEmi}, "117"},
        TopCase{"LeadingZeros", {"--top=0002", "w", "-t"}, {kBen, kAiko}, "80"},
        TopCase{"LaterTopWins", {"--top=1", "--top=3", "w", "-t"}, {kBen, kAiko, kDai}, "110"},
        TopCase{"NegativeCut", {"--top=4", "w", "-a"}, {kBen, kAiko, kDai, kEmi}, "117"},
        TopCase{"NegativeKept", {"--top=5", "w", "-a"}, {kBen, kAiko, kDai, kEmi, kChie}, "112"},
        TopCase{"Durations",
                {"--top=2", "t", "-t"},
                {row(1, "24:00:00", "KT000005", "Emi"), row(2, "01:00:00", "KT000001", "Aiko")},
                "25:00:00"},
        TopCase{"DefaultChoice", {"--top=1"}, {}, "0"},  // w -l: nothing last month
        TopCase{"EndOfOptions", {"--top=1", "--", "w", "-t"}, {kBen}, "50"},
        TopCase{"EndAlone", {"--", "w", "-t"}, {kBen, kAiko, kDai, kEmi}, "117"}),
    unit::NamedBy<&TopCase::name>());

}  // namespace
