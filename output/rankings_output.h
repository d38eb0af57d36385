// The rankings of a run on standard output: the reports, each after its
// title when they are several, or one JSON document of them all.
#ifndef KORVEN_OUTPUT_RANKINGS_OUTPUT_H_
#define KORVEN_OUTPUT_RANKINGS_OUTPUT_H_

#include <cstddef>
#include <span>

#include "ranking/categories.h"
#include "ranking/rank_table.h"
#include "support/text_stream.h"
#include "sysfile/system_record.h"
#include "userfile/month_roll.h"
#include "userfile/user_record.h"

namespace output {

// What a run prints of its rankings: tables[k] (as the collection left it,
// unsorted) ranks counters[k] over period.
struct Rankings {
  std::span<ranking::RankTable> tables;
  std::span<const userfile::Counter> counters;
  ranking::Period period;
  bool titled;  // each report after a title that names its category and period
  bool json;    // one JSON document instead of the reports
  std::size_t most_rows;
};

// Sorts each table and prints its report, or the document, to out. The
// reports of several rankings to a stream that takes their bytes as they
// are (not a terminal) are made on worker threads while the ones before
// them go out; the bytes and their order are the same. months gives the
// document its clock reading and time zone.
void printRankings(const Rankings& rankings, const userfile::MonthRoll& months,
                   const sysfile::SystemRecord& system, support::TextStream& out);

}  // namespace output

#endif  // KORVEN_OUTPUT_RANKINGS_OUTPUT_H_
