// The rankings through a template (--template): the template's steps run
// over the data model, a row at a time, into a block that goes out
// whenever it fills, so that neither the output nor the rows are ever
// held whole.
#ifndef KORVEN_OUTPUT_TEMPLATE_OUTPUT_H_
#define KORVEN_OUTPUT_TEMPLATE_OUTPUT_H_

#include <cstddef>
#include <span>

#include "output/template.h"
#include "ranking/categories.h"
#include "ranking/rank_table.h"
#include "support/text_stream.h"
#include "sysfile/system_record.h"
#include "userfile/month_roll.h"
#include "userfile/user_record.h"

namespace output {

// What the template is given: tables[k] (unsorted) ranks counters[k] over
// period; all says --all; each ranking shows at most most_rows rows.
struct TemplateRankings {
  std::span<ranking::RankTable> tables;
  std::span<const userfile::Counter> counters;
  ranking::Period period;
  bool all;
  std::size_t most_rows;
};

// Sorts the tables (on worker threads when there are several) and writes
// the template's output to out: in Shift-JIS as a text whose line ends are
// its own (shown on a terminal as the report is), in UTF-8 as bytes.
void printThroughTemplate(const Template& through, const TemplateRankings& rankings,
                          const userfile::MonthRoll& months, const sysfile::SystemRecord& system,
                          support::TextStream& out);

}  // namespace output

#endif  // KORVEN_OUTPUT_TEMPLATE_OUTPUT_H_
