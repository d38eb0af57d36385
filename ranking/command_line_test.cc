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

using userfile::Counter;

struct Accepted {
  std::vector<std::string> args;
  Counter counter;
  Period period;
};

TEST(ParseCommandLine, Accepted) {
  const Accepted cases[] = {
      {{}, userfile::kMessagesWritten, Period::kLastMonth},
      {{"T"}, userfile::kAccessSeconds, Period::kLastMonth},
      {{"Write"}, userfile::kMessagesWritten, Period::kLastMonth},
      {{"W", "-T"}, userfile::kMessagesWritten, Period::kTotal},
      {{"w", "-Mx"}, userfile::kMessagesWritten, Period::kThisMonth},
      {{"c", "-a"}, userfile::kChatSeconds, Period::kAllButThisMonth},
      {{"u", "-l"}, userfile::kUploads, Period::kLastMonth},
      {{"r", "-m", "extra"}, userfile::kMailReceived, Period::kThisMonth},
      {{"s", "-t", "-x", "b", ""}, userfile::kMailSent, Period::kTotal},
      {{"d", "-a", ""}, userfile::kDownloads, Period::kAllButThisMonth},
  };
  for (const Accepted& c : cases) {
    Choice choice{userfile::kCounterCount, Period::kTotal};
    std::string shown;
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    EXPECT_EQ(parse(c.args, &choice), 0) << shown;
    EXPECT_EQ(choice.counter, c.counter) << shown;
    EXPECT_EQ(choice.period, c.period) << shown;
  }
}

// Each letter selects its counter or period, in either case; the time
// categories, and only they, show durations.
TEST(ParseCommandLine, EveryLetterInEitherCase) {
  struct Category {
    char letter;
    Counter counter;
    bool durations;
  };
  const Category categories[] = {
      {'w', userfile::kMessagesWritten, false}, {'l', userfile::kLineBoardPosts, false},
      {'u', userfile::kUploads, false},         {'d', userfile::kDownloads, false},
      {'r', userfile::kMailReceived, false},    {'s', userfile::kMailSent, false},
      {'a', userfile::kAccessCount, false},     {'t', userfile::kAccessSeconds, true},
      {'c', userfile::kChatSeconds, true},
  };
  struct PeriodLetter {
    char letter;
    Period period;
  };
  const PeriodLetter periods[] = {{'m', Period::kThisMonth},
                                  {'l', Period::kLastMonth},
                                  {'a', Period::kAllButThisMonth},
                                  {'t', Period::kTotal}};
  for (const Category& category : categories) {
    for (const PeriodLetter& period : periods) {
      for (bool capitals : {false, true}) {
        auto shown = [capitals](char c) { return capitals ? static_cast<char>(c - 'a' + 'A') : c; };
        std::string first(1, shown(category.letter));
        std::string second = std::string("-") + shown(period.letter);
        Choice choice;
        ASSERT_EQ(parse({first, second}, &choice), 0) << first << " " << second;
        EXPECT_EQ(choice.counter, category.counter) << first << " " << second;
        EXPECT_EQ(choice.period, period.period) << first << " " << second;
        EXPECT_EQ(choice.durations(), category.durations) << first;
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
