// The ranking report on standard output: header, one row per nonzero value
// (rank, value or duration, user ID, handle), rule lines and the total.
#ifndef KORVEN_OUTPUT_REPORT_H_
#define KORVEN_OUTPUT_REPORT_H_

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "ranking/rank_table.h"
#include "ranking/report_workers.h"
#include "support/large_block.h"
#include "support/text_stream.h"
#include "sysfile/system_record.h"
#include "userfile/user_record.h"

namespace output {

// Prints the report of the sorted table, its values as durations when
// durations is true, else as numbers. Every row comes from what the
// collection kept: its value and handle from the one read of its record,
// its user ID from the record index and the system record's ID settings.
// No record is read again. At most most_rows rows are printed, and the
// total is theirs.
void printReport(const ranking::RankTable& table, bool durations, std::size_t most_rows,
                 const sysfile::SystemRecord& system, support::TextStream& out);

// The bytes of a report as a file gets them from printReport, gathered in
// memory for large tables (support::LargeBlock), for a report that is made
// before it can go out. reserve makes room for a report of up to rows rows
// and empties the text; a report that would not fit (never, when reserved
// for its rows) leaves overflowed() true.
class ReportText {
 public:
  ReportText() = default;
  ReportText(const ReportText&) = delete;
  ReportText& operator=(const ReportText&) = delete;

  // The most bytes a report of rows rows takes; SIZE_MAX when that does
  // not fit a size.
  static std::size_t mostBytes(std::size_t rows);
  // Returns false when the memory cannot be had (the text is then empty,
  // with the room it had).
  bool reserve(std::size_t rows);
  std::string_view bytes() const { return std::string_view(data(), size_); }
  bool overflowed() const { return overflowed_; }

  // As support::TextStream has them for a file.
  bool onTerminal() const { return false; }
  ReportText& put(std::string_view text);  // every LF as CR LF
  ReportText& put(char c) { return put(std::string_view(&c, 1)); }
  ReportText& putDosText(std::string_view text);
  char* placeOutsideText(std::string_view text, char* out) const { return support::toDosText(text, out); }

 private:
  char* data() const { return static_cast<char*>(block_.data()); }

  support::LargeBlock block_;
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

// The report into text, as printReport writes it to a file.
void printReport(const ranking::RankTable& table, bool durations, std::size_t most_rows,
                 const sysfile::SystemRecord& system, ReportText& text);

// The reports of several tables made ahead on worker threads: table k's
// report, as printReport writes it to a file with the unit of counters[k]'s
// category, most_rows and system, made into a text of its own slot.
class ReportsAhead final : public ranking::ReportMaker {
 public:
  // REQUIRES: the tables, counters and system record outlive this object.
  ReportsAhead(std::span<ranking::RankTable> tables, std::span<const userfile::Counter> counters,
               std::size_t most_rows, const sysfile::SystemRecord& system, std::size_t slots);

  // Sorts table k.
  void prepare(std::size_t k) override;
  bool make(std::size_t k, std::size_t slot) override;
  // The text made into slot.
  const ReportText& text(std::size_t slot) const { return texts_[slot]; }

 private:
  const std::span<ranking::RankTable> tables_;
  const std::span<const userfile::Counter> counters_;
  const std::size_t most_rows_;
  const sysfile::SystemRecord& system_;
  const std::unique_ptr<ReportText[]> texts_;
};

}  // namespace output

#endif  // KORVEN_OUTPUT_REPORT_H_
