// The options before the original arguments, as a user types them: --help
// and --version, which need no board, and what a failed write of theirs
// says; --top=N, which cuts the table; a bad option, which is named before
// the usage text; and the other forms that call for the usage text.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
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
std::string helpText() { return harness::usageText() + harness::sjis(expected::optionsUtf8()); }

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

// An unknown option or a bad value: a line that says what is wrong, then
// the usage text with the options' lines, on the error stream, and 255.
struct BadCase {
  std::string name;
  std::vector<std::string> args;
  std::string message;      // the first line, without its line end
  bool posix_only = false;  // wine hands korven.exe such an argument converted from the locale's
};

class BadOption : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOption, SaysWhatIsWrong) {
  if (GetParam().posix_only) KORVEN_SKIP_ON_WINDOWS("wine converts the argument's bytes from the locale's");
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  harness::Result r = dir.run(GetParam().args);
  expectResult(r, "", GetParam().message + "\r\n" + helpText(), 255);
}

const std::string kTopMessage = "korven: --top needs a number from 1 to 32767";
const std::string kMaskMessage = "korven: --mask needs a number from 0 to 255";

INSTANTIATE_TEST_SUITE_P(
    Options, BadOption,
    ::testing::Values(
        BadCase{"Unknown", {"--bogus"}, "korven: unknown option '--bogus'"},
        BadCase{"Misspelt", {"--tpo=5", "w"}, "korven: unknown option '--tpo=5'"},
        BadCase{"Capitals", {"--ALL"}, "korven: unknown option '--ALL'"},
        BadCase{"ThreeHyphens", {"---all"}, "korven: unknown option '---all'"},
        BadCase{"ValueOnAll", {"--all=1"}, "korven: unknown option '--all=1'"},
        BadCase{"HelpWithValue", {"--help=1"}, "korven: unknown option '--help=1'"},
        BadCase{"CheckWithValue", {"--check=all"}, "korven: unknown option '--check=all'"},
        BadCase{"TopGlued", {"--top10"}, "korven: unknown option '--top10'"},
        // The option as given, a line feed and all, in the bytes it came in.
        BadCase{"UnknownWithLineFeed", {"--a\nb"}, "korven: unknown option '--a\r\nb'"},
        BadCase{"UnknownShiftJis", {"--\x83n"}, "korven: unknown option '--\x83n'", true},
        BadCase{"TopWithoutValue", {"--top"}, kTopMessage},
        BadCase{"TopValueApart", {"--top", "10", "w"}, kTopMessage},
        BadCase{"TopEmpty", {"--top="}, kTopMessage}, BadCase{"TopZero", {"--top=0"}, kTopMessage},
        BadCase{"TopTooLarge", {"--top=32768"}, kTopMessage},
        BadCase{"TopHuge", {"--top=4294967297"}, kTopMessage},
        BadCase{"TopNegative", {"--top=-1"}, kTopMessage}, BadCase{"TopPlus", {"--top=+1"}, kTopMessage},
        BadCase{"TopTrailing", {"--top=10x"}, kTopMessage},
        BadCase{"TopHexadecimal", {"--top=0x10"}, kTopMessage},
        BadCase{"MaskWithoutValue", {"--mask"}, kMaskMessage},
        BadCase{"MaskValueApart", {"--mask", "0x3C", "w"}, kMaskMessage},
        BadCase{"MaskEmpty", {"--mask="}, kMaskMessage},
        BadCase{"MaskTooLarge", {"--mask=256"}, kMaskMessage},
        BadCase{"MaskHexadecimalTooLarge", {"--mask=0x100"}, kMaskMessage},
        BadCase{"MaskPrefixAlone", {"--mask=0x"}, kMaskMessage},
        BadCase{"MaskHexadecimalWithoutPrefix", {"--mask=3C"}, kMaskMessage},
        BadCase{"MaskNegative", {"--mask=-1"}, kMaskMessage},
        BadCase{"MaskBadDigit", {"--mask=0x3G", "--check"}, kMaskMessage},
        BadCase{"UnknownAfterGood", {"--top=5", "--bogus", "w"}, "korven: unknown option '--bogus'"},
        BadCase{"UnknownBeforeHelp", {"--bogus", "--help"}, "korven: unknown option '--bogus'"},
        BadCase{"FirstOfTwo", {"--mask=300", "--top=0"}, kMaskMessage}),
    unit::NamedBy<&BadCase::name>());

