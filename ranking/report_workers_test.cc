// The reports of several rankings, sorted and made by worker threads or by
// the caller: the same bytes as each table's report printed in order,
// with any number of workers, with thread starts that fail, and without a
// worker that never wakes; workers that start make the reports ahead of
// the caller, never further ahead than their window.
#include "ranking/report_workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/os_testing.h"
#include "output/report.h"
#include "ranking/categories.h"
#include "ranking/report_workers_testing.h"
#include "support/text_stream.h"
#include "tests/unit_support.h"
#include "tools/board.h"

namespace ranking {
namespace {

// The rankings of a made-up read: tables[c] of counters[c], over records
// whose handles hold LFs now and then, with values of either sign, ties,
// and the last table without a row.
struct Read {
  HandleStore store;
  std::vector<RankTable> tables;

  Read(std::size_t table_count, std::int32_t records) {
    tables.reserve(table_count);
    for (std::size_t c = 0; c < table_count; ++c) tables.emplace_back(store);
    for (std::int32_t i = 0; i < records; ++i) {
      board::UserRecord record;
      std::string handle = (i % 7 == 3 ? "line\nfeed" : "user") + std::to_string(i);
      std::copy(handle.begin(), handle.end(), &record.bytes[userfile::kHandleOffset]);
      HandleStore::Position position = 0;
      EXPECT_TRUE(
          store.add(i, userfile::StoredRecord(record.bytes.data(), userfile::kRecordMask), &position));
      for (std::size_t c = 0; c < table_count; ++c) {
        bool counts = c + 1 < table_count && i % static_cast<std::int32_t>(c + 1) == 0;
        std::int32_t value = 37 * i * static_cast<std::int32_t>(c + 3) % 500 - 100;
        if (!counts || value == 0) {
          tables[c].addZero();
        } else {
          EXPECT_TRUE(tables[c].addRow(value, position));
        }
      }
    }
  }
};

constexpr std::span<const userfile::Counter> kCounters = kUsageOrder;

class ReportWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("workers");
    ASSERT_NE(dir_, "");
    std::string error;
    ASSERT_EQ(board::writeBoard(board::Board{}, dir_, &error), 0) << error;
    system_.emplace(dir_ + "/korven");
    ASSERT_EQ(system_->loadSystemRecord().status, sysfile::LoadStatus::kLoaded);
  }
  void TearDown() override {
    setFailingThreadStartsForTesting(0);
    unit::removeTree(dir_);
  }

  // The reports of read's tables, each taken from workers and printed as
  // the rankings' output prints it, each followed by "|".
  std::string takeAll(Read& read, std::size_t most_rows, unsigned threads, unsigned* started) {
    std::string bytes;
    support::TextStream out(os::captureForTesting(&bytes), false);
    std::span<const userfile::Counter> counters = kCounters.first(read.tables.size());
    output::ReportsAhead reports(read.tables, counters, most_rows, *system_,
                                 ReportWorkers::slotsFor(threads));
    ReportWorkers workers(read.tables.size(), reports, threads);
    *started = threadsStartedLastForTesting();
    for (std::size_t k = 0; k < read.tables.size(); ++k) {
      std::optional<std::size_t> made = workers.take(k);
      if (made) {
        out.putDosText(reports.text(*made).bytes());
      } else {
        output::printReport(read.tables[k], categoryOf(kCounters[k]).unit == Unit::kSeconds, most_rows,
                            *system_, out);
      }
      out.put("|");
    }
    out.flush();
    return bytes;
  }

  // The same, each table sorted and printed in turn on this thread.
  std::string printedInOrder(Read& read, std::size_t most_rows) {
    std::string bytes;
    support::TextStream out(os::captureForTesting(&bytes), false);
    for (std::size_t k = 0; k < read.tables.size(); ++k) {
      read.tables[k].sort();
      output::printReport(read.tables[k], categoryOf(kCounters[k]).unit == Unit::kSeconds, most_rows,
                          *system_, out);
      out.put("|");
    }
    out.flush();
    return bytes;
  }

  std::string dir_;
  std::optional<sysfile::SystemRecord> system_;
};

// Makes each report with the outputs' own maker and notes the thread
// that made it, for a caller that waits until a report has been made.
class WatchedMaker final : public ReportMaker {
 public:
  WatchedMaker(ReportMaker& maker, std::size_t reports) : maker_(maker), begun_(reports), made_by_(reports) {}

