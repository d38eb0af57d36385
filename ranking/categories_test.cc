// The tables of the categories and the periods: the letters in the usage
// text's order, what each selects, its name as the board's users read it
// and its unit.
#include "ranking/categories.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "os/tooling.h"

namespace ranking {
namespace {

// bytes decoded from Shift-JIS (code page 932) to UTF-8; *ok is false when
// a byte sequence has no meaning there.
std::string decodeShiftJis(const std::string& bytes, bool* ok) { return os::fromCodePage932(bytes, ok); }

// The expected rows are written out by hand rather than derived from kCategories, so a changed
// letter, name, unit or row order in the table fails here.
TEST(Categories, InTheUsageTextsOrder) {
  struct Expected {
    char letter;
    userfile::Counter counter;
    // In UTF-8, while the table holds Shift-JIS, so a name is decoded before it is compared.
    std::string name;
    Unit unit;
  };
  const Expected expected[] = {
      {'w', userfile::kMessagesWritten, "メッセージ書込", Unit::kCount},
      {'l', userfile::kLineBoardPosts, "一行ボード書込", Unit::kCount},
      {'u', userfile::kUploads, "ファイルアップ", Unit::kCount},
      {'d', userfile::kDownloads, "ファイルダウン", Unit::kCount},
      {'r', userfile::kMailReceived, "メール受信", Unit::kCount},
      {'s', userfile::kMailSent, "メール送信", Unit::kCount},
      {'a', userfile::kAccessCount, "アクセス回数", Unit::kCount},
      {'t', userfile::kAccessSeconds, "アクセス時間", Unit::kSeconds},
      {'c', userfile::kChatSeconds, "チャット時間", Unit::kSeconds},
  };
  // This must stop the test: the loop runs to the size of expected and would index past the end of
  // a shorter kCategories.
  ASSERT_EQ(std::size(kCategories), std::size(expected));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const Category& category = kCategories[k];
    const Expected& want = expected[k];
    EXPECT_EQ(category.letter, want.letter) << k;
    EXPECT_EQ(category.counter, want.counter) << want.letter;
    bool ok;
    EXPECT_EQ(decodeShiftJis(category.name, &ok), want.name) << want.letter;
    EXPECT_TRUE(ok) << want.letter;
    EXPECT_EQ(category.unit, want.unit) << want.letter;
    // Addresses are compared, so each lookup must lead to this very row; a nullptr from
    // findCategory fails too.
    EXPECT_EQ(&categoryOf(want.counter), &category) << want.letter;
    EXPECT_EQ(findCategory(want.letter), &category) << want.letter;
    // The usage order is not the counters' order in a record: kMailReceived is at k = 4 here but
    // is the last counter of a block.
    EXPECT_EQ(kUsageOrder[k], want.counter) << want.letter;
  }
}

TEST(Periods, InTheUsageTextsOrder) {
  struct Expected {
    char letter;
    Period period;
    std::string name;
  };
  const Expected expected[] = {
      {'m', Period::kThisMonth, "今月"},
      {'l', Period::kLastMonth, "先月"},
      {'a', Period::kAllButThisMonth, "先月までの合計"},
      {'t', Period::kTotal, "合計"},
  };
  // Fatal for the same reason as the size check of the categories.
  ASSERT_EQ(std::size(kPeriods), std::size(expected));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const PeriodEntry& period = kPeriods[k];
    const Expected& want = expected[k];
    EXPECT_EQ(period.letter, want.letter) << k;
    EXPECT_EQ(period.period, want.period) << want.letter;
    bool ok;
    EXPECT_EQ(decodeShiftJis(period.name, &ok), want.name) << want.letter;
    EXPECT_TRUE(ok) << want.letter;
    // periodEntryOf indexes by the enum's value without a search: kAllButThisMonth is 2, so its
    // entry must stay third in kPeriods.
    EXPECT_EQ(&periodEntryOf(want.period), &period) << want.letter;
    EXPECT_EQ(findPeriod(want.letter), &period) << want.letter;
  }
}

}  // namespace
}  // namespace ranking
