// The reports of several rankings (or the parts of one long output), each
// readied and made by whichever thread takes it first: a worker thread,
// which makes it in memory ahead of the one going out, or the caller,
// which prints it itself.
#ifndef KORVEN_RANKING_REPORT_WORKERS_H_
#define KORVEN_RANKING_REPORT_WORKERS_H_

#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

#include "support/mutex.h"

namespace ranking {

// Readies and makes the reports in memory, for ReportWorkers: the outputs
// say what a report is, the workers only when it is made.
class ReportMaker {
 public:
  // Readies report k (for a ranking: sorts its table), on the thread that
  // takes it, before it is made or printed.
  virtual void prepare(std::size_t k) = 0;
  // Makes report k, readied by then, into slot; returns whether it was
  // made (false when its memory could not be had, or the maker makes
  // none).
  // REQUIRES: slot < ReportWorkers::slotsFor(the workers' threads); one
  // thread at a time makes into a slot.
  virtual bool make(std::size_t k, std::size_t slot) = 0;

 protected:
  ~ReportMaker() = default;
};

// Each report is readied by the one thread that takes it (a ranking's
// table is sorted with its own memory; the tables are untouched until
// then). A worker takes the next report not yet taken, at most a few ahead
// of the one the caller takes last (so that the texts in memory stay few),
// readies it and makes it in memory. The caller takes the reports in their
// order and, for one that no worker has taken yet, takes it itself.
// Without a worker the caller thus readies every report in turn.
//
// One mutex guards all that the threads share: which report is taken
// next, which one the caller takes, whether each report is done, and the
// end. A report's text belongs to the worker that makes it until the
// report is done, then to the caller until it takes the next one.
class ReportWorkers {
 public:
  // Starts up to threads worker threads for count reports, as many of them
  // as can be had (none when threads is 0). The maker must outlive this
  // object.
  ReportWorkers(std::size_t count, ReportMaker& maker, unsigned threads);
  // Stops the workers and waits for them.
  ~ReportWorkers();
  ReportWorkers(const ReportWorkers&) = delete;
  ReportWorkers& operator=(const ReportWorkers&) = delete;

  // Report k: the maker's slot that holds it, made ahead and valid until
  // the next take; or nothing when the caller is to print it, readied by
  // then (the caller took it first, or it was not made). The report taken
  // before is let go.
  // REQUIRES: k counts up from 0, one at a time.
  std::optional<std::size_t> take(std::size_t k) EXCLUDES(mutex_);

  // The slots a maker needs for workers of threads threads.
  static std::size_t slotsFor(unsigned threads) { return threads == 0 ? 0 : std::size_t{threads} + 1; }

  // The worker threads that --all starts on this machine: one fewer than
  // its cores, at least one and at most three; with the caller, which
  // writes the reports out, a machine of four cores is busy with them all.
  static unsigned threadsForThisMachine();

 private:
  enum class Done : unsigned char { kNot, kMade, kPrepared };

  void work() EXCLUDES(mutex_);
  // Takes the next report for a worker into *k, waiting while it would be
  // too far ahead. Returns false when there is none left or the workers
  // stop.
  bool claim(std::size_t* k) EXCLUDES(mutex_);
  const std::size_t count_;
  ReportMaker& maker_;
  // Reports made ahead of the one taken last, at most; report k is made
  // in the maker's slot k % window_.
  const std::size_t window_;

  support::Mutex mutex_;
  support::CondVar changed_{&mutex_};         // signalled on every change of the state below
  std::size_t next_ GUARDED_BY(mutex_) = 0;   // the first report no thread has taken
  std::size_t taken_ GUARDED_BY(mutex_) = 0;  // the report the caller took last
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::vector<Done> done_ GUARDED_BY(mutex_);

  std::vector<std::thread> threads_;  // started and joined by the caller's thread only
};

}  // namespace ranking

#endif  // KORVEN_RANKING_REPORT_WORKERS_H_
