// The ranking report on standard output: header, one row per nonzero value
// (rank, value or duration, user ID, handle), rule lines and the total.
#ifndef KORVEN_RANKING_REPORT_H_
#define KORVEN_RANKING_REPORT_H_

#include <cstddef>

#include "ranking/rank_table.h"
#include "support/text_stream.h"
#include "sysfile/system_record.h"

namespace ranking {

// Prints the report of the sorted table, its values as durations when
// durations is true, else as numbers. Every row comes from what the
// collection kept: its value and handle from the one read of its record,
// its user ID from the record index and the system record's ID settings.
// No record is read again. At most most_rows rows are printed, and the
// total is theirs.
void printReport(const RankTable& table, bool durations, std::size_t most_rows,
                 const sysfile::SystemRecord& system, support::TextStream& out);

}  // namespace ranking

#endif  // KORVEN_RANKING_REPORT_H_
