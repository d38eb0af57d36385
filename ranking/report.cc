#include "ranking/report.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "ranking/texts.h"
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

// One line of the report, built in place and handed to the stream whole.
class Line {
 public:
  void add(std::string_view text) {
    std::memcpy(bytes_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  void add(char c) { bytes_[size_++] = c; }
  // text padded with blanks to at least width bytes, on the left when
  // right_aligned.
  void addPadded(std::string_view text, std::size_t width, bool right_aligned) {
    std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (right_aligned) addBlanks(pad);
    add(text);
    if (!right_aligned) addBlanks(pad);
  }
  // A decimal number right-aligned in at least width columns.
  void addNumber(std::int64_t value, std::size_t width) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    addPadded(std::string_view(digits, static_cast<std::size_t>(end - digits)), width, true);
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
  std::string_view text() const { return std::string_view(bytes_, size_); }

 private:
  void addBlanks(std::size_t count) {
    std::memset(bytes_ + size_, ' ', count);
    size_ += count;
  }

  // The longest row: two blanks, a rank of 20 digits, a duration of 26
  // bytes, an ID of 8, a handle of 19, the blanks between and the LF.
  char bytes_[128];
  std::size_t size_ = 0;
};

}  // namespace

void printReport(const RankTable& table, char category, const sysfile::SystemRecord& system,
                 support::TextStream& out) {
  bool as_duration = isTimeCategory(category);
  std::int64_t total = 0;
  out.put("\n").put(kReportHeader).put(kReportRule);
  std::size_t rows = table.rowCount();
  for (std::size_t k = 0; k < rows; ++k) {
    if (k + kPrefetchRows < rows) table.prefetchRow(k + kPrefetchRows);
    RankTable::Row row = table.row(k);
    userfile::UserId id;
    userfile::deriveUserId(id, row.record_index, system.idPrefix(), system.reservedId(),
                           system.record0Id());
    total += row.value;
    Line line;
    line.add("  ");
    line.addNumber(static_cast<std::int64_t>(row.rank), kRankWidth);
    line.add(' ');
    line.addValue(row.value, as_duration);
    line.add(' ');
    line.addPadded(id, userfile::kIdWidth, false);
    line.add(' ');
    line.add(row.handle);
    line.add('\n');
    out.put(line.text());
  }
  Line line;
  line.add(kReportRule);
  line.add(kTotalLabel);
  line.addValue(total, as_duration);
  line.add('\n');
  out.put(line.text());
}

}  // namespace ranking
