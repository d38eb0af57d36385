#include "ranking/korven.h"

#include <cstdint>
#include <span>
#include <vector>

#include "os/os.h"
#include "ranking/command_line.h"
#include "ranking/collection.h"
#include "ranking/exit_status.h"
#include "ranking/options.h"
#include "ranking/rank_table.h"
#include "ranking/rankings_output.h"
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
  HandleStore store;
  std::vector<RankTable> tables;
  tables.reserve(counters.size());
  for (std::size_t k = 0; k < counters.size(); ++k) tables.emplace_back(store);
  userfile::MonthRoll months;
  switch (collectRankings(counters, choice.period, system, user, err, months, store, tables)) {
    case Collected::kToTheEnd:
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
  printRankings({tables, counters, choice.period, options.all, options.json, mostRows(options)}, months, system, out);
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
