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

// After the usage text on standard output for --help: the options.
extern const char kOptionsText[];
// The one line of --version.
extern const char kVersionText[];

// A category's name (w l u d r s a t c) and a period's (m l a t), as the
// usage text names them; "" for any other letter.
const char* categoryName(char category);
const char* periodName(char period);

// The title line before each report of --all is kTitleOpen, the
// category's name, kTitleClose and the period's name: "  【メッセージ書込】先月".
extern const char kTitleOpen[];
extern const char kTitleClose[];

}  // namespace ranking

#endif  // KORVEN_RANKING_TEXTS_H_
