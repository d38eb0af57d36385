#include "ranking/report.h"

#include <cstring>
#include <string_view>

#include "ranking/texts.h"
#include "support/decimal.h"
#include "support/time_value.h"
#include "userfile/user_file.h"

namespace ranking {
namespace {

constexpr std::size_t kRankWidth = 4;
constexpr std::size_t kValueWidth = 10;

// How many rows ahead the report asks for a row's text: the texts lie in
// the order the records were read, the rows come in rank order, so each
// text is a fetch from memory that is started early, while the rows before
// it are formatted.
constexpr std::size_t kPrefetchRows = 16;

// Lines of the report, built in place and handed to the stream a block at
// a time (which turns each LF into CR LF as it goes).
class Lines {
 public:
  explicit Lines(support::TextStream& out) : out_(out) {}
  ~Lines() { flush(); }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  // Makes room for a line of up to kMostLine bytes.
  void startLine() {
    if (size_ > sizeof bytes_ - kMostLine) flush();
  }
  void add(std::string_view text) {
    std::memcpy(bytes_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  void add(char c) { bytes_[size_++] = c; }
  void addBlanks(std::size_t count) {
    std::memset(bytes_ + size_, ' ', count);
    size_ += count;
  }
  // text padded with blanks to at least width bytes, on the left when
  // right_aligned.
  void addPadded(std::string_view text, std::size_t width, bool right_aligned) {
    std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (right_aligned) addBlanks(pad);
    add(text);
    if (!right_aligned) addBlanks(pad);
  }
  // A decimal number right-aligned in at least width columns (at most 16),
  // written in place from the right.
  void addNumber(std::int64_t value, std::size_t width) {
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    std::size_t used = support::decimalLength(magnitude) + (value < 0 ? 1 : 0);
    std::size_t field = used > width ? used : width;
    char* start = bytes_ + size_;
    std::memset(start, ' ', kMostNumberWidth);
    char* first = support::writeDecimal(start + field, magnitude);
    if (value < 0) first[-1] = '-';
    size_ += field;
  }
  // A value, as a number or as a duration.
  void addValue(std::int64_t value, bool as_duration) {
    if (!as_duration) {
      addNumber(value, kValueWidth);
      return;
    }
    support::TimeValue duration(value);
    addPadded(duration.formatDuration(), kValueWidth, true);
  }
  // A user ID of length bytes, padded to its column.
  void addId(const userfile::UserId& id, std::size_t length) {
    std::memcpy(bytes_ + size_, id, userfile::kIdWidth);
    if (length < userfile::kIdWidth) std::memset(bytes_ + size_ + length, ' ', userfile::kIdWidth - length);
    size_ += userfile::kIdWidth;
  }

  void flush() {
    if (size_ > 0) out_.put(std::string_view(bytes_, size_));
    size_ = 0;
  }

 private:
  // The longest line: two blanks, a rank of 20 digits, a duration of 26
  // bytes, an ID of 8, a handle of 19, the blanks between and the LF; the
  // rule line and the total.
  static constexpr std::size_t kMostLine = 128;
  static constexpr std::size_t kMostNumberWidth = 16;

  support::TextStream& out_;
  char bytes_[16 * 1024];
  std::size_t size_ = 0;
};

}  // namespace

void printReport(const RankTable& table, char category, const sysfile::SystemRecord& system,
                 support::TextStream& out) {
  bool as_duration = isTimeCategory(category);
  userfile::UserIds ids(system.idPrefix(), system.reservedId(), system.record0Id());
  std::int64_t total = 0;
  out.put("\n").put(kReportHeader).put(kReportRule);
  Lines lines(out);
  std::size_t rows = table.rowCount();
  for (std::size_t k = 0; k < rows; ++k) {
    if (k + kPrefetchRows < rows) table.prefetchRow(k + kPrefetchRows);
    RankTable::Row row = table.row(k);
    userfile::UserId id;
    std::size_t id_length = ids.of(id, row.record_index);
    total += row.value;
    lines.startLine();
    lines.add("  ");
    lines.addNumber(static_cast<std::int64_t>(row.rank), kRankWidth);
    lines.add(' ');
    lines.addValue(row.value, as_duration);
    lines.add(' ');
    lines.addId(id, id_length);
    lines.add(' ');
    lines.add(row.handle);
    lines.add('\n');
  }
  lines.startLine();
  lines.add(kReportRule);
  lines.add(kTotalLabel);
  lines.addValue(total, as_duration);
  lines.add('\n');
}

}  // namespace ranking
