// The tool's texts decode, as code page 932, to exactly the Unicode text
// the board's users read; a wrong byte anywhere shows as a difference.
#include "program/texts.h"

#include "check/texts.h"
#include "output/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "os/tooling.h"
#include "ranking/categories.h"
#include "program/command_line.h"
#include "tests/expected_text.h"

namespace program {
namespace {

// bytes decoded from Shift-JIS (code page 932) to UTF-8; *ok is false when
// a byte sequence has no meaning there.
std::string decodeShiftJis(const std::string& bytes, bool* ok) { return os::fromCodePage932(bytes, ok); }

// One row of the table below: a text as the tool stores it beside the text it must decode to. A
// new constant is checked only once it has its own row.
struct Text {
  // Only labels a failure, so that the message tells which row differed.
  const char* name;
  // Ends at its first NUL, since the decoder takes a std::string made from this pointer.
  const char* bytes;
  // Held by value, so the text a function call builds for a row lives as long as the table does.
  std::string unicode;
};

// Whole strings are compared, so trailing spaces, line ends and the % placeholders count as much
// as the Japanese words. Rows for plain ASCII texts, such as the one for kAbnormalEnd, must come
// back unchanged.
TEST(Texts, DecodeToTheirUnicodeForm) {
  const Text texts[] = {
      {"usage", kUsageText, expected::usageUtf8()},
      {"system file error", kSystemFileError, "KT.BIN がオープンできません"},
      {"user file error", kUserFileError, "ID.DAT がオープンできません"},
      {"report header", output::kReportHeader, "  順位            ＩＤ     ハンドル          \n"},
      {"report rule", output::kReportRule, "  ---- ---------- -------- ------------------\n"},
      {"total label", output::kTotalLabel, "  合計 "},
      {"abnormal end", kAbnormalEnd, "Abnormal program termination\n"},
      {"options", kOptionsText, expected::optionsUtf8()},
      {"title open", output::kTitleOpen, "  【"},
      {"title close", output::kTitleClose, "】"},
      {"unknown option", kUnknownOptionOpen, "korven: unknown option '"},
      {"top's value", kTopValueError, "korven: --top needs a number from 1 to 32767\n"},
      {"mask's value", kMaskValueError, "korven: --mask needs a number from 0 to 255\n"},
      {"kCheckTitle", check::kCheckTitle, "ボードの点検"},
      {"kCheckWithMaskTitle", check::kCheckWithMaskTitle, "--mask=% で読んだ場合"},
      {"kCheckDirectoryLabel", check::kCheckDirectoryLabel, "ディレクトリ"},
      {"kCheckClockLabel", check::kCheckClockLabel, "時刻"},
      {"kCheckRecord0IdLabel", check::kCheckRecord0IdLabel, "レコード 0 の ID"},
      {"kCheckReservedIdLabel", check::kCheckReservedIdLabel, "予約 ID"},
      {"kCheckIdPrefixLabel", check::kCheckIdPrefixLabel, "ID の接頭辞"},
      {"kCheckPartialLabel", check::kCheckPartialLabel, "末尾の半端なバイト"},
      {"kCheckMaskLabel", check::kCheckMaskLabel, "マスク"},
      {"kCheckMaskedLabel", check::kCheckMaskedLabel, "マスクあり"},
      {"kCheckPlainLabel", check::kCheckPlainLabel, "マスクなし"},
      {"kCheckVerdictLabel", check::kCheckVerdictLabel, "マスクの判定"},
      {"kCheckMaskMisfitLabel", check::kCheckMaskMisfitLabel, "マスクが合わない"},
      {"kCheckRecordNumberLabel", check::kCheckRecordNumberLabel, "レコード番号が位置と違う"},
      {"kCheckFutureStampLabel", check::kCheckFutureStampLabel, "未来の日付のカウンタ"},
      {"kCheckNegativeCounterLabel", check::kCheckNegativeCounterLabel, "負のカウンタ"},
      {"kCheckTotalBelowLabel", check::kCheckTotalBelowLabel, "合計が今月より少ない"},
      {"kCheckRepeatedIdLabel", check::kCheckRepeatedIdLabel, "重複するユーザー ID"},
      {"kCheckHandleBytesLabel", check::kCheckHandleBytesLabel, "ハンドルに制御文字・不正なバイト"},
      {"kCheckUnknownDirectory", check::kCheckUnknownDirectory, "不明"},
      {"kCheckUsable", check::kCheckUsable, "使えます"},
      {"kCheckNotFound", check::kCheckNotFound, "見つかりません"},
      {"kCheckCannotOpen", check::kCheckCannotOpen, "開けません (読めないか、通常のファイルではありません)"},
      {"kCheckShortSystemFile", check::kCheckShortSystemFile, "2048 バイトに足りません"},
      {"kCheckUnreadable", check::kCheckUnreadable, "読めません (%)"},
      {"kCheckUserFileMissing", check::kCheckUserFileMissing, "見つかりません (順位を出すと空で作られます)"},
      {"kCheckUserFileDirectoryRefuses", check::kCheckUserFileDirectoryRefuses,
       "見つかりません (ディレクトリに作れないため、順位を出すと失敗します: %)"},
      {"kCheckUserFileDanglingLink", check::kCheckUserFileDanglingLink,
       "見つかりません (リンク先の % がないため、順位を出すと失敗します)"},
      {"kCheckUserFileLinkToNothing", check::kCheckUserFileLinkToNothing,
       "見つかりません (リンク先がないため、順位を出すと失敗します)"},
      {"kCheckUserFileAppeared", check::kCheckUserFileAppeared,
       "見つかりませんでしたが、今はあります (もう一度点検してください)"},
      {"kCheckUserFileSize", check::kCheckUserFileSize, "% バイト、% レコード"},
      {"kCheckNoPartial", check::kCheckNoPartial, "なし"},
      {"kCheckPartial", check::kCheckPartial, "% バイト (読みません)"},
      {"kCheckMaskBuiltIn", check::kCheckMaskBuiltIn, "% (既定)"},
      {"kCheckMaskGiven", check::kCheckMaskGiven, "% (--mask)"},
      {"kCheckRecords", check::kCheckRecords, "% レコード"},
      {"kCheckNoMaskedRecords", check::kCheckNoMaskedRecords, "マスクありのレコードはありません"},
      {"kCheckMaskFitsAll", check::kCheckMaskFitsAll, "% はマスクありの全レコードに合います"},
      {"kCheckMaskFitsSome", check::kCheckMaskFitsSome, "% はマスクありの % 件のうち % 件に合います"},
      {"kCheckOthersFitAll", check::kCheckOthersFitAll, "全レコードに合うのは % です (--mask=%)"},
      {"kCheckNoneFitsAll", check::kCheckNoneFitsAll, "全レコードに合うマスクはありません"},
      {"kCheckMaskFitsMost", check::kCheckMaskFitsMost, "いちばん多く合うのは % の % 件です"},
      {"kCheckFindingCount", check::kCheckFindingCount, "% 件"},
      {"kCheckFindingRecords", check::kCheckFindingRecords, "  レコード %"},
      {"kCheckMoreRecords", check::kCheckMoreRecords, " ほか"},
      {"kCheckNothingWrong", check::kCheckNothingWrong, "問題はありません"},
      {"kCheckSomethingWrong", check::kCheckSomethingWrong, "問題が % 項目あります"},
      {"kCheckListSeparator", check::kCheckListSeparator, "、"},
  };
  for (const Text& text : texts) {
    bool ok;
    std::string decoded = decodeShiftJis(text.bytes, &ok);
    // Both checks are EXPECT, so a bad row does not hide those after it, and a sequence without
    // meaning is reported apart from a sequence that decodes to the wrong character.
    EXPECT_TRUE(ok) << text.name;
    EXPECT_EQ(decoded, text.unicode) << text.name;
  }
}

// The usage text's lines name the categories and then the periods in the
// tables' order, each after its letter, and star the command line's
// defaults.
TEST(Texts, UsageTextListsTheTables) {
  // The search runs on the raw Shift-JIS bytes, with no decoding, because the names in both tables
  // are in the same encoding. Every offset below is therefore a byte offset.
  const std::string usage = kUsageText;
  const std::string dots = " \xA5\xA5\xA5";  // " ･･･"
  // The stars follow the initial values of Choice: with w and -l starred in the text, a change of
  // either default needs its star moved too.
  const Choice defaults;
  // Where the next search starts. It only moves forward, which is what turns finding each entry
  // into a check of their order.
  std::size_t at = 0;
  for (const ranking::Category& category : ranking::kCategories) {
    // For w this gives " w ･･･*" and the name, for l " l ･･･ " and the name. No line end is
    // included, because the text puts two categories on some lines; the search skips the padding
    // between them.
    std::string item = std::string(" ") + category.letter + dots +
                       (category.counter == defaults.counter ? "*" : " ") + category.name;
    std::size_t found = usage.find(item, at);
    // Must stop the test: npos plus the item's size would wrap round to a small offset, and the
    // later searches would start from a meaningless place.
    ASSERT_NE(found, std::string::npos) << category.letter;
    // Past the whole item, so a category that stands earlier in the text than its place in the
    // table is not found.
    at = found + item.size();
  }
  for (const ranking::PeriodEntry& period : ranking::kPeriods) {
    // The "-" keeps period l, a or t apart from the category with the same letter. The line end
    // makes the name match in full: the name of -l is also the beginning of the name of -a.
    std::string line = std::string("    -") + period.letter + dots +
                       (period.period == defaults.period ? "*" : " ") + period.name + "\n";
    // Starts from where the last category ended, so the periods must all come after the
    // categories.
    std::size_t found = usage.find(line, at);
    ASSERT_NE(found, std::string::npos) << period.letter;
    at = found + line.size();
  }
  // The line of the last period must also be the last of the text, so an entry added after it
  // without a table row fails here. Extra text between entries is passed over by the searches and
  // shows only in the comparison of the test above.
  EXPECT_EQ(at, usage.size());
}

}  // namespace
}  // namespace program
