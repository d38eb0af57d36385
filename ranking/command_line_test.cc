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
  // The pointers borrow the text of args, which the caller keeps alive until the parser returns.
  std::vector<const char*> argv = {"korven"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // As in main's argv, a null pointer follows the last argument. The count passed below covers the
  // program name and args but not this null, so no args give argc 1.
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(args.size()) + 1, argv.data(), choice);
}

using userfile::Counter;

// One accepted command line, without the program name, and the choice it must give.
struct Accepted {
  std::vector<std::string> args;
  Counter counter;
  Period period;
};

TEST(ParseCommandLine, Accepted) {
  // Only one character of each argument counts: "Write" is read as W and folded to w, and "-Mx" as
  // M. The rows with a third argument or more show that the rest is ignored, even when it looks
  // like an option or is empty.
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
    // No row expects kCounterCount, and the rows without a period expect last month, not kTotal.
    // They pass only if the parser resets *choice to the defaults before it reads the arguments.
    Choice choice{userfile::kCounterCount, Period::kTotal};
    std::string shown;
    // The brackets keep an empty argument visible in a failure message: the last row shows as "
    // [d] [-a] []".
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    EXPECT_EQ(parse(c.args, &choice), 0) << shown;
    EXPECT_EQ(choice.counter, c.counter) << shown;
    EXPECT_EQ(choice.period, c.period) << shown;
  }
}

// Each letter selects its counter or period, in either case; the time
// categories, and only they, show durations.
TEST(ParseCommandLine, EveryLetterInEitherCase) {
  struct CategoryLetter {
    char letter;
    Counter counter;
    bool durations;
  };
  // These pairs are written out instead of taken from kCategories, so a table entry with the wrong
  // counter fails here. EveryEntryByItsLetter takes its expectation from the table and would not
  // notice.
  const CategoryLetter categories[] = {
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
  // Nine categories, four periods and two cases make 72 command lines. The letters a, l and t
  // stand in both lists, so the position of the argument decides which meaning applies.
  for (const CategoryLetter& category : categories) {
    for (const PeriodLetter& period : periods) {
      for (bool capitals : {false, true}) {
        // The shift holds only for lower-case ASCII letters, which is what both lists contain: 'w'
        // - 'a' + 'A' is 'W'.
        auto shown = [capitals](char c) { return capitals ? static_cast<char>(c - 'a' + 'A') : c; };
        std::string first(1, shown(category.letter));
        std::string second = std::string("-") + shown(period.letter);
        Choice choice;
        ASSERT_EQ(parse({first, second}, &choice), 0) << first << " " << second;
        EXPECT_EQ(choice.counter, category.counter) << first << " " << second;
        EXPECT_EQ(choice.period, period.period) << first << " " << second;
        EXPECT_EQ(categoryOf(choice.counter).unit == Unit::kSeconds, category.durations) << first;
      }
    }
  }
}

TEST(ParseCommandLine, Refused) {
  // An empty category offers only its terminator as a letter. "\xE0w" and "-\x82m" fail because
  // the byte looked at comes before the valid letter, "--m" because its second character is
  // another "-". A lone "-m" is taken as a category, since a period counts only in second place.
  const std::vector<std::vector<std::string>> cases = {
      {""},        {"\x80"},   {"\xE0w"}, {"\xC1"},  // no folding beyond ASCII
      {"b"},       {"x"},      {"1"},     {" w"},      {"-m"},       {"w", "m"},      {"w", "mm"},
      {"w", "+m"}, {"w", "-"}, {"w", ""}, {"c", "-x"}, {"c", "--m"}, {"w", "-\x82m"}, {"b", "-m"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " [" + arg + "]";
    Choice choice;
    EXPECT_EQ(parse(args, &choice), -1) << shown;
  }
}

// The letters between the valid ones are refused too.
TEST(ParseCommandLine, OnlyTheNineCategoriesAndTheFourPeriods) {
  // Byte 0 is left out because it would end the C string at once and give the empty argument,
  // which Refused covers.
  for (int c = 1; c < 256; ++c) {
    std::string arg(1, static_cast<char>(c));
    // The test folds by itself, comparing c as an int, so the bytes from 128 up stay unfolded: 'T'
    // must be accepted as t, but 0xD4, the same letter with the high bit set, must not.
    char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    // A letter added to kCategories or kPeriods has to be added to these strings as well, or this
    // test fails when the parser accepts it.
    bool category = std::string("acdlrstuw").find(lower) != std::string::npos;
    bool period = std::string("almt").find(lower) != std::string::npos;
    Choice choice;
    EXPECT_EQ(parse({arg}, &choice), category ? 0 : -1) << "byte " << c;
    // The category is fixed to a valid w, so the result depends on the period byte alone.
    EXPECT_EQ(parse({"w", "-" + arg}, &choice), period ? 0 : -1) << "byte " << c;
  }
}

// --all's period: the second argument's rule, applied to the first.
TEST(ParsePeriodAlone, AcceptedAndRefused) {
  // The period of a row with status -1 is a filler that is not compared.
  struct Case {
    std::vector<std::string> args;
    int status;
    Period period;
  };
  // In the last row the valid "-m" does not help: only the first argument is read, and "w" lacks
  // the "-".
  const Case cases[] = {
      {{}, 0, Period::kLastMonth},         {{"-m"}, 0, Period::kThisMonth},
      {{"-T"}, 0, Period::kTotal},         {{"-ax", "w", "b"}, 0, Period::kAllButThisMonth},
      {{"-l", ""}, 0, Period::kLastMonth}, {{"w"}, -1, Period::kLastMonth},
      {{"m"}, -1, Period::kLastMonth},     {{"-"}, -1, Period::kLastMonth},
      {{""}, -1, Period::kLastMonth},      {{"-x"}, -1, Period::kLastMonth},
      {{"--m"}, -1, Period::kLastMonth},   {{"w", "-m"}, -1, Period::kLastMonth},
  };
  for (const Case& c : cases) {
    // The argument array is built here again because parse() is tied to parseCommandLine.
    std::vector<const char*> argv = {"korven"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    std::string shown;
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    // Starting from a value other than the default shows that a call without arguments really
    // stores last month.
    Period period = Period::kTotal;
    ASSERT_EQ(parsePeriodAlone(static_cast<int>(c.args.size()) + 1, argv.data(), &period), c.status) << shown;
    if (c.status == 0) {
      EXPECT_EQ(period, c.period) << shown;
    }
  }
}

// Each entry of the tables is selected by its letter.
TEST(ParseCommandLine, EveryEntryByItsLetter) {
  // The letters and the expected values come from the tables themselves, so a new entry is tried
  // without a change here.
  for (const Category& category : kCategories) {
    Choice choice;
    std::string arg(1, category.letter);
    ASSERT_EQ(parse({arg}, &choice), 0) << arg;
    EXPECT_EQ(choice.counter, category.counter) << arg;
  }
  for (const PeriodEntry& period : kPeriods) {
    Choice choice;
    std::string arg = std::string("-") + period.letter;
    ASSERT_EQ(parse({"w", arg}, &choice), 0) << arg;
    EXPECT_EQ(choice.period, period.period) << arg;
  }
}

}  // namespace
}  // namespace ranking