// A bad argument after good options is the original command line's error:
// the usage text alone, as a bad category gives, and 255.
class BadArgumentAfterOptions : public ::testing::TestWithParam<LineCase> {};

TEST_P(BadArgumentAfterOptions, PrintsUsage) {
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  harness::Result r = dir.run(GetParam().args);
  expectResult(r, "", harness::usageText(), 255);
}

INSTANTIATE_TEST_SUITE_P(Options, BadArgumentAfterOptions,
                         ::testing::Values(LineCase{"BadCategoryAfter", {"--top=5", "b"}},
                                           LineCase{"PeriodAloneAfter", {"--top=5", "-m"}},
                                           LineCase{"BadPeriodAfter", {"--json", "w", "-x"}},
                                           LineCase{"MaskThenBadCategory", {"--mask=0x3C", "x"}},
                                           LineCase{"AllWithCategory", {"--all", "w", "-m"}},
                                           LineCase{"AllBadPeriod", {"--all", "-x"}},
                                           LineCase{"AllLoneHyphen", {"--all", "-"}},
                                           LineCase{"AllEmpty", {"--all", ""}},
                                           LineCase{"OptionAfterEnd", {"--", "--all"}}),
                         unit::NamedBy<&LineCase::name>());

// The text of --help or --version that cannot be written: a message that
// says which, and status 1.
TEST(InformationOutput, WriteErrorSaysWhatCouldNotBeWritten) {
  KORVEN_SKIP_ON_WINDOWS("/dev/full is Linux's");
  BoardDir dir;
  for (const auto& [option, what] :
       {std::pair<std::string, std::string>{"--help", "the help text"}, {"--version", "the version"}}) {
    SCOPED_TRACE(option);
    harness::Run run;
    run.args = {option};
    run.streams.stdout_path = "/dev/full";
    harness::Result r = dir.run(run);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(harness::isWriteError(r.err, "korven: cannot write " + what + ": ", ENOSPC)) << r.err;
  }
}

// A board ranked by total messages written and total access time:
// record 2 first, then records 1 and 4 tied (the one nearer the start
// first), then record 5; records 0 and 3 are zero, and record 3 is
// negative over all time up to the end of last month.
board::Board topBoard() {
  using fixtures::counts;
  using fixtures::userWith;
  board::Board b;
  b.users = {userWith("sysop"),
             userWith("Aiko", {.total = counts(30, 3600)}),
             userWith("Ben", {.total = counts(50, 754)}),
             userWith("Chie", {.this_month = counts(5, 20)}),
             userWith("Dai", {.total = counts(30, 59)}),
             userWith("Emi", {.total = counts(7, 86400)})};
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
    ::testing::Values(TopCase{"One", {"--top=1", "w", "-t"}, {kBen}, "50"},
                      TopCase{"CutBetweenTies", {"--top=2", "w", "-t"}, {kBen, kAiko}, "80"},
                      TopCase{"Three", {"--top=3", "w", "-t"}, {kBen, kAiko, kDai}, "110"},
                      TopCase{"AsManyAsRows", {"--top=4", "w", "-t"}, {kBen, kAiko, kDai, kEmi}, "117"},
                      TopCase{"Most", {"--top=32767", "w", "-t"}, {kBen, kAiko, kDai, kEmi}, "117"},
                      TopCase{"LeadingZeros", {"--top=0002", "w", "-t"}, {kBen, kAiko}, "80"},
                      TopCase{"LaterTopWins", {"--top=1", "--top=3", "w", "-t"}, {kBen, kAiko, kDai}, "110"},
                      TopCase{"NegativeCut", {"--top=4", "w", "-a"}, {kBen, kAiko, kDai, kEmi}, "117"},
                      TopCase{
                          "NegativeKept", {"--top=5", "w", "-a"}, {kBen, kAiko, kDai, kEmi, kChie}, "112"},
                      TopCase{"Durations",
                              {"--top=2", "t", "-t"},
                              {row(1, "24:00:00", "KT000005", "Emi"), row(2, "01:00:00", "KT000001", "Aiko")},
                              "25:00:00"},
                      TopCase{"DefaultChoice", {"--top=1"}, {}, "0"},  // w -l: nothing last month
                      TopCase{"EndOfOptions", {"--top=1", "--", "w", "-t"}, {kBen}, "50"},
                      TopCase{"EndAlone", {"--", "w", "-t"}, {kBen, kAiko, kDai, kEmi}, "117"}),
    unit::NamedBy<&TopCase::name>());

}  // namespace
