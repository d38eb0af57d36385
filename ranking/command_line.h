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

// The nine counters in the usage text's order (w l u d r s a t c): the
// rankings of --all.
inline constexpr userfile::Counter kUsageOrder[userfile::kCounterCount] = {
    userfile::kMessagesWritten, userfile::kLineBoardPosts, userfile::kUploads,
    userfile::kDownloads,       userfile::kMailReceived,   userfile::kMailSent,
    userfile::kAccessCount,     userfile::kAccessSeconds,  userfile::kChatSeconds};

// The letter that selects a counter (w l u d r s a t c), and a period
// (m l a t).
char categoryLetter(userfile::Counter counter);
char periodLetter(Period period);

// Reads the category from the first character of argv[1] and the period
// from the second character of argv[2], which must begin with "-"; only
// the ASCII capitals are folded to lower case and further arguments are
// ignored. Returns 0 with *choice set, or -1 when the usage text is due.
int parseCommandLine(int argc, const char* const* argv, Choice* choice);

// Reads the period alone, as --all takes it: from the second character of
// argv[1], which must begin with "-", as the period argument is read;
// further arguments are ignored. Returns 0 with *period set (the default,
// last month, without argv[1]), or -1 when the usage text is due.
int parsePeriodAlone(int argc, const char* const* argv, Period* period);

}  // namespace ranking

#endif  // KORVEN_RANKING_COMMAND_LINE_H_
