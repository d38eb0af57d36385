/*
 * Rebuilds the standard output expected of a run from raw KT.BIN and ID.DAT bytes. The shorter
 * report hands monthInJapan to the longer one, which turns each record into an Entry, sorts the
 * entries and formats the nonzero ones with the expected helpers. Each entry carries its record
 * index through the sort, because userId derives the row's ID from it.
 */
#include "tests/report_model.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "tests/expected_text.h"
#include "userfile/user_record.h"

namespace model {
namespace {

constexpr std::size_t kRecord = 2048;

std::uint32_t loadLe32(std::string_view bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return v;
}

// An ID setting of KT.BIN: its bytes up to a NUL, at most 8.
std::string idSetting(std::string_view kt, std::size_t offset) {
  std::string_view field = kt.substr(offset, 8);
  return std::string(field.substr(0, field.find('\0')));
}

// Years since 1900 * 12 + month, in Japan Standard Time (TZ unset).
int monthInJapan(std::int64_t stamp) {
  // Shifting the stamp and then reading it as UTC keeps the test process's own TZ out of the
  // result.
  std::time_t t = static_cast<std::time_t>(stamp + 9 * 3600);
  std::tm parts{};
  gmtime_r(&t, &parts);
  return parts.tm_year * 12 + parts.tm_mon;
}

}  // namespace

std::string userId(std::string_view kt, std::int32_t n) {
  if (n == 0) return idSetting(kt, 414);
  std::string prefix = idSetting(kt, 432);
  char digits[16];
  // The number wraps to signed 16 bits: with the prefix KT, record 1 gives KT000001 and record
  // 32768 gives KT-32768.
  std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(8 - prefix.size()),
                static_cast<int>(static_cast<std::int16_t>(n & 0xFFFF)));
  return (prefix + digits).substr(0, 8);
}

std::string report(std::string_view kt, std::string_view id_dat, std::size_t records, std::int64_t now,
                   char category, char period) {
  return report(kt, id_dat, records, now, category, period, monthInJapan);
}

std::string report(std::string_view kt, std::string_view id_dat, std::size_t records, std::int64_t now,
                   char category, char period, const std::function<int(std::int64_t)>& month_of, int mask) {
  const unsigned char unmask = mask < 0 ? userfile::kRecordMask : static_cast<unsigned char>(mask);
  constexpr std::string_view kCounterOrder = "wludatcsr";  // positions 0 to 8 of a block
  std::size_t position = kCounterOrder.find(category);
  bool as_duration = category == 't' || category == 'c';
  int current = month_of(now);
  struct Entry {
    std::int32_t index;
    std::int32_t value;
    std::string handle;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < records; ++i) {
    std::string rec(id_dat.substr(i * kRecord, kRecord));
    if (rec[1078] != 0) {
      // The mask stops after byte 1023, inside the last-month block: position 1 there spans bytes
      // 1021 to 1024, and later positions are stored plain.
      for (std::size_t b = 0; b < 1024; ++b) rec[b] = static_cast<char>(rec[b] ^ unmask);
    }
    std::uint32_t total = loadLe32(rec, 933 + 4 * position);
    std::uint32_t this_month = loadLe32(rec, 969 + 4 * position);
    std::uint32_t last_month = loadLe32(rec, 1017 + 4 * position);
    int stamped = month_of(static_cast<std::int32_t>(loadLe32(rec, 279)));
    // A stamp from the previous month moves this_month to last_month before clearing it; an older
    // one clears both, and a current or future one changes nothing.
    if (stamped + 1 == current) {
      last_month = this_month;
      this_month = 0;
    } else if (stamped + 1 < current) {
      last_month = 0;
      this_month = 0;
    }
    // Chosen after the roll-over, so total - this_month is the whole total for a record stamped in
    // an earlier month.
    std::uint32_t value = period == 'm'   ? this_month
                          : period == 'l' ? last_month
                          : period == 't' ? total
                                          : total - this_month;
    std::string handle = rec.substr(4, 19);
    handle = handle.substr(0, handle.find('\0'));
    entries.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(value), handle});
  }
  // Stability keeps equal values in record order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.value > b.value; });
  std::vector<std::string> rows;
  std::int64_t sum = 0;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    const Entry& e = entries[j];
    // Skipped zeros still use up a rank: values 5, 0 and -3 print as ranks 1 and 3.
    if (e.value == 0) continue;
    sum += e.value;
    std::string value = as_duration ? expected::duration(e.value) : std::to_string(e.value);
    rows.push_back(expected::row(static_cast<std::int64_t>(j + 1), value, userId(kt, e.index), e.handle));
  }
  return expected::report(rows, as_duration ? expected::duration(sum) : std::to_string(sum));
}

}  // namespace model
