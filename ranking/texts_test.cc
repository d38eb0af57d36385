// The tool's texts decode, as code page 932, to exactly the Unicode text
// the board's users read; a wrong byte anywhere shows as a difference.
#include "ranking/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "os/tooling.h"
#include "ranking/categories.h"
#include "ranking/command_line.h"
#include "tests/expected_text.h"

namespace ranking {
namespace {

// bytes decoded from Shift-JIS (code page 932) to UTF-8; *ok is false when
// a byte sequence has no meaning there.
std::string decodeShiftJis(const std::string& bytes, bool* ok) { return os::fromCodePage932(bytes, ok); }

// One row pairs a constant's raw bytes with the text they must decode to. A row compares the whole
// constant, so a line end that is missing or added fails as surely as a wrong character.
struct Text {
  // Printed with a failed check, as the loop's line number is the same for every row.
  const char* name;
  const char* bytes;
  // Literals put here must be UTF-8 in the compiled test, since the decoder returns UTF-8 and the
  // comparison is byte by byte.
  std::string unicode;
};

TEST(Texts, DecodeToTheirUnicodeForm) {
  // A text is checked here only once it has a row. For example, the separator's bytes 0x81 0x41
  // decode to U+3001, which is E3 80 81 in UTF-8. Each % is compared as it stands, before any
  // number replaces it.
  const Text texts[] = {
      {"usage", kUsageText, expected::usageUtf8()},
      {"system file error", kSystemFileError, "KT.BIN がオープンできません"},
      {"user file error", kUserFileError, "ID.DAT がオープンできません"},
      {"report header", kReportHeader, "  順位            ＩＤ     ハンドル          \n"},
      {"report rule", kReportRule, "  ---- ---------- -------- ------------------\n"},
      {"total label", kTotalLabel, "  合計 "},
      {"abnormal end", kAbnormalEnd, "Abnormal program termination\n"},
      {"options", kOptionsText, expected::optionsUtf8()},
      {"title open", kTitleOpen, "  【"},
      {"title close", kTitleClose, "】"},
      {"unknown option", kUnknownOptionOpen, "korven: unknown option '"},
      {"top's value", kTopValueError, "korven: --top needs a number from 1 to 32767\n"},
      {"mask's value", kMaskValueError, "korven: --mask needs a number from 0 to 255\n"},
      {"kCheckTitle", kCheckTitle, "ボードの点検"},
      {"kCheckDirectoryLabel", kCheckDirectoryLabel, "ディレクトリ"},
      {"kCheckClockLabel", kCheckClockLabel, "時刻"},
      {"kCheckRecord0IdLabel", kCheckRecord0IdLabel, "レコード 0 の ID"},
      {"kCheckReservedIdLabel", kCheckReservedIdLabel, "予約 ID"},
      {"kCheckIdPrefixLabel", kCheckIdPrefixLabel, "ID の接頭辞"},
      {"kCheckPartialLabel", kCheckPartialLabel, "末尾の半端なバイト"},
      {"kCheckMaskLabel", kCheckMaskLabel, "マスク"},
      {"kCheckMaskedLabel", kCheckMaskedLabel, "マスクあり"},
      {"kCheckPlainLabel", kCheckPlainLabel, "マスクなし"},
      {"kCheckVerdictLabel", kCheckVerdictLabel, "マスクの判定"},
      {"kCheckMaskMisfitLabel", kCheckMaskMisfitLabel, "マスクが合わない"},
      {"kCheckRecordNumberLabel", kCheckRecordNumberLabel, "レコード番号が位置と違う"},
      {"kCheckFutureStampLabel", kCheckFutureStampLabel, "未来の日付のカウンタ"},
      {"kCheckNegativeCounterLabel", kCheckNegativeCounterLabel, "負のカウンタ"},
      {"kCheckTotalBelowLabel", kCheckTotalBelowLabel, "合計が今月より少ない"},
      {"kCheckRepeatedIdLabel", kCheckRepeatedIdLabel, "重複するユーザー ID"},
      {"kCheckHandleBytesLabel", kCheckHandleBytesLabel, "ハンドルに制御文字・不正なバイト"},
      {"kCheckUnknownDirectory", kCheckUnknownDirectory, "不明"},
      {"kCheckUsable", kCheckUsable, "使えます"},
      {"kCheckNotFound", kCheckNotFound, "見つかりません"},
      {"kCheckCannotOpen", kCheckCannotOpen, "開けません (読めないか、通常のファイルではありません)"},
      {"kCheckShortSystemFile", kCheckShortSystemFile, "2048 バイトに足りません"},
      {"kCheckUserFileMissing", kCheckUserFileMissing, "見つかりません (順位を出すと空で作られます)"},
      {"kCheckUserFileSize", kCheckUserFileSize, "% バイト、% レコード"},
      {"kCheckNoPartial", kCheckNoPartial, "なし"},
      {"kCheckPartial", kCheckPartial, "% バイト (読みません)"},
      {"kCheckMaskBuiltIn", kCheckMaskBuiltIn, "% (既定)"},
      {"kCheckMaskGiven", kCheckMaskGiven, "% (--mask)"},
      {"kCheckRecords", kCheckRecords, "% レコード"},
      {"kCheckNoMaskedRecords", kCheckNoMaskedRecords, "マスクありのレコードはありません"},
      {"kCheckMaskFitsAll", kCheckMaskFitsAll, "% はマスクありの全レコードに合います"},
      {"kCheckMaskFitsSome", kCheckMaskFitsSome, "% はマスクありの % 件のうち % 件に合います"},
      {"kCheckOthersFitAll", kCheckOthersFitAll, "全レコードに合うのは % です (--mask=%)"},
      {"kCheckNoneFitsAll", kCheckNoneFitsAll, "全レコードに合うマスクはありません"},
      {"kCheckMaskFitsMost", kCheckMaskFitsMost, "いちばん多く合うのは % の % 件です"},
      {"kCheckFindingCount", kCheckFindingCount, "% 件"},
      {"kCheckFindingRecords", kCheckFindingRecords, "  レコード %"},
      {"kCheckMoreRecords", kCheckMoreRecords, " ほか"},
      {"kCheckNothingWrong", kCheckNothingWrong, "問題はありません"},
      {"kCheckSomethingWrong", kCheckSomethingWrong, "問題が % 項目あります"},
      {"kCheckListSeparator", kCheckListSeparator, "、"},
  };
  for (const Text& text : texts) {
    bool ok;
    std::string decoded = decodeShiftJis(text.bytes, &ok);
    // Neither check stops the loop, so one run reports every bad text. This one tells bytes that
    // have no meaning in the code page from bytes that form the wrong character.
    EXPECT_TRUE(ok) << text.name;
    EXPECT_EQ(decoded, text.unicode) << text.name;
  }
}

// The usage text's lines name the categories and then the periods in the
// tables' order, each after its letter, and star the command line's
// defaults.
TEST(Texts, UsageTextListsTheTables) {
  const std::string usage = kUsageText;
  // Escapes keep each dot the single byte 0xA5 that the usage text holds. Typed as a character in
  // this UTF-8 source, U+FF65 would be the three bytes EF BD A5 and match nothing.
  const std::string dots = " \xA5\xA5\xA5";  // " ･･･"
  // Taken from a default Choice, so changing a default without moving the star in the usage text
  // fails the test.
  const Choice defaults;
  // The end of the last match. Each search starts here, so an entry out of the tables' order is
  // not found.
  std::size_t at = 0;
  for (const Category& category : kCategories) {
    // The star or a space fills the same column, so exactly one of the two forms can match a given
    // entry.
    std::string item = std::string(" ") + category.letter + dots +
                       (category.counter == defaults.counter ? "*" : " ") + category.name;
    std::size_t found = usage.find(item, at);
    // Must end the test: npos plus the item's size wraps round, so after a miss a 12-byte item
    // would set the next search to start at 11, near the beginning again.
    ASSERT_NE(found, std::string::npos) << category.letter;
    at = found + item.size();
  }
  // The search goes on from the last category, so the periods must stand after all of them.
  for (const PeriodEntry& period : kPeriods) {
    // Unlike a category's item, this takes in the indent, the hyphen and the line end, so nothing
    // may follow the name on its line.
    std::string line = std::string("    -") + period.letter + dots +
                       (period.period == defaults.period ? "*" : " ") + period.name + "\n";
    std::size_t found = usage.find(line, at);
    ASSERT_NE(found, std::string::npos) << period.letter;
    at = found + line.size();
  }
  // The last period's line must close the text; the options' lines belong to kOptionsText.
  EXPECT_EQ(at, usage.size());
}

}  // namespace
}  // namespace ranking
