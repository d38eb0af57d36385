/*
 * Hands out report numbers from one shared counter to the workers and the caller, so whichever
 * claims a report prepares it. Workers make theirs in a ring of slots and mark them done; each
 * take moves the window on and wakes workers it held back. Preparing and making run outside the
 * mutex.
 */
#include "ranking/report_workers.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "ranking/report_workers_testing.h"

namespace ranking {
namespace {

constexpr unsigned kMostThreads = 3;

std::atomic<std::uint32_t> failing_starts{0};
std::atomic<unsigned> last_started{0};

}  // namespace

void setFailingThreadStartsForTesting(std::uint32_t failing) { failing_starts = failing; }

unsigned threadsStartedLastForTesting() { return last_started; }

unsigned ReportWorkers::threadsForThisMachine() {
  unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 for an unknown count, which gives 1 here; 8 cores give 3.
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostThreads);
}

ReportWorkers::ReportWorkers(std::size_t count, ReportMaker& maker, unsigned threads)
    : count_(count), maker_(maker), window_(std::size_t{threads} + 1), done_(count, Done::kNot) {
  std::uint32_t failing = failing_starts;
  for (unsigned t = 0; t < threads; ++t) {
    try {
      // With failing 0b010, start 0 succeeds and start 1 throws, which leaves one worker.
      if (t < 32 && (failing >> t & 1) != 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // as many as could be had; the caller takes the rest
    }
  }
  last_started = static_cast<unsigned>(threads_.size());
}

ReportWorkers::~ReportWorkers() {
  {
    support::MutexLock lock(&mutex_);
    stopping_ = true;
    changed_.signalAll();
  }
  // Joined with the mutex released, since a worker needs it to see stopping_ and return.
  for (std::thread& thread : threads_) thread.join();
}

// With window_ 4 and taken_ 2, reports up to 5 may be claimed; 6 would reuse slot 2, which the
// caller may still be reading.
bool ReportWorkers::claim(std::size_t* k) {
  support::MutexLock lock(&mutex_);
  while (!stopping_ && next_ < count_ && next_ >= taken_ + window_) changed_.wait();
  if (stopping_ || next_ >= count_) return false;
  *k = next_++;
  return true;
}

void ReportWorkers::work() {
  std::size_t k;
  while (claim(&k)) {
    maker_.prepare(k);
    bool made = maker_.make(k, k % window_);
    support::MutexLock lock(&mutex_);
    done_[k] = made ? Done::kMade : Done::kPrepared;
    changed_.signalAll();
  }
}

std::optional<std::size_t> ReportWorkers::take(std::size_t k) {
  bool mine;
  bool made = false;
  {
    support::MutexLock lock(&mutex_);
    taken_ = k;
    changed_.signalAll();  // the reports before k are let go: a worker may go on
    // next_ is never below k here, because the caller claims each report no worker has.
    mine = next_ == k;
    if (mine) {
      ++next_;
    } else {
      while (done_[k] == Done::kNot) changed_.wait();
      made = done_[k] == Done::kMade;
    }
  }
  if (mine) maker_.prepare(k);
  if (made) return k % window_;
  return std::nullopt;
}

}  // namespace ranking
