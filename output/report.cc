#include "output/report.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "output/texts.h"
#include "ranking/categories.h"
#include "support/decimal.h"
#include "support/time_value.h"
#include "userfile/user_ids.h"

namespace output {
namespace {

constexpr std::size_t kRankWidth = 4;
constexpr std::size_t kValueWidth = 10;

// How many rows ahead the report asks for a row's text: the texts lie in
// the order the records were read, the rows come in rank order, so each
// text is a fetch from memory that is started early, while the rows before
// it are formatted.
constexpr std::size_t kPrefetchRows = 16;

// The rank column's width at most: the digits of any rank.
constexpr std::size_t kRankColumns = 20;
// The bytes the value helpers below may write: a number's field is filled
// with 16 blanks first; a number takes at most 20 bytes, a duration
// support::kMostDurationBytes.
constexpr std::size_t kNumberBlanks = 16;
constexpr std::size_t kMostValue = std::max({kNumberBlanks, std::size_t{20}, support::kMostDurationBytes});

// The most a row's line writes, past its end too: two blanks, the rank
// column (copied whole), the value, the ID (as UserIds::write writes it, or
// with every byte an LF that goes out as CR LF), the handle (its readable
// bytes copied whole, or every byte an LF), the blanks between and the
// line end. A block flushed with this much room left never overflows; the
// total's text fits it too.
constexpr std::size_t kMostLine =
    2 + kRankColumns + 1 + kMostValue + 1 + std::max(userfile::UserIds::kWriteRoom, 2 * userfile::kIdWidth) +
    1 + std::max(ranking::HandleStore::kHandleReadable, 2 * userfile::kHandleSize) + 2;

// The rows are built in place, in their DOS form (every LF as CR LF), by
// these helpers, each of which writes at `at` and returns the end of what
// it wrote; `at` lives in a register that way.

char* putText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* putBlanks(char* at, std::size_t count) {
  std::memset(at, ' ', count);
  return at + count;
}

// A decimal number right-aligned in at least width columns (at most
// kNumberBlanks).
char* putNumber(char* at, std::int64_t value, std::size_t width) {
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::size_t used = support::decimalLength(magnitude) + (value < 0 ? 1 : 0);
  std::size_t field = used > width ? used : width;
  std::memset(at, ' ', kNumberBlanks);
  char* first = support::writeDecimal(at + field, magnitude);
  if (value < 0) first[-1] = '-';
  return at + field;
}

// A duration, right-aligned in the value column.
char* putDuration(char* at, std::int64_t value) {
  char text[support::kMostDurationBytes];
  std::size_t length = support::writeDuration(value, text);
  if (length < kValueWidth) at = putBlanks(at, kValueWidth - length);
  return putText(at, std::string_view(text, length));
}

// A value, as a number or as a duration.
inline char* putValue(char* at, std::int64_t value, bool as_duration) {
  if (as_duration) return putDuration(at, value);
  if (value < 0 || value >= 10000000000) return putNumber(at, value, kValueWidth);
  // Digits that fit the column, right-aligned at its end.
  std::memset(at, ' ', kNumberBlanks);
  support::writeDecimal(at + kValueWidth, static_cast<std::uint64_t>(value));
  return at + kValueWidth;
}

// The rank column: ranks mostly count up by one, so the digits are kept,
// right-aligned in 20 columns, and counted up in place.
class RankColumn {
 public:
  RankColumn() { std::memset(digits_, ' ', sizeof digits_); }

  char* put(char* at, std::size_t rank) {
    if (rank != rank_) set(rank);
    std::size_t field = length_ > kRankWidth ? length_ : kRankWidth;
    std::memcpy(at, digits_ + kColumns - field, kColumns);  // the field and blanks after it
    countUp();
    return at + field;
  }

 private:
  static constexpr std::size_t kColumns = kRankColumns;

  void set(std::size_t rank) {
    std::memset(digits_, ' ', kColumns);
    char* first = support::writeDecimal(digits_ + kColumns, rank);
    length_ = static_cast<std::size_t>(digits_ + kColumns - first);
    rank_ = rank;
  }
  void countUp() {
    ++rank_;
    char* first = digits_ + kColumns - length_;
    if (support::countUpDecimal(first, digits_ + kColumns)) {
      first[-1] = '1';
      ++length_;
    }
  }

