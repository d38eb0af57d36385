// The reports of several rankings, made ahead in memory on threads of
// their own while the ones before them go out, for a stream that takes
// their bytes as they are (not a terminal).
#ifndef KORVEN_RANKING_REPORTS_AHEAD_H_
#define KORVEN_RANKING_REPORTS_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "ranking/rank_table.h"
#include "ranking/report.h"
#include "ranking/table_sorter.h"
#include "sysfile/system_record.h"
#include "userfile/user_record.h"

namespace ranking {

// Report k is made as printReport(tables[k], countsSeconds(counters[k]),
// most_rows, system, ...) writes it to a file: the same bytes. The reports
// are made in their order, each once its table is sorted (by sorter), on
// up to a few threads, and never more than a few ahead of the report
// taken last, so that the memory they hold stays small. The tables, the
// sorter and the system record must outlive this object.
class ReportsAhead {
 public:
  ReportsAhead(std::span<const RankTable> tables, std::span<const userfile::Counter> counters,
               std::size_t most_rows, const sysfile::SystemRecord& system, TableSorter& sorter);
  ~ReportsAhead();
  ReportsAhead(const ReportsAhead&) = delete;
  ReportsAhead& operator=(const ReportsAhead&) = delete;

  // Whether any thread makes the reports. Without one, take is not to be
  // called.
  bool running() const { return !threads_.empty(); }
  // Report k, once made, valid until the next take; nullptr when it could
  // not be made (its memory could not be had), for the caller to print
  // (its table is sorted by then). The report taken before it is let go.
  // REQUIRES: running(); k counts up from 0, one at a time.
  const ReportText* take(std::size_t k);

 private:
  void make();

  std::span<const RankTable> tables_;
  std::span<const userfile::Counter> counters_;
  std::size_t most_rows_;
  const sysfile::SystemRecord& system_;
  TableSorter& sorter_;
  std::size_t window_ = 0;  // reports made or being made past the one taken

  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_: the next report to start, the report taken last,
  // whether each report is done and whether it could be made.
  std::size_t next_ = 0;
  std::size_t taken_ = 0;
  bool stopping_ = false;
  std::unique_ptr<bool[]> done_;
  std::unique_ptr<bool[]> made_;
  // Report k is made in texts_[k % window_]: the report window_ before it
  // has been taken and let go by then.
  std::unique_ptr<ReportText[]> texts_;

  std::vector<std::thread> threads_;
};

}  // namespace ranking

#endif  // KORVEN_RANKING_REPORTS_AHEAD_H_
