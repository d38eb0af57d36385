/*
 * Makes reports in a ring of window_ texts, filled by threads that run make and read by the caller
 * through take. A thread claims the next index under the mutex, asks sorter_ for that table,
 * prints into the slot without the lock, then sets the flags that take waits on. Raising taken_ in
 * take frees a slot for a later report.
 */
#include "ranking/reports_ahead.h"

#include <algorithm>
#include <system_error>

namespace ranking {
namespace {

// The threads that make reports at most; with the thread that writes them
// and the one that sorts, a machine of two cores is busy with them all.
constexpr unsigned kMostThreads = 3;

}  // namespace

ReportsAhead::ReportsAhead(std::span<const RankTable> tables, std::span<const userfile::Counter> counters,
                           std::size_t most_rows, const sysfile::SystemRecord& system, TableSorter& sorter)
    : tables_(tables),
      counters_(counters),
      most_rows_(most_rows),
      system_(system),
      sorter_(sorter),
      done_(new bool[tables.size()]()),
      made_(new bool[tables.size()]()) {
  unsigned cores = std::thread::hardware_concurrency();
  unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostThreads);
  // Set before any thread starts, since make reads it without the lock; it stays at count + 1 even
  // if fewer threads start.
  window_ = count + 1;
  texts_.reset(new ReportText[window_]);
  for (unsigned t = 0; t < count; ++t) {
    try {
      threads_.emplace_back([this] { make(); });
    } catch (const std::system_error&) {
      break;  // as many as could be had
    }
  }
}

ReportsAhead::~ReportsAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ReportsAhead::make() {
  for (;;) {
    std::size_t k;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || next_ >= tables_.size() || next_ < taken_ + window_; });
      if (stopping_ || next_ >= tables_.size()) return;
      k = next_++;
    }
    sorter_.waitFor(k);
    const RankTable& table = tables_[k];
    ReportText& text = texts_[k % window_];
    bool made = text.reserve(std::min(table.rowCount(), most_rows_)) == 0;
    if (made) {
      printReport(table, userfile::countsSeconds(counters_[k]), most_rows_, system_, text);
      made = !text.overflowed();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set for a failed report too, or take would wait forever; made_ changes under the same
      // lock, so take sees both.
      done_[k] = true;
      made_[k] = made;
    }
    changed_.notify_all();
  }
}

const ReportText* ReportsAhead::take(std::size_t k) {
  std::unique_lock<std::mutex> lock(mutex_);
  taken_ = k;
  changed_.notify_all();
  changed_.wait(lock, [this, k] { return done_[k]; });
  // The text stays valid after the lock is released: with window_ 4, report 5 reuses the slot of
  // report 1 but cannot start until take(2).
  return made_[k] ? &texts_[k % window_] : nullptr;
}

}  // namespace ranking
