// The rankings as one JSON document (RFC 8259, UTF-8, LF line ends), for a
// web page or a script: per ranking its category, period, unit, the number
// of records read and the rows (rank, value, the duration text for the
// time categories, user ID, handle in UTF-8 and its stored bytes in hex),
// then the total; and for the document the moment of the ranking and the
// format's version.
#ifndef KORVEN_OUTPUT_JSON_REPORT_H_
#define KORVEN_OUTPUT_JSON_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "ranking/categories.h"
#include "ranking/rank_table.h"
#include "support/text_stream.h"
#include "support/time_value.h"
#include "sysfile/system_record.h"
#include "userfile/user_ids.h"

namespace output {

// The version of the document's format ("format_version"): a new field
// leaves it as it is, a field that changes or goes makes it grow.
inline constexpr int kJsonFormatVersion = 1;

// One ranking of the document: its sorted table and what it ranks.
struct JsonRanking {
  const ranking::RankTable* table;
  userfile::Counter counter;
  ranking::Period period;
};

// The document of the rankings, each with at most most_rows rows and the
// total of those, written to out as bytes (never converted for a
// terminal): its head when made, each ranking as it is added, its end on
// finish(). moment is the clock reading the run used and zone the time
// zone its months were worked out in; the user IDs come from the system
// record's ID settings, which must outlive the document.
class JsonDocument {
 public:
  JsonDocument(std::size_t most_rows, std::int64_t moment, const support::TimeZone& zone,
               const sysfile::SystemRecord& system, support::TextStream& out);
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  // REQUIRES: ranking.table sorted.
  void add(const JsonRanking& ranking);
  // REQUIRES: called once, after the last add.
  void finish();

 private:
  std::size_t most_rows_;
  userfile::UserIds ids_;
  support::TextStream& out_;
  std::string doc_;  // what has not gone out yet
  std::size_t rankings_ = 0;
};

}  // namespace output

#endif  // KORVEN_OUTPUT_JSON_REPORT_H_
