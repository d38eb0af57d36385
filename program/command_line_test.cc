// The command line "korven [wludrsatc] [-mlat]": the choices it accepts and
// the forms that call for the usage text.
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace program {
namespace {

// Runs the parser on args (after the program name).
bool parse(const std::vector<std::string>& args, Choice* choice) {
  // Laid out as main receives it: the name, the arguments, then a null pointer that the count
  // leaves out. The pointers borrow from args, which outlives the call.
  std::vector<const char*> argv = {"korven"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(args.size()) + 1, argv.data(), choice);
}

using userfile::Counter;

struct Accepted {
  std::vector<std::string> args;
  Counter counter;
  ranking::Period period;
};

// Beyond the plain forms, these show what is ignored: letters after the deciding one ("Write",
// "-Mx") and arguments after the second, even an empty one.
TEST(ParseCommandLine, Accepted) {
  const Accepted cases[] = {
      {{}, userfile::kMessagesWritten, ranking::Period::kLastMonth},
      {{"T"}, userfile::kAccessSeconds, ranking::Period::kLastMonth},
      {{"Write"}, userfile::kMessagesWritten, ranking::Period::kLastMonth},
      {{"W", "-T"}, userfile::kMessagesWritten, ranking::Period::kTotal},
      {{"w", "-Mx"}, userfile::kMessagesWritten, ranking::Period::kThisMonth},
      {{"c", "-a"}, userfile::kChatSeconds, ranking::Period::kAllButThisMonth},
      {{"u", "-l"}, userfile::kUploads, ranking::Period::kLastMonth},
      {{"r", "-m", "extra"}, userfile::kMailReceived, ranking::Period::kThisMonth},
      {{"s", "-t", "-x", "b", ""}, userfile::kMailSent, ranking::Period::kTotal},
      {{"d", "-a", ""}, userfile::kDownloads, ranking::Period::kAllButThisMonth},
  };
  for (const Accepted& c : cases) {
    // Starts from values other than the defaults, so that the case without arguments passes only
    // if the parser resets the choice itself.
    Choice choice{userfile::kCounterCount, ranking::Period::kTotal};
    std::string shown;
    // The brackets keep an empty argument visible in a failure message, as [].
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    EXPECT_TRUE(parse(c.args, &choice)) << shown;
    EXPECT_EQ(choice.counter, c.counter) << shown;
    EXPECT_EQ(choice.period, c.period) << shown;
  }
}

// Each letter selects its counter or period, in either case; the time
// categories, and only they, show durations.
TEST(ParseCommandLine, EveryLetterInEitherCase) {
  // The expected letters are written out here instead of being taken from kCategories and
  // kPeriods, so that a wrong entry in those tables fails the test.
  struct CategoryLetter {
    char letter;
    Counter counter;
    bool durations;
  };
  const CategoryLetter categories[] = {
      {'w', userfile::kMessagesWritten, false}, {'l', userfile::kLineBoardPosts, false},
      {'u', userfile::kUploads, false},         {'d', userfile::kDownloads, false},
      {'r', userfile::kMailReceived, false},    {'s', userfile::kMailSent, false},
      {'a', userfile::kAccessCount, false},     {'t', userfile::kAccessSeconds, true},
      {'c', userfile::kChatSeconds, true},
  };
  struct PeriodLetter {
    char letter;
    ranking::Period period;
  };
  const PeriodLetter periods[] = {{'m', ranking::Period::kThisMonth},
                                  {'l', ranking::Period::kLastMonth},
                                  {'a', ranking::Period::kAllButThisMonth},
                                  {'t', ranking::Period::kTotal}};
  for (const CategoryLetter& category : categories) {
    for (const PeriodLetter& period : periods) {
      // Nine categories, four periods and two cases make 72 command lines; both letters of a line
      // share one case.
      for (bool capitals : {false, true}) {
        // Moves a lower-case letter by the fixed ASCII distance: 'm' is 109, and 109 - 97 + 65
        // gives 77, 'M'.
        auto shown = [capitals](char c) { return capitals ? static_cast<char>(c - 'a' + 'A') : c; };
        std::string first(1, shown(category.letter));
        std::string second = std::string("-") + shown(period.letter);
        Choice choice;
        // A refusal ends the test here, since the choice would then say nothing about the letters.
        ASSERT_TRUE(parse({first, second}, &choice)) << first << " " << second;
        EXPECT_EQ(choice.counter, category.counter) << first << " " << second;
        EXPECT_EQ(choice.period, period.period) << first << " " << second;
        // The unit is looked up from the counter that was parsed, which ties the letter to how its
        // values are shown.
        EXPECT_EQ(ranking::categoryOf(choice.counter).unit == ranking::Unit::kSeconds, category.durations)
            << first;
      }
    }
  }
}

TEST(ParseCommandLine, Refused) {
  // An empty argument gives the parser its terminating NUL as the letter, which matches no entry;
  // "-" alone does the same for the period. "\xC1" is 'A' with the top bit set, so it would pass
  // if that bit were dropped. "-m" alone is read as a category, "--m" has '-' where the period's
  // letter belongs, and a good period does not rescue the bad category in "b -m".
  const std::vector<std::vector<std::string>> cases = {
      {""},        {"\x80"},   {"\xE0w"}, {"\xC1"},  // no folding beyond ASCII
      {"b"},       {"x"},      {"1"},     {" w"},      {"-m"},       {"w", "m"},      {"w", "mm"},
      {"w", "+m"}, {"w", "-"}, {"w", ""}, {"c", "-x"}, {"c", "--m"}, {"w", "-\x82m"}, {"b", "-m"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " [" + arg + "]";
    Choice choice;
    EXPECT_FALSE(parse(args, &choice)) << shown;
  }
}

// The letters between the valid ones are refused too.
TEST(ParseCommandLine, OnlyTheNineCategoriesAndTheFourPeriods) {
  // Starts at 1 because a NUL byte would end the argument and make it the empty one, which Refused
  // covers.
  for (int c = 1; c < 256; ++c) {
    std::string arg(1, static_cast<char>(c));
    // Repeats the parser's ASCII-only folding, so that 'T' (84) is expected to pass as 't' while
    // bytes from 128 up stay as they are and match nothing.
    char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    bool category = std::string("acdlrstuw").find(lower) != std::string::npos;
    bool period = std::string("almt").find(lower) != std::string::npos;
    Choice choice;
    // The two checks are independent: 'w' passes as a category and fails as a period, while 't'
    // passes as both.
    EXPECT_EQ(parse({arg}, &choice), category) << "byte " << c;
    // The category is fixed at a valid one, so that the byte after "-" alone decides the result.
    EXPECT_EQ(parse({"w", "-" + arg}, &choice), period) << "byte " << c;
  }
}

// --all's period: the second argument's rule, applied to the first.
TEST(ParsePeriodAlone, AcceptedAndRefused) {
  // For a refused case the period only fills the field; it is not compared.
  struct Case {
    std::vector<std::string> args;
    bool accepted;
    ranking::Period period;
  };
  // The category has no place here: "w" is refused in first position even with a good "-m" behind
  // it, yet ignored after "-ax".
  const Case cases[] = {
      {{}, true, ranking::Period::kLastMonth},
      {{"-m"}, true, ranking::Period::kThisMonth},
      {{"-T"}, true, ranking::Period::kTotal},
      {{"-ax", "w", "b"}, true, ranking::Period::kAllButThisMonth},
      {{"-l", ""}, true, ranking::Period::kLastMonth},
      {{"w"}, false, ranking::Period::kLastMonth},
      {{"m"}, false, ranking::Period::kLastMonth},
      {{"-"}, false, ranking::Period::kLastMonth},
      {{""}, false, ranking::Period::kLastMonth},
      {{"-x"}, false, ranking::Period::kLastMonth},
      {{"--m"}, false, ranking::Period::kLastMonth},
      {{"w", "-m"}, false, ranking::Period::kLastMonth},
  };
  for (const Case& c : cases) {
    // The same layout as parse() builds, made here because that helper calls the other parser.
    std::vector<const char*> argv = {"korven"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    std::string shown;
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    // Not the default, so that the case without arguments proves that last month is written and
    // not merely left in place.
    ranking::Period period = ranking::Period::kTotal;
    ASSERT_EQ(parsePeriodAlone(static_cast<int>(c.args.size()) + 1, argv.data(), &period), c.accepted)
        << shown;
    if (c.accepted) {
      EXPECT_EQ(period, c.period) << shown;
    }
  }
}

// Each entry of the tables is selected by its letter.
TEST(ParseCommandLine, EveryEntryByItsLetter) {
  // Walks the program's own table, so a new entry is covered without a change here. Two entries
  // with one letter but different counters would fail, since a letter can select only one counter.
  for (const ranking::Category& category : ranking::kCategories) {
    Choice choice;
    std::string arg(1, category.letter);
    ASSERT_TRUE(parse({arg}, &choice)) << arg;
    EXPECT_EQ(choice.counter, category.counter) << arg;
  }
  for (const ranking::PeriodEntry& period : ranking::kPeriods) {
    Choice choice;
    // The period is read from the second argument, so a valid category has to stand before it.
    std::string arg = std::string("-") + period.letter;
    ASSERT_TRUE(parse({"w", arg}, &choice)) << arg;
    EXPECT_EQ(choice.period, period.period) << arg;
  }
}

}  // namespace
}  // namespace program