  char digits_[2 * kColumns];  // the columns, then blanks to copy whole
  std::size_t length_ = 0;
  std::size_t rank_ = 0;  // 0: none set yet
};

// The report, to a stream or to a report text: Out has TextStream's
// onTerminal, put, putDosText and placeOutsideText.
template <typename Out>
void writeReport(const ranking::RankTable& table, bool as_duration, std::size_t most_rows,
                 const sysfile::SystemRecord& system, Out& out) {
  // A terminal shows handles and user IDs, texts from the data files,
  // without their control bytes.
  bool on_terminal = out.onTerminal();
  userfile::UserIds ids(system.idPrefix(), system.reservedId(), system.record0Id());
  // Whether any user ID can hold an LF: the ID settings are what IDs are
  // made of, besides digits and the minus sign.
  bool ids_hold_line_feed = false;
  for (std::int32_t n : {-1, 0, 1}) {
    userfile::UserId id;
    ids.of(id, n);
    if (std::strchr(id, '\n') != nullptr) ids_hold_line_feed = true;
  }
  // Whether each ID is written apart first and placed as the stream shows
  // an outside text, rather than written in place as it is.
  bool ids_placed = ids_hold_line_feed || on_terminal;
  std::int64_t total = 0;
  out.put("\n").put(kReportHeader).put(kReportRule);

  // The rows are gathered in a block off the stack, which may be small.
  constexpr std::size_t kBlockSize = 64 * 1024;
  std::unique_ptr<char[]> rows_block(new char[kBlockSize]);
  char* const block = rows_block.get();
  char* at = block;
  RankColumn ranks;
  std::size_t rows = table.rowCount() < most_rows ? table.rowCount() : most_rows;
  for (std::size_t k = 0; k < rows; ++k) {
    if (k + kPrefetchRows < rows) table.prefetchRow(k + kPrefetchRows);
    ranking::RankTable::Row row = table.row(k);
    total += row.value;
    if (at > block + kBlockSize - kMostLine) {
      out.putDosText(std::string_view(block, static_cast<std::size_t>(at - block)));
      at = block;
    }
    at = putBlanks(at, 2);
    at = ranks.put(at, row.rank);
    *at++ = ' ';
    at = putValue(at, row.value, as_duration);
    *at++ = ' ';
    char id[userfile::UserIds::kWriteRoom];
    std::size_t id_length = ids.write(ids_placed ? id : at, row.record_index);
    at = ids_placed ? out.placeOutsideText(std::string_view(id, id_length), at) : at + id_length;
    if (id_length < userfile::kIdWidth) at = putBlanks(at, userfile::kIdWidth - id_length);
    *at++ = ' ';
    if (row.handle_has_line_feed || on_terminal) {
      at = out.placeOutsideText(row.handle, at);
    } else {
      std::memcpy(at, row.handle.data(), ranking::HandleStore::kHandleReadable);  // whole words
      at += row.handle.size();
    }
    at = putText(at, "\r\n");
  }
  out.putDosText(std::string_view(block, static_cast<std::size_t>(at - block)));
  out.put(kReportRule).put(kTotalLabel);
  char total_text[kMostLine];
  char* end = putValue(total_text, total, as_duration);
  out.put(std::string_view(total_text, static_cast<std::size_t>(end - total_text))).put('\n');
}

}  // namespace

void printReport(const ranking::RankTable& table, bool as_duration, std::size_t most_rows,
                 const sysfile::SystemRecord& system, support::TextStream& out) {
  writeReport(table, as_duration, most_rows, system, out);
}

std::size_t ReportText::mostBytes(std::size_t rows) {
  // Every text of the tool's own with each LF as CR LF, and the rows.
  std::size_t fixed = 2 * (1 + std::strlen(kReportHeader) + 2 * std::strlen(kReportRule) +
                           std::strlen(kTotalLabel) + kMostLine + 1);
  if (rows > (SIZE_MAX - fixed) / kMostLine) return SIZE_MAX;
  return fixed + rows * kMostLine;
}

bool ReportText::reserve(std::size_t rows) {
  std::size_t bytes = mostBytes(rows);
  size_ = 0;
  overflowed_ = false;
  if (bytes <= block_.size()) return true;
  if (bytes == SIZE_MAX) return false;
  return block_.resize(bytes, 0);
}

ReportText& ReportText::put(std::string_view text) {
  if (2 * text.size() > block_.size() - size_) {
    overflowed_ = true;
    return *this;
  }
  size_ = static_cast<std::size_t>(support::toDosText(text, data() + size_) - data());
  return *this;
}

ReportText& ReportText::putDosText(std::string_view text) {
  if (text.size() > block_.size() - size_) {
    overflowed_ = true;
    return *this;
  }
  if (!text.empty()) std::memcpy(data() + size_, text.data(), text.size());
  size_ += text.size();
  return *this;
}

void printReport(const ranking::RankTable& table, bool as_duration, std::size_t most_rows,
                 const sysfile::SystemRecord& system, ReportText& out) {
  writeReport(table, as_duration, most_rows, system, out);
}

ReportsAhead::ReportsAhead(std::span<ranking::RankTable> tables, std::span<const userfile::Counter> counters,
                           std::size_t most_rows, const sysfile::SystemRecord& system, std::size_t slots)
    : tables_(tables),
      counters_(counters),
      most_rows_(most_rows),
      system_(system),
      texts_(new ReportText[slots]) {}

void ReportsAhead::prepare(std::size_t k) { tables_[k].sort(); }

bool ReportsAhead::make(std::size_t k, std::size_t slot) {
  const ranking::RankTable& table = tables_[k];
  ReportText& text = texts_[slot];
  if (!text.reserve(std::min(table.rowCount(), most_rows_))) return false;
  printReport(table, ranking::categoryOf(counters_[k]).unit == ranking::Unit::kSeconds, most_rows_, system_,
              text);
  return !text.overflowed();
}

}  // namespace output
