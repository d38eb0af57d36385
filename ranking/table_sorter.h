// Sorts the tables of several rankings on a thread of its own, one after
// another in their order, so that the reports of the first tables can be
// printed while the later ones are sorted.
#ifndef KORVEN_RANKING_TABLE_SORTER_H_
#define KORVEN_RANKING_TABLE_SORTER_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <thread>

#include "ranking/rank_table.h"

namespace ranking {

// The tables are sorted one at a time, in their order, so that tables
// sharing one room for their sorts (RankTable::reserveSharing) never use
// it at once. Where no thread can be started, each table is sorted when it
// is first waited for, on the caller's thread. The tables must outlive the
// sorter and stay untouched until they are waited for.
class TableSorter {
 public:
  explicit TableSorter(std::span<RankTable> tables);
  ~TableSorter();
  TableSorter(const TableSorter&) = delete;
  TableSorter& operator=(const TableSorter&) = delete;

  // Returns once tables[k] is sorted.
  void waitFor(std::size_t k);

 private:
  void sortAll();

  std::span<RankTable> tables_;
  std::mutex mutex_;
  std::condition_variable sorted_one_;
  std::size_t sorted_ = 0;  // the tables sorted so far, guarded by mutex_
  std::thread thread_;
};

}  // namespace ranking

#endif  // KORVEN_RANKING_TABLE_SORTER_H_
