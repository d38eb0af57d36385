#include "program/korven.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"
#include "check/board_check.h"
#include "check/texts.h"
#include "program/command_line.h"
#include "ranking/collection.h"
#include "program/exit_status.h"
#include "program/options.h"
#include "ranking/progress.h"
#include "ranking/rank_table.h"
#include "output/rankings_output.h"
#include "output/template.h"
#include "output/template_output.h"
#include "output/texts.h"
#include "program/texts.h"
#include "sysfile/system_record.h"
#include "userfile/month_roll.h"
#include "userfile/user_file.h"

namespace program {
namespace {

// The rows a report may have: --top's N, or all of them.
std::size_t mostRows(const Options& options) {
  return options.top > 0 ? static_cast<std::size_t>(options.top) : SIZE_MAX;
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

// The run sequence after start-up. Returns the exit status;
// *output_error_prefix is set to the text before the system's reason when
// a write of standard output fails.
ExitStatus runSequence(int argc, const char* const* argv, sysfile::SystemRecord& system,
                       support::TextStream& out, support::TextStream& err, const char** output_error_prefix) {
  Options options;
  if (parseOptions(argc, argv, &options) != 0) {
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
  userfile::UserFile user(
      system.systemFilePath(userfile::kUserFileName),
      options.mask >= 0 ? static_cast<unsigned char>(options.mask) : userfile::kRecordMask);
  if (options.check) {
    // The check takes no argument after the options.
    if (options.rest < argc) {
      err.put(kUsageText);
      return ExitStatus::kUsageOrDataFileError;
    }
    *output_error_prefix = check::kCheckOutputErrorPrefix;
    switch (check::checkBoard({options.json, options.mask >= 0}, system, user, out, err)) {
      case check::CheckOutcome::kSound: return ExitStatus::kSuccess;
      case check::CheckOutcome::kFindings: return ExitStatus::kCheckFindings;
      case check::CheckOutcome::kDataFileUnusable: return ExitStatus::kUsageOrDataFileError;
      case check::CheckOutcome::kCannotRead: return ExitStatus::kCannotReadOrWrite;
    }
  }
  // The original arguments follow the options, read as if they came first:
  // the category and the period, or with --all the period alone.
  int skipped = options.rest - 1;
  Choice choice;
  std::span<const userfile::Counter> counters(&choice.counter, 1);
  if (options.all) {
    if (parsePeriodAlone(argc - skipped, argv + skipped, &choice.period) != 0) {
      err.put(kUsageText);
      return ExitStatus::kUsageOrDataFileError;
    }
    counters = ranking::kUsageOrder;
  } else if (parseCommandLine(argc - skipped, argv + skipped, &choice) != 0) {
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
  if (!system.loadSystemRecord()) {
    out.put(check::kSystemFileError);
    return ExitStatus::kUsageOrDataFileError;
  }
  ranking::HandleStore store;
  std::vector<ranking::RankTable> tables;
  tables.reserve(counters.size());
  for (std::size_t k = 0; k < counters.size(); ++k) tables.emplace_back(store);
  userfile::MonthRoll months;
  // Months worked out from a clock that could not be read would rank
  // another month's counters.
  if (months.clockError() != 0) {
    err.put(check::kClockErrorPrefix).put(os::errorText(months.clockError())).put('\n');
    return ExitStatus::kCannotReadOrWrite;
  }
  switch (ranking::collectRankings(counters, choice.period, user, err, months, store, tables)) {
    case ranking::Collected::kToTheEnd: break;
    case ranking::Collected::kUserFileUnusable:
      out.put(check::kUserFileError);
      return ExitStatus::kUsageOrDataFileError;
    case ranking::Collected::kReadFailed:
      err.put(check::kReadErrorPrefix).put(os::errorText(user.readError())).put('\n');
      return ExitStatus::kCannotReadOrWrite;
    case ranking::Collected::kOutOfMemory: err.put(kAbnormalEnd); return ExitStatus::kOutOfMemory;
  }
  // The progress indicator goes out before the report, as it would have
  // reached a shared screen; a JSON document on a line after it.
  if (options.json) ranking::endProgressLine(err);
  err.flush();
  if (options.template_name != nullptr) {
    output::printThroughTemplate(through, {tables, counters, choice.period, options.all, mostRows(options)},
                                 months, system, out);
    return ExitStatus::kSuccess;
  }
  output::printRankings({tables, counters, choice.period, options.all, options.json, mostRows(options)},
                        months, system, out);
  return ExitStatus::kSuccess;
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
