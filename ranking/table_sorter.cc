#include "ranking/table_sorter.h"

#include <system_error>

namespace ranking {

TableSorter::TableSorter(std::span<RankTable> tables) : tables_(tables) {
  if (tables_.size() < 2) return;  // nothing to overlap
  try {
    thread_ = std::thread([this] { sortAll(); });
  } catch (const std::system_error&) {
    // No thread to be had: waitFor sorts.
  }
}

TableSorter::~TableSorter() {
  if (thread_.joinable()) thread_.join();
}

void TableSorter::sortAll() {
  for (std::size_t k = 0; k < tables_.size(); ++k) {
    tables_[k].sort();
    std::lock_guard<std::mutex> lock(mutex_);
    sorted_ = k + 1;
    sorted_one_.notify_all();  // the reports wait for different tables
  }
}

void TableSorter::waitFor(std::size_t k) {
  if (!thread_.joinable()) {
    // Sorted here, in order, the tables up to k.
    for (; sorted_ <= k; ++sorted_) tables_[sorted_].sort();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  sorted_one_.wait(lock, [this, k] { return sorted_ > k; });
}

}  // namespace ranking
