/*
 * Walks the tables in order and sends each to one stream, as a report made ahead by a worker, a
 * report formatted on the spot, or an entry in a single JSON document.
 */
#include "ranking/rankings_output.h"

#include <optional>

#include "ranking/json_report.h"
#include "ranking/report.h"
#include "ranking/report_workers.h"
#include "ranking/texts.h"

namespace ranking {
namespace {

// The line before each report of several: a blank line, then the title
// that names the category and the period.
void printTitle(const Category& category, const PeriodEntry& period, support::TextStream& out) {
  out.put("\n").put(kTitleOpen).put(category.name).put(kTitleClose).put(period.name).put("\n");
}

}  // namespace

void printRankings(const Rankings& rankings, const userfile::MonthRoll& months,
                   const sysfile::SystemRecord& system, support::TextStream& out) {
  std::size_t count = rankings.tables.size();
  // A ReportText holds the bytes a file gets, so it cannot serve a terminal, which is shown
  // control bytes replaced; a lone report has none before it to overlap with.
  bool ahead = !rankings.json && count > 1 && !out.onTerminal();
  ReportWorkers workers(rankings.tables, rankings.counters, rankings.most_rows, system,
                        ahead ? ReportWorkers::threadsForThisMachine() : 0);
  std::optional<JsonDocument> document;
  if (rankings.json) document.emplace(rankings.most_rows, months.time(), months.zone(), system, out);
  for (std::size_t k = 0; k < count; ++k) {
    userfile::Counter counter = rankings.counters[k];
    const Category& category = categoryOf(counter);
    if (rankings.titled && !rankings.json) printTitle(category, periodEntryOf(rankings.period), out);
    // This comes before the table is read below: printReport needs sorted rows and does not sort
    // them itself.
    const ReportText* text = workers.take(k);
    if (document) {
      document->add({&rankings.tables[k], counter, rankings.period});
    } else if (text != nullptr) {
      // Each LF is already CR LF here, so the bytes must not be converted again.
      out.putDosText(text->bytes());
    } else {
      printReport(rankings.tables[k], category.unit == Unit::kSeconds, rankings.most_rows, system, out);
    }
  }
  // Reached with zero tables too, so the document is still ended.
  if (document) document->finish();
}

}  // namespace ranking
