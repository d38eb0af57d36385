#include "ranking/report.h"

#include "ranking/texts.h"
#include "support/time_value.h"

namespace ranking {
namespace {

constexpr int kRankWidth = 4;
constexpr int kValueWidth = 10;

void putValue(support::TextStream& out, std::int64_t value, bool as_duration) {
  if (!as_duration) {
    out.putNumber(value, kValueWidth);
    return;
  }
  support::TimeValue duration(value);
  out.putPadded(duration.formatDuration(), kValueWidth, true);
}

}  // namespace

void printReport(const RankTable& table, char category, userfile::UserFile& user,
                 support::TextStream& out) {
  bool as_duration = isTimeCategory(category);
  std::int64_t total = 0;
  out.put("\n").put(kReportHeader).put(kReportRule);
  for (std::size_t j = 0; j < table.size(); ++j) {
    const RankEntry& entry = table[j];
    if (entry.value == 0) continue;
    user.readRecord(entry.record_index, 1);
    total += entry.value;
    out.put("  ").putNumber(static_cast<std::int64_t>(j + 1), kRankWidth).put(' ');
    putValue(out, entry.value, as_duration);
    out.put(' ').putPadded(user.userId(), userfile::kIdWidth, false).put(' ');
    out.put(user.record().handle()).put('\n');
  }
  out.put(kReportRule).put(kTotalLabel);
  putValue(out, total, as_duration);
  out.put('\n');
}

}  // namespace ranking
