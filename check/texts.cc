#include "check/texts.h"

namespace check {

// The texts are laid out one line of text a line, each below its Unicode
// form; the layout tool leaves them so.
// clang-format off
// "KT.BIN がオープンできません" (KT.BIN cannot be opened), on standard output.
const char kSystemFileError[] = "KT.BIN \x82\xAA\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";

// "ID.DAT がオープンできません" (ID.DAT cannot be opened), on standard output.
const char kUserFileError[] = "ID.DAT \x82\xAA\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";

// On the error stream, on a line of its own after the progress indicator,
// when the system failed a read of the user file; the system's description
// of the error follows.
const char kReadErrorPrefix[] = "\nkorven: cannot read ID.DAT: ";

// On the error stream, before anything else is written, when the clock
// that the months are worked out from could not be read; the system's
// description of the error follows, then a line end.
const char kClockErrorPrefix[] = "korven: cannot read the clock: ";

// The board check's texts (--check). Each % stands for a number or a
// mask that the check puts in its place; no byte of a Shift-JIS character
// is a %, so the texts are searched for it byte by byte.
// The title of the board check, between kTitleOpen and kTitleClose.
// "ボードの点検"
const char kCheckTitle[] = "\x83{\x81[\x83h\x82\xCC\x93_\x8C\x9F";
// "ディレクトリ"
const char kCheckDirectoryLabel[] = "\x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A";
// "時刻"
const char kCheckClockLabel[] = "\x8E\x9E\x8D\x8F";
// "レコード 0 の ID"
const char kCheckRecord0IdLabel[] = "\x83\x8C\x83R\x81[\x83h 0 \x82\xCC ID";
// "予約 ID"
const char kCheckReservedIdLabel[] = "\x97\\\x96\xF1 ID";
// "ID の接頭辞"
const char kCheckIdPrefixLabel[] = "ID \x82\xCC\x90\xDA\x93\xAA\x8E\xAB";
// "末尾の半端なバイト"
const char kCheckPartialLabel[] = "\x96\x96\x94\xF6\x82\xCC\x94\xBC\x92[\x82\xC8\x83o\x83" "C\x83g";
// "マスク"
const char kCheckMaskLabel[] = "\x83}\x83X\x83N";
// "マスクあり"
const char kCheckMaskedLabel[] = "\x83}\x83X\x83N\x82\xA0\x82\xE8";
// "マスクなし"
const char kCheckPlainLabel[] = "\x83}\x83X\x83N\x82\xC8\x82\xB5";
// "マスクの判定"
const char kCheckVerdictLabel[] = "\x83}\x83X\x83N\x82\xCC\x94\xBB\x92\xE8";
// "マスクが合わない"
const char kCheckMaskMisfitLabel[] = "\x83}\x83X\x83N\x82\xAA\x8D\x87\x82\xED\x82\xC8\x82\xA2";
// "レコード番号が位置と違う"
const char kCheckRecordNumberLabel[] = "\x83\x8C\x83R\x81[\x83h\x94\xD4\x8D\x86\x82\xAA\x88\xCA\x92u\x82\xC6\x88\xE1\x82\xA4";
// "未来の日付のカウンタ"
const char kCheckFutureStampLabel[] = "\x96\xA2\x97\x88\x82\xCC\x93\xFA\x95t\x82\xCC\x83J\x83" "E\x83\x93\x83^";
// "負のカウンタ"
const char kCheckNegativeCounterLabel[] = "\x95\x89\x82\xCC\x83J\x83" "E\x83\x93\x83^";
// "合計が今月より少ない"
const char kCheckTotalBelowLabel[] = "\x8D\x87\x8Cv\x82\xAA\x8D\xA1\x8C\x8E\x82\xE6\x82\xE8\x8F\xAD\x82\xC8\x82\xA2";
// "重複するユーザー ID"
const char kCheckRepeatedIdLabel[] = "\x8F" "d\x95\xA1\x82\xB7\x82\xE9\x83\x86\x81[\x83U\x81[ ID";
// "ハンドルに制御文字・不正なバイト"
const char kCheckHandleBytesLabel[] = "\x83n\x83\x93\x83h\x83\x8B\x82\xC9\x90\xA7\x8C\xE4\x95\xB6\x8E\x9A\x81" "E\x95s\x90\xB3\x82\xC8\x83o\x83" "C\x83g";
// "不明"
const char kCheckUnknownDirectory[] = "\x95s\x96\xBE";
// "使えます"
const char kCheckUsable[] = "\x8Eg\x82\xA6\x82\xDC\x82\xB7";
// "見つかりません"
const char kCheckNotFound[] = "\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// "開けません (読めないか、通常のファイルではありません)"
const char kCheckCannotOpen[] = "\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1 (\x93\xC7\x82\xDF\x82\xC8\x82\xA2\x82\xA9\x81" "A\x92\xCA\x8F\xED\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1)";
// "2048 バイトに足りません"
const char kCheckShortSystemFile[] = "2048 \x83o\x83" "C\x83g\x82\xC9\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// "見つかりません (順位を出すと空で作られます)"
const char kCheckUserFileMissing[] = "\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (\x8F\x87\x88\xCA\x82\xF0\x8Fo\x82\xB7\x82\xC6\x8B\xF3\x82\xC5\x8D\xEC\x82\xE7\x82\xEA\x82\xDC\x82\xB7)";
// "% バイト、% レコード"
const char kCheckUserFileSize[] = "% \x83o\x83" "C\x83g\x81" "A% \x83\x8C\x83R\x81[\x83h";
// "なし"
const char kCheckNoPartial[] = "\x82\xC8\x82\xB5";
// "% バイト (読みません)"
const char kCheckPartial[] = "% \x83o\x83" "C\x83g (\x93\xC7\x82\xDD\x82\xDC\x82\xB9\x82\xF1)";
// "% (既定)"
const char kCheckMaskBuiltIn[] = "% (\x8A\xF9\x92\xE8)";
// "% (--mask)"
const char kCheckMaskGiven[] = "% (--mask)";
// "% レコード"
const char kCheckRecords[] = "% \x83\x8C\x83R\x81[\x83h";
// "マスクありのレコードはありません"
const char kCheckNoMaskedRecords[] = "\x83}\x83X\x83N\x82\xA0\x82\xE8\x82\xCC\x83\x8C\x83R\x81[\x83h\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// "% はマスクありの全レコードに合います"
const char kCheckMaskFitsAll[] = "% \x82\xCD\x83}\x83X\x83N\x82\xA0\x82\xE8\x82\xCC\x91S\x83\x8C\x83R\x81[\x83h\x82\xC9\x8D\x87\x82\xA2\x82\xDC\x82\xB7";
// "% はマスクありの % 件のうち % 件に合います"
const char kCheckMaskFitsSome[] = "% \x82\xCD\x83}\x83X\x83N\x82\xA0\x82\xE8\x82\xCC % \x8C\x8F\x82\xCC\x82\xA4\x82\xBF % \x8C\x8F\x82\xC9\x8D\x87\x82\xA2\x82\xDC\x82\xB7";
// "全レコードに合うのは % です (--mask=%)"
const char kCheckOthersFitAll[] = "\x91S\x83\x8C\x83R\x81[\x83h\x82\xC9\x8D\x87\x82\xA4\x82\xCC\x82\xCD % \x82\xC5\x82\xB7 (--mask=%)";
// "全レコードに合うマスクはありません"
const char kCheckNoneFitsAll[] = "\x91S\x83\x8C\x83R\x81[\x83h\x82\xC9\x8D\x87\x82\xA4\x83}\x83X\x83N\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// "いちばん多く合うのは % の % 件です"
const char kCheckMaskFitsMost[] = "\x82\xA2\x82\xBF\x82\xCE\x82\xF1\x91\xBD\x82\xAD\x8D\x87\x82\xA4\x82\xCC\x82\xCD % \x82\xCC % \x8C\x8F\x82\xC5\x82\xB7";
// "% 件"
const char kCheckFindingCount[] = "% \x8C\x8F";
// "  レコード %"
const char kCheckFindingRecords[] = "  \x83\x8C\x83R\x81[\x83h %";
// " ほか"
const char kCheckMoreRecords[] = " \x82\xD9\x82\xA9";
// "問題はありません"
const char kCheckNothingWrong[] = "\x96\xE2\x91\xE8\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// "問題が % 項目あります"
const char kCheckSomethingWrong[] = "\x96\xE2\x91\xE8\x82\xAA % \x8D\x80\x96\xDA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";
// "、"
const char kCheckListSeparator[] = "\x81" "A";

// On the error stream, on a line of its own after the progress indicator,
// when the board check could not be written; the system's description of
// the error follows.
const char kCheckOutputErrorPrefix[] = "\nkorven: cannot write the board check: ";

// clang-format on

}  // namespace check
