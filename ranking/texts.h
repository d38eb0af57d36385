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
extern const char kClockErrorPrefix[];

// After the usage text on standard output for --help: the options.
extern const char kOptionsText[];
// The one line of --version.
extern const char kVersionText[];

// The line that says what is wrong with a bad option, before the usage
// text and the options' lines: kUnknownOptionOpen, the option as given
// and kUnknownOptionClose; or a value's error.
extern const char kUnknownOptionOpen[];
extern const char kUnknownOptionClose[];
extern const char kTopValueError[];
extern const char kMaskValueError[];

// Before the system's description of the error, when the text of --help
// or of --version could not be written.
extern const char kHelpOutputErrorPrefix[];
extern const char kVersionOutputErrorPrefix[];

// The title line before each report of --all is kTitleOpen, the
// category's name, kTitleClose and the period's name (from kCategories
// and kPeriods): "  【メッセージ書込】先月".
extern const char kTitleOpen[];
extern const char kTitleClose[];

// The board check's texts: its title, the labels of its lines, the values
// and sentences that follow them, each % in them to be replaced by a
// number or a mask in turn (see texts.cc).
extern const char kCheckTitle[];
extern const char kCheckDirectoryLabel[];
extern const char kCheckClockLabel[];
extern const char kCheckRecord0IdLabel[];
extern const char kCheckReservedIdLabel[];
extern const char kCheckIdPrefixLabel[];
extern const char kCheckPartialLabel[];
extern const char kCheckMaskLabel[];
extern const char kCheckMaskedLabel[];
extern const char kCheckPlainLabel[];
extern const char kCheckVerdictLabel[];
extern const char kCheckMaskMisfitLabel[];
extern const char kCheckRecordNumberLabel[];
extern const char kCheckFutureStampLabel[];
extern const char kCheckNegativeCounterLabel[];
extern const char kCheckTotalBelowLabel[];
extern const char kCheckRepeatedIdLabel[];
extern const char kCheckHandleBytesLabel[];
extern const char kCheckUnknownDirectory[];
extern const char kCheckUsable[];
extern const char kCheckNotFound[];
extern const char kCheckCannotOpen[];
extern const char kCheckShortSystemFile[];
extern const char kCheckUserFileMissing[];
extern const char kCheckUserFileSize[];
extern const char kCheckNoPartial[];
extern const char kCheckPartial[];
extern const char kCheckMaskBuiltIn[];
extern const char kCheckMaskGiven[];
extern const char kCheckRecords[];
extern const char kCheckNoMaskedRecords[];
extern const char kCheckMaskFitsAll[];
extern const char kCheckMaskFitsSome[];
extern const char kCheckOthersFitAll[];
extern const char kCheckNoneFitsAll[];
extern const char kCheckMaskFitsMost[];
extern const char kCheckFindingCount[];
extern const char kCheckFindingRecords[];
extern const char kCheckMoreRecords[];
extern const char kCheckNothingWrong[];
extern const char kCheckSomethingWrong[];
extern const char kCheckListSeparator[];
extern const char kCheckOutputErrorPrefix[];

}  // namespace ranking

#endif  // KORVEN_RANKING_TEXTS_H_
