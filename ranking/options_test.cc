// The leading options: what each sets, where the original arguments begin,
// and the forms that call for the usage text.
#include "ranking/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranking {
namespace {

// Runs parseOptions on an argument vector laid out as main receives it, with "korven" as argv[0].
// The strings are taken by reference and not copied, so a pointer that the parser keeps to an
// argument stays valid after the local argv is gone, for as long as the caller's args live.
int parse(const std::vector<std::string>& args, Options* options) {
  std::vector<const char*> argv = {"korven"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // The closing null pointer is not counted in argc: for {"--all", "-m"} argv holds four pointers
  // and argc is 3.
  argv.push_back(nullptr);
  return parseOptions(static_cast<int>(args.size()) + 1, argv.data(), options);
}

// Fields that a row leaves out of want keep the defaults of Options, and they are compared as
// well. The designators must follow the order in which Options declares its members, whatever the
// order of the arguments, so .json stands before .check even for "--check", "--json".
struct Accepted {
  std::vector<std::string> args;
  Options want;
};

TEST(ParseOptions, Accepted) {
  // Fields: help, version, all, json, top, rest.
  const Accepted cases[] = {
      {{}, {false, false, false, false, 0, 1}},
      {{"w", "-m"}, {false, false, false, false, 0, 1}},
      {{"-m"}, {false, false, false, false, 0, 1}},        // the category's error, not an option
      {{"", "--all"}, {false, false, false, false, 0, 1}},
      {{"w", "--all"}, {false, false, false, false, 0, 1}},  // options only lead
      {{"--help"}, {true, false, false, false, 0, 2}},
      {{"--version", "x"}, {false, true, false, false, 0, 2}},
      {{"--all", "-m"}, {false, false, true, false, 0, 2}},
      {{"--json", "t", "-a"}, {false, false, false, true, 0, 2}},
      {{"--top=1"}, {false, false, false, false, 1, 2}},
      {{"--top=32767"}, {false, false, false, false, 32767, 2}},
      {{"--top=010"}, {false, false, false, false, 10, 2}},
      {{"--top=5", "--top=20"}, {false, false, false, false, 20, 3}},
      {{"--json", "--all", "--top=20", "-m"}, {false, false, true, true, 20, 4}},
      {{"--all", "--all"}, {false, false, true, false, 0, 3}},
      {{"--"}, {false, false, false, false, 0, 2}},
      {{"--all", "--", "--json"}, {false, false, true, false, 0, 3}},  // after "--", no option
      {{"--all", "-", "--json"}, {false, false, true, false, 0, 2}},
  };
  for (const Accepted& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " [" + arg + "]";
    Options got;
    got.top = -7;
    ASSERT_EQ(parse(c.args, &got), 0) << line;
    EXPECT_EQ(got.help, c.want.help) << line;
    EXPECT_EQ(got.version, c.want.version) << line;
    EXPECT_EQ(got.all, c.want.all) << line;
    EXPECT_EQ(got.json, c.want.json) << line;
    EXPECT_EQ(got.top, c.want.top) << line;
    EXPECT_EQ(got.rest, c.want.rest) << line;
  }
}

TEST(ParseOptions, Rejected) {
  const std::vector<std::string> cases[] = {
      {"--"  "x"},
      {"--ALL"},             // options are not folded as the letters are
      {"--al"},
      {"--all=1"},
      {"--help=x"},
      {"--jsonx"},
      {"--top"},
      {"--top="},
      {"--top=0"},
      {"--top=32768"},
      {"--top=99999999999999999999"},
      {"--top=-1"},
      {"--top=+1"},
      {"--top= 1"},
      {"--top=1 "},
      {"--top=1x"},
      // The bytes either side of the digits: ':' after '9', '/' before '0'.
      {"--top=1:"},
      {"--top=:1"},
      {"--top=1/"},
      {"--top=/1"},
      {"--top", "10"},
      {"--all", "--bogus", "-m"},
      {"--help", "--bogus"},  // every option is read before any is acted on
      {"---all"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string line;
    for (const std::string& arg : args) line += " [" + arg + "]";
    Options got;
    EXPECT_EQ(parse(args, &got), -1) << line;
  }
}

}  // namespace
}  // namespace ranking
