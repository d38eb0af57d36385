#include "ranking/korven.h"

#include <cstdint>
#include <span>

#include "os/os.h"
#include "ranking/command_line.h"
#include "ranking/collection.h"
#include "ranking/exit_status.h"
#include "ranking/json_report.h"
#include "ranking/options.h"
#include "ranking/rank_table.h"
#include "ranking/report.h"
#include "ranking/reports_ahead.h"
#include "ranking/table_sorter.h"
#include "ranking/texts.h"
#include "sysfile/system_record.h"
#include "userfile/month_roll.h"
#include "userfile/user_file.h"

namespace ranking {
namespace {

// Releases the user file module's path at exit, before the user file
// object detaches.
class UserFileModuleRelease {
 public:
  UserFileModuleRelease() = default;
  ~UserFileModuleRelease() { userfile::releaseModule(); }
  UserFileModuleRelease(const UserFileModuleRelease&) = delete;
  UserFileModuleRelease& operator=(const UserFileModuleRelease&) = delete;
};

// Releases the home directory's buffer once everything else has gone.
class HomeDirectoryRelease {
 public:
  explicit HomeDirectoryRelease(sysfile::SystemRecord& system) : system_(system) {}
  ~HomeDirectoryRelease() { system_.releaseHomeDirectory(); }
  HomeDirectoryRelease(const HomeDirectoryRelease&) = delete;
  HomeDirectoryRelease& operator=(const HomeDirectoryRelease&) = delete;

 private:
  sysfile::SystemRecord& system_;
};

// The rows a report may have: --top's N, or all of them.
std::size_t mostRows(const Options& options) {
  return options.top > 0 ? static_cast<std::size_t>(options.top) : SIZE_MAX;
}

// The line before each report of --all: a blank line, then the title that
// names the category and the period.
void printTitle(userfile::Counter counter, Period period, support::TextStream& out) {
  out.put("\n").put(kTitleOpen).put(categoryName(counter)).put(kTitleClose).put(periodName(period)).put("\n");
}

// The run sequence after start-up. Returns the exit status.
ExitStatus rank(int argc, const char* const* argv, sysfile::SystemRecord& system,
                userfile::UserFile& user, support::TextStream& out, support::TextStream& err) {
  Options options;
  if (parseOptions(argc, argv, &options) != 0) {
    err.put(kUsageText);
    return ExitStatus::kFailure;
  }
  if (options.help) {
    out.put(kUsageText).put(kOptionsText);
    return ExitStatus::kReported;
  }
  if (options.version) {
    out.put(kVersionText);
    return ExitStatus::kReported;
  }
  // The original arguments follow the options, read as if they came first:
  // the category and the period, or with --all the period alone.
  int skipped = options.rest - 1;
  Choice choice;
  std::span<const userfile::Counter> counters(&choice.counter, 1);
  if (options.all) {
    if (parsePeriodAlone(argc - skipped, argv + skipped, &choice.period) != 0) {
      err.put(kUsageText);
      return ExitStatus::kFailure;
    }
    counters = kUsageOrder;
  } else if (parseCommandLine(argc - skipped, argv + skipped, &choice) != 0) {
    err.put(kUsageText);
    return ExitStatus::kFailure;
  }
  if (system.loadSystemRecord() != 0) {
    out.put(kSystemFileError);
    return ExitStatus::kFailure;
  }
  RankTable text_table;  // the handles, for the tables of --all
  RankTable tables[userfile::kCounterCount];
  std::span<RankTable> used(tables, counters.size());
  userfile::MonthRoll months;
  switch (collectRankings(counters, choice.period, system, user, err, months, used, &text_table)) {
    case Collected::kAll:
      break;
    case Collected::kUserFileUnusable:
      out.put(kUserFileError);
      return ExitStatus::kFailure;
    case Collected::kReadFailed:
      err.put(kReadErrorPrefix).put(os::errorText(user.readError())).put('\n');
      return ExitStatus::kReadError;
    case Collected::kOutOfMemory:
      err.put(kAbnormalEnd);
      return ExitStatus::kOutOfMemory;
  }
  // The progress indicator goes out before the report, as it would have
  // reached a shared screen.
  err.flush();
  std::size_t most_rows = mostRows(options);
  // The later tables are sorted while the reports of the first ones are
  // printed.
  TableSorter sorter(used);
  if (options.json) {
    sorter.waitFor(counters.size() - 1);
    JsonRanking rankings[userfile::kCounterCount];
    for (std::size_t k = 0; k < counters.size(); ++k) rankings[k] = {&tables[k], counters[k], choice.period};
    printJson(std::span<const JsonRanking>(rankings, counters.size()), most_rows, months.time(), months.zone(),
              system, out);
    return ExitStatus::kReported;
  }
  // For a stream that takes the bytes as they are, the reports after the
  // first are made in memory while the ones before them go out; the same
  // bytes come out, in the same order.
  if (counters.size() > 1 && !out.onTerminal()) {
    ReportsAhead ahead(used, counters, most_rows, system, sorter);
    if (ahead.running()) {
      for (std::size_t k = 0; k < counters.size(); ++k) {
        printTitle(counters[k], choice.period, out);
        const ReportText* text = ahead.take(k);
        if (text != nullptr) {
          out.putDosText(text->bytes());
        } else {
          printReport(tables[k], userfile::countsSeconds(counters[k]), most_rows, system, out);
        }
      }
      return ExitStatus::kReported;
    }
  }
  for (std::size_t k = 0; k < counters.size(); ++k) {
    if (options.all) printTitle(counters[k], choice.period, out);
    sorter.waitFor(k);
    printReport(tables[k], userfile::countsSeconds(counters[k]), most_rows, system, out);
  }
  return ExitStatus::kReported;
}

}  // namespace

ExitStatus runKorven(int argc, const char* const* argv, const std::string& program_path,
                     support::TextStream& out, support::TextStream& err) {
  ExitStatus status;
  userfile::resetModule();  // as a fresh process has it, also for a run in-process
  {
    // Start-up, in this order; exit runs the other way: the module's path
    // is released, the user file detached and closed, the home directory
    // released.
    sysfile::SystemRecord system(program_path);
    HomeDirectoryRelease home_release(system);
    userfile::UserFile user;
    UserFileModuleRelease module_release;
    status = rank(argc, argv, system, user, out, err);
  }
  int error = out.flush();
  if (error != 0 && status == ExitStatus::kReported) {
    err.put(kOutputErrorPrefix).put(os::errorText(error)).put('\n');
    status = ExitStatus::kOutputError;
  }
  err.flush();
  return status;
}

}  // namespace ranking
