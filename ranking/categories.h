// The nine categories and the four periods, one table each: the letter
// that selects it, what it ranks, the name the usage text gives it and
// the unit of its values. The command line, the titles of --all, the
// order of its reports and the JSON document read them here.
#ifndef KORVEN_RANKING_CATEGORIES_H_
#define KORVEN_RANKING_CATEGORIES_H_

#include <array>
#include <cstddef>

#include "userfile/user_record.h"

namespace ranking {

// What a category's values count: events, or seconds (shown as durations).
enum class Unit { kCount, kSeconds };

struct Category {
  char letter;                // as the command line takes it, in lower case
  userfile::Counter counter;  // the counter ranked
  const char* name;           // as the usage text gives it, in Shift-JIS
  Unit unit;
};

// In the usage text's order, which is the order of the reports of --all.
// clang-format off
inline constexpr Category kCategories[] = {
    // メッセージ書込
    {'w', userfile::kMessagesWritten, "\x83\x81\x83" "b\x83Z\x81[\x83W\x8F\x91\x8D\x9E", Unit::kCount},
    // 一行ボード書込
    {'l', userfile::kLineBoardPosts, "\x88\xEA\x8Ds\x83{\x81[\x83h\x8F\x91\x8D\x9E", Unit::kCount},
    // ファイルアップ
    {'u', userfile::kUploads, "\x83t\x83@\x83" "C\x83\x8B\x83" "A\x83" "b\x83v", Unit::kCount},
    // ファイルダウン
    {'d', userfile::kDownloads, "\x83t\x83@\x83" "C\x83\x8B\x83_\x83" "E\x83\x93", Unit::kCount},
    // メール受信
    {'r', userfile::kMailReceived, "\x83\x81\x81[\x83\x8B\x8E\xF3\x90M", Unit::kCount},
    // メール送信
    {'s', userfile::kMailSent, "\x83\x81\x81[\x83\x8B\x91\x97\x90M", Unit::kCount},
    // アクセス回数
    {'a', userfile::kAccessCount, "\x83" "A\x83N\x83Z\x83X\x89\xF1\x90\x94", Unit::kCount},
    // アクセス時間
    {'t', userfile::kAccessSeconds, "\x83" "A\x83N\x83Z\x83X\x8E\x9E\x8A\xD4", Unit::kSeconds},
    // チャット時間
    {'c', userfile::kChatSeconds, "\x83`\x83\x83\x83" "b\x83g\x8E\x9E\x8A\xD4", Unit::kSeconds},
};
// clang-format on

// The span of time a value covers, each as the roll-over of months leaves
// the record's blocks; in the order of kPeriods.
enum class Period {
  kThisMonth,        // -m: this_month
  kLastMonth,        // -l: last_month (the default)
  kAllButThisMonth,  // -a: total less this_month, all time up to the end of last month
  kTotal,            // -t: total
};

struct PeriodEntry {
  char letter;  // after the "-", as the command line takes it, in lower case
  Period period;
  const char* name;  // as the usage text gives it, in Shift-JIS
};

// In the usage text's order, which is the order of Period.
inline constexpr PeriodEntry kPeriods[] = {
    // 今月
    {'m', Period::kThisMonth, "\x8D\xA1\x8C\x8E"},
    // 先月
    {'l', Period::kLastMonth, "\x90\xE6\x8C\x8E"},
    // 先月までの合計
    {'a', Period::kAllButThisMonth, "\x90\xE6\x8C\x8E\x82\xDC\x82\xC5\x82\xCC\x8D\x87\x8Cv"},
    // 合計
    {'t', Period::kTotal, "\x8D\x87\x8Cv"},
};

// The category that ranks counter.
// REQUIRES: counter is one of the nine, not kCounterCount.
constexpr const Category& categoryOf(userfile::Counter counter) {
  std::size_t k = 0;
  while (kCategories[k].counter != counter) ++k;
  return kCategories[k];
}

// The entry of period.
constexpr const PeriodEntry& periodEntryOf(Period period) {
  return kPeriods[static_cast<std::size_t>(period)];
}

// The category or the period that a lower-case letter selects, or nullptr
// for any other byte.
constexpr const Category* findCategory(char letter) {
  for (const Category& category : kCategories) {
    if (category.letter == letter) return &category;
  }
  return nullptr;
}
constexpr const PeriodEntry* findPeriod(char letter) {
  for (const PeriodEntry& period : kPeriods) {
    if (period.letter == letter) return &period;
  }
  return nullptr;
}

// Each counter and each period has one entry, and each letter selects
// one of them.
static_assert(std::size(kCategories) == userfile::kCounterCount);
static_assert([] {
  for (std::size_t k = 0; k < std::size(kCategories); ++k) {
    if (&categoryOf(kCategories[k].counter) != &kCategories[k]) return false;
    if (findCategory(kCategories[k].letter) != &kCategories[k]) return false;
  }
  for (std::size_t k = 0; k < std::size(kPeriods); ++k) {
    if (static_cast<std::size_t>(kPeriods[k].period) != k) return false;
    if (findPeriod(kPeriods[k].letter) != &kPeriods[k]) return false;
  }
  return std::size(kPeriods) == 4;
}());

// The counters of kCategories in their order: the rankings of --all.
inline constexpr std::array<userfile::Counter, userfile::kCounterCount> kUsageOrder = [] {
  std::array<userfile::Counter, userfile::kCounterCount> counters{};
  for (std::size_t k = 0; k < counters.size(); ++k) counters[k] = kCategories[k].counter;
  return counters;
}();

}  // namespace ranking

#endif  // KORVEN_RANKING_CATEGORIES_H_
