#include "ranking/report.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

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

// One printed row's text from its record: the user ID and the handle.
struct RowText {
  userfile::UserId id;
  char handle[userfile::kHandleSize];
  unsigned char handle_length;
};

// A row of a batch: the record to read again and the row's place in the batch.
struct RowRead {
  std::int32_t record_index;
  std::uint32_t place;
};

// Rows are printed in batches. A batch's records are read again in file
// order, so that reads lying close together are served by one read-ahead
// window instead of one read each, and its rows are then printed in rank
// order. A batch holds the rows that fit in 4 MiB, or an eighth of the
// table's rows on larger boards, to keep the passes over the file few.
constexpr std::size_t kBatchBytes = 4 << 20;
constexpr std::size_t kBytesPerRow = sizeof(std::uint32_t) + sizeof(RowRead) + sizeof(RowText);
constexpr std::size_t kMinBatchRows = kBatchBytes / kBytesPerRow;

void readBatch(const std::vector<RowRead>& reads, userfile::UserFile& user,
               std::vector<RowText>* texts) {
  for (const RowRead& read : reads) {
    user.readRecord(read.record_index, 1);
    RowText& text = (*texts)[read.place];
    std::memcpy(text.id, user.userId(), sizeof text.id);
    std::string_view handle = user.record().handle();
    std::memcpy(text.handle, handle.data(), handle.size());
    text.handle_length = static_cast<unsigned char>(handle.size());
  }
}

}  // namespace

void printReport(const RankTable& table, char category, userfile::UserFile& user,
                 support::TextStream& out) {
  printReport(table, category, user, out, std::max(kMinBatchRows, table.size() / 8));
}

void printReport(const RankTable& table, char category, userfile::UserFile& user,
                 support::TextStream& out, std::size_t batch_rows) {
  bool as_duration = isTimeCategory(category);
  std::int64_t total = 0;
  out.put("\n").put(kReportHeader).put(kReportRule);

  if (batch_rows == 0) batch_rows = 1;
  std::vector<std::uint32_t> positions;  // the batch's table positions, in rank order
  std::vector<RowRead> reads;
  std::vector<RowText> texts;
  for (std::size_t j = 0; j < table.size();) {
    positions.clear();
    reads.clear();
    for (; j < table.size() && positions.size() < batch_rows; ++j) {
      if (table[j].value == 0) continue;
      reads.push_back({table[j].record_index, static_cast<std::uint32_t>(positions.size())});
      positions.push_back(static_cast<std::uint32_t>(j));
    }
    std::sort(reads.begin(), reads.end(), [](const RowRead& a, const RowRead& b) {
      return a.record_index < b.record_index;
    });
    texts.resize(positions.size());
    readBatch(reads, user, &texts);

    for (std::size_t k = 0; k < positions.size(); ++k) {
      const RankEntry& entry = table[positions[k]];
      const RowText& text = texts[k];
      total += entry.value;
      out.put("  ").putNumber(static_cast<std::int64_t>(positions[k] + 1), kRankWidth).put(' ');
      putValue(out, entry.value, as_duration);
      out.put(' ').putPadded(text.id, userfile::kIdWidth, false).put(' ');
      out.put(std::string_view(text.handle, text.handle_length)).put('\n');
    }
  }
  out.put(kReportRule).put(kTotalLabel);
  putValue(out, total, as_duration);
  out.put('\n');
}

}  // namespace ranking
