// The command line "korven [wludrsatc] [-mlat]": the choices it accepts and
// the forms that call for the usage text.
#include "ranking/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranking {
namespace {

// Runs the parser on args (after the program name).
int parse(const std::vector<std::string>& args, Choice* choice) {
  std::vector<const char*> argv = {"korven"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(args.size()) + 1, argv.data(), choice);
}

struct Accepted {
  std::vector<std::string> args;
  char category;
  char period;
};

TEST(ParseCommandLine, Accepted) {
  const Accepted cases[] = {
      {{}, 'w', 'l'},
      {{"T"}, 't', 'l'},
      {{"Write"}, 'w', 'l'},
      {{"W", "-T"}, 'w', 't'},
      {{"w", "-Mx"}, 'w', 'm'},
      {{"c", "-a"}, 'c', 'a'},
      {{"u", "-l"}, 'u', 'l'},
      {{"r", "-m", "extra"}, 'r', 'm'},
      {{"s", "-t", "-x", "b", ""}, 's', 't'},
      {{"d", "-a", ""}, 'd', 'a'},
  };
  for (const Accepted& c : cases) {
    Choice choice;
    choice.category = '?';
    choice.period = '?';
    std::string shown;
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    EXPECT_EQ(parse(c.args, &choice), 0) << shown;
    EXPECT_EQ(choice.category, c.category) << shown;
    EXPECT_EQ(choice.period, c.period) << shown;
  }
}

TEST(ParseCommandLine, EveryLetterInEitherCase) {
  for (char category : std::string("wludrsatc")) {
    for (char period : std::string("mlat")) {
      for (bool capitals : {false, true}) {
        std::string first(1, capitals ? static_cast<char>(category - 'a' + 'A') : category);
        std::string second = std::string("-") + (capitals ? static_cast<char>(period - 'a' + 'A') : period);
        Choice choice;
        ASSERT_EQ(parse({first, second}, &choice), 0) << first << " " << second;
        EXPECT_EQ(choice.category, category);
        EXPECT_EQ(choice.period, period);
      }
    }
  }
}

TEST(ParseCommandLine, Refused) {
  const std::vector<std::vector<std::string>> cases = {
      {""},
      {"\x80"},
      {"\xE0w"},
      {"\xC1"},  // no folding beyond ASCII
      {"b"},
      {"x"},
      {"1"},
      {" w"},
      {"-m"},
      {"w", "m"},
      {"w", "mm"},
      {"w", "+m"},
      {"w", "-"},
      {"w", ""},
      {"c", "-x"},
      {"c", "--m"},
      {"w", "-\x82m"},
      {"b", "-m"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " [" + arg + "]";
    Choice choice;
    EXPECT_EQ(parse(args, &choice), -1) << shown;
  }
}

// The letters between the valid ones are refused too.
TEST(ParseCommandLine, OnlyTheNineCategories) {
  for (int c = 1; c < 256; ++c) {
    std::string arg(1, static_cast<char>(c));
    char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    bool valid = std::string("acdlrstuw").find(lower) != std::string::npos;
    Choice choice;
    EXPECT_EQ(parse({arg}, &choice), valid ? 0 : -1) << "byte " << c;
  }
}

}  // namespace
}  // namespace ranking
