// The ranking report on standard output: header, one row per nonzero value
// (rank, value or duration, user ID, handle), rule lines and the total.
#ifndef KORVEN_RANKING_REPORT_H_
#define KORVEN_RANKING_REPORT_H_

#include "ranking/ranking.h"
#include "support/text_stream.h"
#include "userfile/user_file.h"

namespace ranking {

// Prints the report of the sorted table. Each printed row reads its record
// again through user for the user ID and handle; a read that fails shows
// the empty record's ID "--------" and an empty handle.
void printReport(const RankTable& table, char category, userfile::UserFile& user,
                 support::TextStream& out);

// The same, reading the records again batch_rows rows at a time (at least
// one); printReport sizes its batches itself.
void printReport(const RankTable& table, char category, userfile::UserFile& user,
                 support::TextStream& out, std::size_t batch_rows);

}  // namespace ranking

#endif  // KORVEN_RANKING_REPORT_H_
