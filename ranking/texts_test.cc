// The tool's texts decode, as code page 932, to exactly the Unicode text
// the board's users read; a wrong byte anywhere shows as a difference.
#include "ranking/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "os/tooling.h"
#include "tests/expected_text.h"

namespace ranking {
namespace {

// bytes decoded from Shift-JIS (code page 932) to UTF-8; *ok is false when
// a byte sequence has no meaning there.
std::string decodeShiftJis(const std::string& bytes, bool* ok) {
  return os::fromCodePage932(bytes, ok);
}

struct Text {
  const char* name;
  const char* bytes;
  std::string unicode;
};

TEST(Texts, DecodeToTheirUnicodeForm) {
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
      {"w", categoryName(userfile::kMessagesWritten), "メッセージ書込"},
      {"l", categoryName(userfile::kLineBoardPosts), "一行ボード書込"},
      {"u", categoryName(userfile::kUploads), "ファイルアップ"},
      {"d", categoryName(userfile::kDownloads), "ファイルダウン"},
      {"r", categoryName(userfile::kMailReceived), "メール受信"},
      {"s", categoryName(userfile::kMailSent), "メール送信"},
      {"a", categoryName(userfile::kAccessCount), "アクセス回数"},
      {"t", categoryName(userfile::kAccessSeconds), "アクセス時間"},
      {"c", categoryName(userfile::kChatSeconds), "チャット時間"},
      {"-m", periodName(Period::kThisMonth), "今月"},
      {"-l", periodName(Period::kLastMonth), "先月"},
      {"-a", periodName(Period::kAllButThisMonth), "先月までの合計"},
      {"-t", periodName(Period::kTotal), "合計"},
  };
  for (const Text& text : texts) {
    bool ok;
    std::string decoded = decodeShiftJis(text.bytes, &ok);
    EXPECT_TRUE(ok) << text.name;
    EXPECT_EQ(decoded, text.unicode) << text.name;
  }
}

}  // namespace
}  // namespace ranking
