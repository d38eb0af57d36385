// The board check's texts, in the Shift-JIS bytes they are written in;
// each line end is one LF, which the text streams send as CR LF.
#ifndef KORVEN_CHECK_TEXTS_H_
#define KORVEN_CHECK_TEXTS_H_

namespace check {

// The board check's texts: its title, the labels of its lines, the values
// and sentences that follow them, each % in them to be replaced by a
// number or a mask in turn (see texts.cc).
extern const char kCheckTitle[];
extern const char kCheckWithMaskTitle[];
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
extern const char kCheckUnreadable[];
extern const char kCheckUserFileMissing[];
extern const char kCheckUserFileDirectoryRefuses[];
extern const char kCheckUserFileDanglingLink[];
extern const char kCheckUserFileLinkToNothing[];
extern const char kCheckUserFileAppeared[];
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

}  // namespace check

#endif  // KORVEN_CHECK_TEXTS_H_
