// The command line "korven [wludrsatc] [-mlat]" and what it chose: the
// counter ranked and the period its values cover, by the letters of
// kCategories and kPeriods.
#ifndef KORVEN_PROGRAM_COMMAND_LINE_H_
#define KORVEN_PROGRAM_COMMAND_LINE_H_

#include "ranking/categories.h"
#include "userfile/user_record.h"

namespace program {

struct Choice {
  userfile::Counter counter = userfile::kMessagesWritten;  // w, the default
  ranking::Period period = ranking::Period::kLastMonth;
};

// Reads the category from the first character of argv[1] and the period
// from the second character of argv[2], which must begin with "-"; only
// the ASCII capitals are folded to lower case and further arguments are
// ignored. Returns true with *choice set, or false when the usage text is
// due.
bool parseCommandLine(int argc, const char* const* argv, Choice* choice);

// Reads the period alone, as --all takes it: from the second character of
// argv[1], which must begin with "-", as the period argument is read;
// further arguments are ignored. Returns true with *period set (the
// default, last month, without argv[1]), or false when the usage text is
// due.
bool parsePeriodAlone(int argc, const char* const* argv, ranking::Period* period);

}  // namespace program

#endif  // KORVEN_PROGRAM_COMMAND_LINE_H_
