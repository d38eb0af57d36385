// The tool's own texts, in the Shift-JIS bytes it writes; each line end is
// one LF, which the text streams send as CR LF.
#ifndef KORVEN_RANKING_TEXTS_H_
#define KORVEN_RANKING_TEXTS_H_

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

}  // namespace ranking

#endif  // KORVEN_RANKING_TEXTS_H_
