// The reports of several rankings, sorted and made by worker threads or by
// the caller: the same bytes as each table's report printed in order,
// with any number of workers, with thread starts that fail, and without a
// worker that never wakes.
#include "ranking/report_workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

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
      userfile::UserRecord record;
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
    ASSERT_TRUE(system_->loadSystemRecord());
  }
  void TearDown() override {
    setFailingThreadStartsForTesting(0);
    unit::removeTree(dir_);
  }

  // The reports of read's tables, each taken from workers and printed as
  // the rankings' output prints it, each followed by "|".
  std::string takeAll(Read& read, std::size_t most_rows, unsigned threads, unsigned* started) {
    std::string bytes;
    support::TextStream out(&bytes);
    std::span<const userfile::Counter> counters = kCounters.first(read.tables.size());
    output::ReportsAhead reports(read.tables, counters, most_rows, *system_,
                                 ReportWorkers::slotsFor(threads));
    ReportWorkers workers(read.tables, reports, threads);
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
    support::TextStream out(&bytes);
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
