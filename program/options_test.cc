// The leading options: what each sets, where the original arguments begin,
// and the forms that call for the usage text, with what is wrong in each.
#include "program/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace program {
namespace {

// Runs parseOptions on args as a command line, with a program name in front as argv[0]. The
// strings are borrowed, not copied, so options->bad stays readable only while args lives; both
// tests pass the args of a table row, which outlives the checks.
bool parse(const std::vector<std::string>& args, Options* options) {
  std::vector<const char*> argv = {"korven"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // A null pointer ends argv as it does for main, but argc leaves it out: two args give an argc of
  // 3 and an array of 4.
  argv.push_back(nullptr);
  return parseOptions(static_cast<int>(args.size()) + 1, argv.data(), options);
}

// The args as one line for a failure message, each in brackets so that an empty argument or a
// space shows: "w" and "--all" give " [w] [--all]".
std::string lineOf(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += " [" + arg + "]";
  return line;
}

// A command line that must parse, and the Options due. Fields that a row leaves out keep their
// defaults, so {} expects no option set and rest at 1.
struct Accepted {
  std::vector<std::string> args;
  Options want;
};

// Each row is parsed on its own and compared field by field. The rest due is 1 plus the number of
// arguments consumed, "--" included: "--all", "--", "--json" gives 3, the index of "--json".
// Leading zeros add nothing and do not mean octal: "010" runs through 0, 1 and 10, and "0x0005A"
// ends at 5 * 16 + 10 = 90.
TEST(ParseOptions, Accepted) {
  const Accepted cases[] = {
      {{}, {}},
      {{"w", "-m"}, {}},
      {{"-m"}, {}},  // the category's error, not an option
      {{"", "--all"}, {}},
      {{"w", "--all"}, {}},  // options only lead
      {{"--help"}, {.help = true, .rest = 2}},
      {{"--version", "x"}, {.version = true, .rest = 2}},
      {{"--all", "-m"}, {.all = true, .rest = 2}},
      {{"--json", "t", "-a"}, {.json = true, .rest = 2}},
      {{"--check"}, {.check = true, .rest = 2}},
      {{"--check", "--json", "--mask=60"}, {.json = true, .check = true, .mask = 60, .rest = 4}},
      {{"--top=1"}, {.top = 1, .rest = 2}},
      {{"--top=32767"}, {.top = 32767, .rest = 2}},
      {{"--top=010"}, {.top = 10, .rest = 2}},
      {{"--top=5", "--top=20"}, {.top = 20, .rest = 3}},
      {{"--json", "--all", "--top=20", "-m"}, {.all = true, .json = true, .top = 20, .rest = 4}},
      {{"--all", "--all"}, {.all = true, .rest = 3}},
      {{"--mask=0"}, {.mask = 0, .rest = 2}},
      {{"--mask=255"}, {.mask = 255, .rest = 2}},
      {{"--mask=090"}, {.mask = 90, .rest = 2}},  // decimal, leading zeros and all
      {{"--mask=0x3C"}, {.mask = 0x3C, .rest = 2}},
      {{"--mask=0x3c"}, {.mask = 0x3C, .rest = 2}},
      {{"--mask=0XfF"}, {.mask = 0xFF, .rest = 2}},
      {{"--mask=0x0"}, {.mask = 0, .rest = 2}},
      {{"--mask=0x0005A"}, {.mask = 0x5A, .rest = 2}},
      {{"--mask=1", "--mask=0x3C", "w"}, {.mask = 0x3C, .rest = 3}},
      {{"--"}, {.rest = 2}},
      {{"--all", "--", "--json"}, {.all = true, .rest = 3}},  // after "--", no option
      {{"--all", "-", "--json"}, {.all = true, .rest = 2}},
  };
  for (const Accepted& c : cases) {
    std::string line = lineOf(c.args);
    Options got;
    // Values left over from earlier use: parseOptions must clear them, or the rows without --top
    // and --mask would show 7 where none is due.
    got.top = 7;
    got.mask = 7;
    // ASSERT leaves the whole test at the first row refused, as the fields compared below are due
    // only after a success; the EXPECTs let the other fields and rows be compared too.
    ASSERT_TRUE(parse(c.args, &got)) << line;
    EXPECT_EQ(got.help, c.want.help) << line;
    EXPECT_EQ(got.version, c.want.version) << line;
    EXPECT_EQ(got.all, c.want.all) << line;
    EXPECT_EQ(got.json, c.want.json) << line;
    EXPECT_EQ(got.check, c.want.check) << line;
    EXPECT_EQ(got.top, c.want.top) << line;
    EXPECT_EQ(got.mask, c.want.mask) << line;
    EXPECT_EQ(got.rest, c.want.rest) << line;
    EXPECT_EQ(got.error, OptionError::kNone) << line;
  }
}

// A command line that must be refused, with the kind of error and the exact argument to be blamed.
struct Rejected {
  std::vector<std::string> args;
  OptionError error;
  std::string bad;  // the argument named
};

// Each row must stop at its first bad argument, whatever stands before or after it. A value in an
// argument of its own is not joined to the option, so "--top", "10" blames "--top" alone. The
// limits are tried one past the end: 32768 is refused at its last digit, when 3276 * 10 + 8
// exceeds 32767, and 0x100 when 16 * 16 exceeds 255.
TEST(ParseOptions, Rejected) {
  // The first row's two adjacent literals are joined by the language into the single argument
  // "--x".
  const Rejected cases[] = {
      {{"--"
        "x"},
       OptionError::kUnknown,
       "--x"},
      {{"--ALL"}, OptionError::kUnknown, "--ALL"},  // options are not folded as the letters are
      {{"--al"}, OptionError::kUnknown, "--al"},
      {{"--all=1"}, OptionError::kUnknown, "--all=1"},
      {{"--help=x"}, OptionError::kUnknown, "--help=x"},
      {{"--jsonx"}, OptionError::kUnknown, "--jsonx"},
      {{"--check=1"}, OptionError::kUnknown, "--check=1"},
      {{"--tpo=5"}, OptionError::kUnknown, "--tpo=5"},
      {{"--top10"}, OptionError::kUnknown, "--top10"},
      {{"--masks=1"}, OptionError::kUnknown, "--masks=1"},
      {{"---all"}, OptionError::kUnknown, "---all"},
      {{"--top"}, OptionError::kTopValue, "--top"},
      {{"--top="}, OptionError::kTopValue, "--top="},
      {{"--top=0"}, OptionError::kTopValue, "--top=0"},
      {{"--top=32768"}, OptionError::kTopValue, "--top=32768"},
      {{"--top=99999999999999999999"}, OptionError::kTopValue, "--top=99999999999999999999"},
      {{"--top=-1"}, OptionError::kTopValue, "--top=-1"},
      {{"--top=+1"}, OptionError::kTopValue, "--top=+1"},
      {{"--top= 1"}, OptionError::kTopValue, "--top= 1"},
      {{"--top=1 "}, OptionError::kTopValue, "--top=1 "},
      {{"--top=1x"}, OptionError::kTopValue, "--top=1x"},
      // The bytes either side of the digits: ':' after '9', '/' before '0';
      // and of the hexadecimal digits: 'G' after 'F', '@' before 'A'.
      {{"--top=1:"}, OptionError::kTopValue, "--top=1:"},
      {{"--top=:1"}, OptionError::kTopValue, "--top=:1"},
      {{"--top=1/"}, OptionError::kTopValue, "--top=1/"},
      {{"--top=/1"}, OptionError::kTopValue, "--top=/1"},
      {{"--mask=1:"}, OptionError::kMaskValue, "--mask=1:"},
      {{"--mask=/1"}, OptionError::kMaskValue, "--mask=/1"},
      {{"--mask=0xG"}, OptionError::kMaskValue, "--mask=0xG"},
      {{"--mask=0x@"}, OptionError::kMaskValue, "--mask=0x@"},
      {{"--mask=0xg"}, OptionError::kMaskValue, "--mask=0xg"},
      {{"--mask=0x`"}, OptionError::kMaskValue, "--mask=0x`"},
      // The digit whose value is the base's own: 'a' and 'A' are ten, no
      // decimal digit.
      {{"--top=a"}, OptionError::kTopValue, "--top=a"},
      {{"--top=1A"}, OptionError::kTopValue, "--top=1A"},
      {{"--mask=a"}, OptionError::kMaskValue, "--mask=a"},
      {{"--mask=9A"}, OptionError::kMaskValue, "--mask=9A"},
      {{"--top=0x10"}, OptionError::kTopValue, "--top=0x10"},  // hexadecimal is the mask's only
      {{"--top", "10"}, OptionError::kTopValue, "--top"},
      {{"--mask"}, OptionError::kMaskValue, "--mask"},
      {{"--mask="}, OptionError::kMaskValue, "--mask="},
      {{"--mask=256"}, OptionError::kMaskValue, "--mask=256"},
      {{"--mask=0x100"}, OptionError::kMaskValue, "--mask=0x100"},
      {{"--mask=0x"}, OptionError::kMaskValue, "--mask=0x"},
      {{"--mask=x3C"}, OptionError::kMaskValue, "--mask=x3C"},
      {{"--mask=3C"}, OptionError::kMaskValue, "--mask=3C"},
      {{"--mask=-1"}, OptionError::kMaskValue, "--mask=-1"},
      {{"--mask=+1"}, OptionError::kMaskValue, "--mask=+1"},
      {{"--mask=0x3G"}, OptionError::kMaskValue, "--mask=0x3G"},
      {{"--mask=0x 3C"}, OptionError::kMaskValue, "--mask=0x 3C"},
      {{"--mask=99999999999999999999"}, OptionError::kMaskValue, "--mask=99999999999999999999"},
      {{"--mask", "0x3C"}, OptionError::kMaskValue, "--mask"},
      {{"--all", "--bogus", "-m"}, OptionError::kUnknown, "--bogus"},
      // Every option is read before any is acted on.
      {{"--help", "--bogus"}, OptionError::kUnknown, "--bogus"},
      {{"--mask=1", "--top=0", "--bogus"}, OptionError::kTopValue, "--top=0"},  // the first bad one
  };
  for (const Rejected& c : cases) {
    std::string line = lineOf(c.args);
    // A fresh Options for each row, so that no error or bad argument carries over from the row
    // before.
    Options got;
    ASSERT_FALSE(parse(c.args, &got)) << line;
    EXPECT_EQ(got.error, c.error) << line;
    // Must end the test on null, because the next line builds a std::string from the pointer,
    // which null does not allow.
    ASSERT_NE(got.bad, nullptr) << line;
    // Compared as text, since bad is a pointer into the row's args and not the same address as
    // c.bad.
    EXPECT_EQ(std::string(got.bad), c.bad) << line;
  }
}

}  // namespace
}  // namespace program
