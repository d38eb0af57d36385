// The tool's own texts, in the Shift-JIS bytes it writes; each line end is
// one LF, which the text streams send as CR LF.
#ifndef KORVEN_RANKING_TEXTS_H_
#define KORVEN_RANKING_TEXTS_H_

#include "ranking/command_line.h"
#include "userfile/user_record.h"

namespace ranking {

extern const char kUsageText[];
extern const char kSystemFileError[];
extern const char kUserFileError[];
extern const char kReportHeader[];
extern const char kReportRule[];
extern const char kTotalLabel[];
extern const char kAbnormalEnd[];
extern const char kOutputErrorPrefix[];
extern const char kReadErrorPrefix[];

// After the usage text on standard output for --help: the options.
extern const char kOptionsText[];
// The one line of --version.
extern const char kVersionText[];

// The names of a category's counter and of a period, as the usage text
// gives them.
const char* categoryName(userfile::Counter counter);
const char* periodName(Period period);

// The title line before each report of --all is kTitleOpen, the
// category's name, kTitleClose and the period's name: "  【メッセージ書込】先月".
extern const char kTitleOpen[];
extern const char kTitleClose[];

}  // namespace ranking

#endif  // KORVEN_RANKING_TEXTS_H_
