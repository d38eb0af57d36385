#include "program/korven.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"
#include "check/board_check.h"
#include "check/texts.h"
#include "output/rankings_output.h"
#include "output/template.h"
#include "output/template_output.h"
#include "output/texts.h"
#include "program/command_line.h"
#include "program/exit_status.h"
#include "program/options.h"
#include "program/progress.h"
#include "program/scan.h"
#include "program/texts.h"
#include "ranking/collection.h"
#include "ranking/rank_table.h"
#include "sysfile/system_record.h"
#include "userfile/month_roll.h"
#include "userfile/user_file.h"

namespace program {
namespace {

// The mask of the run's masked records: --mask's N, or the one built in.
unsigned char maskOf(const Options& options) { return options.mask.value_or(userfile::kRecordMask); }

// The rows a report may have: --top's N, or all of them.
std::size_t mostRows(const Options& options) {
  return options.top ? static_cast<std::size_t>(*options.top) : SIZE_MAX;
}

// After a bad option: the line that says what is wrong with it (an
// unknown one as given, shown as a text from outside the tool), then the
// usage text with the options' lines.
void printBadOption(const Options& options, support::TextStream& err) {
  switch (options.error) {
    case OptionError::kUnknown: {
      std::string_view bad = options.bad;
      std::string shown(2 * bad.size(), '\0');
      shown.resize(static_cast<std::size_t>(err.placeOutsideText(bad, shown.data()) - shown.data()));
      err.put(kUnknownOptionOpen).putDosText(shown).put(kUnknownOptionClose);
      break;
    }
    case OptionError::kTopValue: err.put(kTopValueError); break;
    case OptionError::kMaskValue: err.put(kMaskValueError); break;
    case OptionError::kTemplateValue: err.put(kTemplateValueError); break;
    case OptionError::kTemplateWith: err.put(kTemplateWithError); break;
    case OptionError::kNone: break;
  }
  err.put(kUsageText).put(kOptionsText);
}

// The steps that every mode takes, each written once: loading KT.BIN,
// opening ID.DAT and reading the clock, each with the message of its
// failure. The scan of ID.DAT's records is program/scan.h.

check::CheckRequest checkRequest(const Options& options) { return {options.json, options.mask.has_value()}; }

// Loads KT.BIN. When it cannot be used, writes its usual text (for the
// check, after the check's lines about it) and returns false.
bool loadSystemFile(const Options& options, sysfile::SystemRecord& system, support::TextStream& out) {
  sysfile::Loaded loaded = system.loadSystemRecord();
  if (loaded.status == sysfile::LoadStatus::kLoaded) return true;
  if (options.check) check::printSystemFileUnusable(checkRequest(options), system, loaded, out);
  out.put(kSystemFileError);
  return false;
}

// Opens ID.DAT: a ranking creates it empty when it is missing, the check
// never does. Returns kOpened; kMissing for the check's missing file; or
// kFailed after the usual text of a file that cannot be used (for the
// check, after the check's lines about it).
os::OpenStatus openUserFile(const Options& options, const sysfile::SystemRecord& system,
                            userfile::UserFile& user, support::TextStream& out) {
  os::OpenStatus opened = user.open(!options.check);
  if (opened == os::OpenStatus::kFailed) {
    if (options.check) check::printUserFileUnusable(checkRequest(options), system, out);
    out.put(kUserFileError);
  }
  return opened;
}

// Whether the clock of months could be read; when not, its message goes
// to err. Months worked out from a clock that could not be read would rank
// another month's counters, and every stamp held against it would be in
// the future.
bool clockRead(const userfile::MonthRoll& months, support::TextStream& err) {
  if (months.clockError() == 0) return true;
  err.put(kClockErrorPrefix).put(os::errorText(months.clockError())).put('\n');
  return false;
}

// The board check, after its command line.
ExitStatus runCheck(const Options& options, sysfile::SystemRecord& system, support::TextStream& out,
                    support::TextStream& err) {
  userfile::UserFile user(system.systemFilePath(userfile::kUserFileName), maskOf(options));
  if (!loadSystemFile(options, system, out)) return ExitStatus::kUsageOrDataFileError;
  // The check, which creates nothing, says what it finds of the files
  // before it reads the clock.
  os::OpenStatus opened = openUserFile(options, system, user, out);
  if (opened == os::OpenStatus::kFailed) return ExitStatus::kUsageOrDataFileError;
  userfile::MonthRoll months;  // the clock reading of the run, and its zone
  if (!clockRead(months, err)) return ExitStatus::kCannotReadOrWrite;
  check::RecordFindings findings(user.mask(), months.time());
  check::UserFileRead read;
  read.found = opened == os::OpenStatus::kOpened;
  if (read.found) {
    Scanned scanned;
    auto look = [&findings](std::int32_t index, const unsigned char* bytes) {
      findings.add(index, bytes);
      return true;
    };
    if (scanUserFile(user, err, look, &scanned) == ScanEnd::kReadFailed)
      return ExitStatus::kCannotReadOrWrite;
    // The size is what the scan read, never asked of the system apart:
    // the records and the bytes cannot disagree.
    read.records = scanned.records;
    read.bytes = scanned.bytes();
    findings.addRepeatedIds(read.records, system.idPrefix(), system.record0Id());
    endProgressLine(err);
  }
  err.flush();
  switch (check::finishCheck(checkRequest(options), system, months, read, findings, out)) {
    case check::CheckOutcome::kSound: return ExitStatus::kSuccess;
    case check::CheckOutcome::kFindings: return ExitStatus::kCheckFindings;
  }
  return ExitStatus::kCheckFindings;
}

// A ranking of choice's counter (or with --all every counter) over its
// period, printed as the options say or through the template through
// (when given).
ExitStatus runRanking(const Options& options, const Choice& choice,
                      std::span<const userfile::Counter> counters, const output::Template* through,
                      sysfile::SystemRecord& system, support::TextStream& out, support::TextStream& err) {
  userfile::UserFile user(system.systemFilePath(userfile::kUserFileName), maskOf(options));
  if (!loadSystemFile(options, system, out)) return ExitStatus::kUsageOrDataFileError;
  ranking::HandleStore store;
  std::vector<ranking::RankTable> tables;
  tables.reserve(counters.size());
  for (std::size_t k = 0; k < counters.size(); ++k) tables.emplace_back(store);
  // The clock is read before ID.DAT may be created, so that a run that
  // cannot rank creates nothing.
  userfile::MonthRoll months;
  if (!clockRead(months, err)) return ExitStatus::kCannotReadOrWrite;
  if (openUserFile(options, system, user, out) != os::OpenStatus::kOpened) {
    return ExitStatus::kUsageOrDataFileError;
  }
  ranking::Collection collection(counters, choice.period, user.mask(), months, store, tables);
  if (!collection.prepare(user.statedRecords())) {
    err.put(kAbnormalEnd);
    return ExitStatus::kOutOfMemory;
  }
  Scanned scanned;
  auto collect = [&collection](std::int32_t index, const unsigned char* bytes) {
    return collection.add(index, bytes);
  };
  switch (scanUserFile(user, err, collect, &scanned)) {
    case ScanEnd::kEndOfFile: break;
    case ScanEnd::kReadFailed: return ExitStatus::kCannotReadOrWrite;
    case ScanEnd::kStopped: err.put(kAbnormalEnd); return ExitStatus::kOutOfMemory;
  }
  // The progress indicator goes out before the report, as it would have
  // reached a shared screen; a JSON document on a line after it.
  if (options.json) endProgressLine(err);
  err.flush();
  if (through != nullptr) {
    output::printThroughTemplate(*through, {tables, counters, choice.period, options.all, mostRows(options)},
                                 months, system, out);
    return ExitStatus::kSuccess;
  }
  output::printRankings({tables, counters, choice.period, options.all, options.json, mostRows(options)},
                        months, system, out);
  return ExitStatus::kSuccess;
}

// The run sequence after start-up. Returns the exit status;
// *output_error_prefix is set to the text before the system's reason when
// a write of standard output fails.
ExitStatus runSequence(int argc, const char* const* argv, sysfile::SystemRecord& system,
                       support::TextStream& out, support::TextStream& err, const char** output_error_prefix) {
  Options options;
  if (!parseOptions(argc, argv, &options)) {
    printBadOption(options, err);
    return ExitStatus::kUsageOrDataFileError;
  }
  if (options.help) {
    *output_error_prefix = kHelpOutputErrorPrefix;
    out.put(kUsageText).put(kOptionsText);
    return ExitStatus::kSuccess;
  }
  if (options.version) {
    *output_error_prefix = kVersionOutputErrorPrefix;
    out.put(output::programVersion()).put('\n');
    return ExitStatus::kSuccess;
  }
  if (options.print_template != nullptr) {
    const output::ShippedTemplate* shipped = output::shippedTemplate(options.print_template);
    if (shipped == nullptr) {
      output::printTemplateError({output::TemplateProblem::kUnknownName, 0, 0, {}}, options.print_template,
                                 err);
      return ExitStatus::kUsageOrDataFileError;
    }
    out.putBytes(shipped->text);
    return ExitStatus::kSuccess;
  }
  if (options.check) {
    // The check takes no argument after the options.
    if (options.rest < argc) {
      err.put(kUsageText);
      return ExitStatus::kUsageOrDataFileError;
    }
    *output_error_prefix = check::kCheckOutputErrorPrefix;
    return runCheck(options, system, out, err);
  }
  // The original arguments follow the options, read as if they came first:
  // the category and the period, or with --all the period alone.
  int skipped = options.rest - 1;
  Choice choice;
  std::span<const userfile::Counter> counters(&choice.counter, 1);
  if (options.all) {
    if (!parsePeriodAlone(argc - skipped, argv + skipped, &choice.period)) {
      err.put(kUsageText);
      return ExitStatus::kUsageOrDataFileError;
    }
    counters = ranking::kUsageOrder;
  } else if (!parseCommandLine(argc - skipped, argv + skipped, &choice)) {
    err.put(kUsageText);
    return ExitStatus::kUsageOrDataFileError;
  }
  // A template is read and checked before the board: one that cannot be
  // used ends the run with nothing written.
  output::Template through;
  if (options.template_name != nullptr) {
    output::TemplateError error;
    if (!output::readTemplate(options.template_name, &through, &error)) {
      output::printTemplateError(error, options.template_name, err);
      return ExitStatus::kUsageOrDataFileError;
    }
  }
  return runRanking(options, choice, counters, options.template_name != nullptr ? &through : nullptr, system,
                    out, err);
}

}  // namespace

ExitStatus runKorven(int argc, const char* const* argv, const std::string& program_path,
                     support::TextStream& out, support::TextStream& err) {
  ExitStatus status;
  const char* output_error_prefix = kOutputErrorPrefix;
  {
    sysfile::SystemRecord system(program_path);
    status = runSequence(argc, argv, system, out, err, &output_error_prefix);
  }
  int error = out.flush();
  if (error != 0 && (status == ExitStatus::kSuccess || status == ExitStatus::kCheckFindings)) {
    err.put(output_error_prefix).put(os::errorText(error)).put('\n');
    status = ExitStatus::kCannotReadOrWrite;
  }
  err.flush();
  return status;
}

}  // namespace program
