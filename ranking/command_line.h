// The command line "korven [wludrsatc] [-mlat]" and what it chose: the
// counter ranked and the period its values cover. The letters are decoded
// here and nowhere else.
#ifndef KORVEN_RANKING_COMMAND_LINE_H_
#define KORVEN_RANKING_COMMAND_LINE_H_

#include "userfile/user_record.h"

namespace ranking {

// The span of time a value covers, each as the roll-over of months leaves
// the record's blocks.
enum class Period {
  kThisMonth,        // -m: this_month
  kLastMonth,        // -l: last_month (the default)
  kAllButThisMonth,  // -a: total less this_month, all time up to the end of last month
  kTotal,            // -t: total
};

struct Choice {
  userfile::Counter counter = userfile::kMessagesWritten;  // w, the default
  Period period = Period::kLastMonth;

  // Whether the values are seconds, shown as durations (t and c).
  bool durations() const { return userfile::countsSeconds(counter); }
};

// Reads the category from the first character of argv[1] and the period
// from the second character of argv[2], which must begin with "-"; only
// the ASCII capitals are folded to lower case and further arguments are
// ignored. Returns 0 with *choice set, or -1 when the usage text is due.
int parseCommandLine(int argc, const char* const* argv, Choice* choice);

}  // namespace ranking

#endif  // KORVEN_RANKING_COMMAND_LINE_H_