  void prepare(std::size_t k) override { maker_.prepare(k); }
  bool make(std::size_t k, std::size_t slot) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      begun_[k] = true;
    }
    bool made = maker_.make(k, slot);
    std::lock_guard<std::mutex> lock(mutex_);
    made_by_[k] = std::this_thread::get_id();
    changed_.notify_all();
    return made;
  }

  // The thread that made report k, waiting for it a minute at most: none
  // when nobody made it by then.
  std::optional<std::thread::id> waitFor(std::size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(1), [&] { return made_by_[k].has_value(); });
    return made_by_[k];
  }

  // Whether report k is being made or has been made.
  bool begun(std::size_t k) {
    std::lock_guard<std::mutex> lock(mutex_);
    return k < begun_.size() && begun_[k];
  }

 private:
  ReportMaker& maker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> begun_;
  std::vector<std::optional<std::thread::id>> made_by_;
};

// Where workers start, they make every report before the caller takes
// it, each on a thread other than the caller's, and before the caller
// asks for any but the first: the caller only waits until it is made.
// Workers that never work, that stop after the first window of reports
// or that sleep through the caller's take would leave the caller to make
// the reports itself, which gives the same bytes, only later. No worker
// makes a report a window or more ahead of the one the caller took last,
// whose slot the caller may still be reading.
TEST_F(ReportWorkersTest, WorkersMakeTheReportsAheadOfTheCaller) {
  for (unsigned threads : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    Read read(9, 300);
    Read reference(9, 300);
    std::string bytes;
    {
      support::TextStream out(os::captureForTesting(&bytes), false);
      output::ReportsAhead reports(read.tables, kCounters, SIZE_MAX, *system_,
                                   ReportWorkers::slotsFor(threads));
      WatchedMaker watched(reports, read.tables.size());
      ReportWorkers workers(read.tables.size(), watched, threads);
      if (threadsStartedLastForTesting() == 0) GTEST_SKIP() << "no thread could be started here";
      const std::size_t window = threads + 1;
      for (std::size_t k = 0; k < read.tables.size(); ++k) {
        std::optional<std::thread::id> by = watched.waitFor(k);
        ASSERT_TRUE(by.has_value()) << "report " << k << " was not made ahead of the caller";
        EXPECT_NE(*by, std::this_thread::get_id());
        // The caller took report k - 1 last (none yet: as if report 0).
        EXPECT_FALSE(watched.begun((k == 0 ? 0 : k - 1) + window))
            << "a report a window ahead, before report " << k << " was taken";
        std::optional<std::size_t> slot = workers.take(k);
        ASSERT_TRUE(slot.has_value()) << "report " << k;
        out.putDosText(reports.text(*slot).bytes());
        out.put("|");
      }
      out.flush();
    }
    EXPECT_EQ(bytes, printedInOrder(reference, SIZE_MAX));
  }
}

TEST_F(ReportWorkersTest, GiveTheReportsInOrderWhoeverMakesThem) {
  struct Case {
    unsigned threads;
    std::uint32_t failing;  // the thread starts that fail, a bit each
    unsigned started;
  };
  const Case cases[] = {
      {0, 0, 0},     {1, 0, 1},     {2, 0, 2},     {3, 0, 3},
      {3, 0b001, 0},  // the first start fails: the caller makes every report
      {3, 0b010, 1}, {3, 0b100, 2}, {3, 0b111, 0}, {1, 0b001, 0},
  };
  for (const Case& c : cases) {
    for (std::size_t most_rows : {SIZE_MAX, std::size_t{2}}) {
      SCOPED_TRACE(testing::Message()
                   << c.threads << " threads, failing " << c.failing << ", rows " << most_rows);
      setFailingThreadStartsForTesting(c.failing);
      Read read(9, 300);
      Read reference(9, 300);
      unsigned started;
      std::string taken = takeAll(read, most_rows, c.threads, &started);
      EXPECT_EQ(started, c.started);
      std::string want = printedInOrder(reference, most_rows);
      EXPECT_EQ(taken, want);
      EXPECT_NE(want.find("line\r\nfeed"), std::string::npos);
    }
  }
}

// Many short reports, again and again, on as many workers as --all has
// at most: a worker or the caller that sleeps through the change it waits
// for hangs the run, which the watchdog then ends.
TEST_F(ReportWorkersTest, NoThreadSleepsThroughTheChangeItWaitsFor) {
  auto runs = std::async(std::launch::async, [this] {
    for (int run = 0; run < 300; ++run) {
      Read read(9, 20 + run % 5);
      unsigned started;
      takeAll(read, SIZE_MAX, 3, &started);
      if (started != 3) return false;
    }
    return true;
  });
  if (runs.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "the reports' threads hung\n");
    std::_Exit(1);  // a hung thread cannot be joined
  }
  EXPECT_TRUE(runs.get());
}

}  // namespace
}  // namespace ranking
