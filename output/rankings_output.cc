/*
 * Walks the rankings in index order and sends each out by one of three routes: into the JSON
 * document, as text a worker made ahead, or formatted straight to the stream.
 */
#include "output/rankings_output.h"

#include <optional>

#include "output/json_report.h"
#include "output/report.h"
#include "ranking/report_workers.h"
#include "output/texts.h"

namespace output {
namespace {

// The line before each report of several: a blank line, then the title
// that names the category and the period.
void printTitle(const ranking::Category& category, const ranking::PeriodEntry& period,
                support::TextStream& out) {
  out.put("\n").put(kTitleOpen).put(category.name).put(kTitleClose).put(period.name).put("\n");
}

}  // namespace

void printRankings(const Rankings& rankings, const userfile::MonthRoll& months,
                   const sysfile::SystemRecord& system, support::TextStream& out) {
  std::size_t count = rankings.tables.size();
  // A ReportText holds the form a file gets, control bytes included, so a terminal's reports are
  // not made ahead.
  bool ahead = !rankings.json && count > 1 && !out.onTerminal();
  unsigned threads = ahead ? ranking::ReportWorkers::threadsForThisMachine() : 0;
  // Declared before workers, which uses it, and so destroyed after it.
  ReportsAhead reports(rankings.tables, rankings.counters, rankings.most_rows, system,
                       ranking::ReportWorkers::slotsFor(threads));
  ranking::ReportWorkers workers(rankings.tables.size(), reports, threads);
  std::optional<JsonDocument> document;
  if (rankings.json) document.emplace(rankings.most_rows, months.time(), months.zone(), system, out);
  for (std::size_t k = 0; k < count; ++k) {
    userfile::Counter counter = rankings.counters[k];
    const ranking::Category& category = ranking::categoryOf(counter);
    if (rankings.titled && !rankings.json) printTitle(category, ranking::periodEntryOf(rankings.period), out);
    // Comes before the table is read, since printReport needs it sorted and nothing else in this
    // loop sorts it.
    std::optional<std::size_t> made = workers.take(k);
    if (document) {
      document->add({&rankings.tables[k], counter, rankings.period});
    } else if (made) {
      out.putDosText(reports.text(*made).bytes());
    } else {
      // The choice of durations must match the one in ReportsAhead::make, or the bytes would
      // depend on the route taken.
      printReport(rankings.tables[k], category.unit == ranking::Unit::kSeconds, rankings.most_rows, system,
                  out);
    }
  }
  if (document) document->finish();
}

}  // namespace output
