#include "ranking/texts.h"

namespace ranking {

// The usage text, on the error stream after a bad command line.
const char kUsageText[] =
    // KT utility  KORVEN ver1.05
    "KT utility  KORVEN ver1.05\n"
    // ---------------------------------------------------
    "---------------------------------------------------\n"
    // korven [wludrsatc] [-mlat]
    "korven [wludrsatc] [-mlat]\n"
    //      w ･･･*メッセージ書込   l ･･･ 一行ボード書込
    "     w \xA5\xA5\xA5*\x83\x81\x83" "b\x83Z\x81[\x83W\x8F\x91\x8D\x9E   l \xA5\xA5\xA5 \x88\xEA\x8Ds\x83{\x81[\x83h\x8F\x91\x8D\x9E\n"
    //      u ･･･ ファイルアップ   d ･･･ ファイルダウン
    "     u \xA5\xA5\xA5 \x83t\x83@\x83" "C\x83\x8B\x83" "A\x83" "b\x83v   d \xA5\xA5\xA5 \x83t\x83@\x83" "C\x83\x8B\x83_\x83" "E\x83\x93\n"
    //      r ･･･ メール受信       s ･･･ メール送信
    "     r \xA5\xA5\xA5 \x83\x81\x81[\x83\x8B\x8E\xF3\x90M       s \xA5\xA5\xA5 \x83\x81\x81[\x83\x8B\x91\x97\x90M\n"
    //      a ･･･ アクセス回数
    "     a \xA5\xA5\xA5 \x83" "A\x83N\x83Z\x83X\x89\xF1\x90\x94\n"
    //      t ･･･ アクセス時間     c ･･･ チャット時間
    "     t \xA5\xA5\xA5 \x83" "A\x83N\x83Z\x83X\x8E\x9E\x8A\xD4     c \xA5\xA5\xA5 \x83`\x83\x83\x83" "b\x83g\x8E\x9E\x8A\xD4\n"
    // (empty line)
    "\n"
    //     -m ･･･ 今月
    "    -m \xA5\xA5\xA5 \x8D\xA1\x8C\x8E\n"
    //     -l ･･･*先月
    "    -l \xA5\xA5\xA5*\x90\xE6\x8C\x8E\n"
    //     -a ･･･ 先月までの合計
    "    -a \xA5\xA5\xA5 \x90\xE6\x8C\x8E\x82\xDC\x82\xC5\x82\xCC\x8D\x87\x8Cv\n"
    //     -t ･･･ 合計
    "    -t \xA5\xA5\xA5 \x8D\x87\x8Cv\n";

// "KT.BIN がオープンできません" (KT.BIN cannot be opened), on standard output.
const char kSystemFileError[] = "KT.BIN \x82\xAA\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";

// "ID.DAT がオープンできません" (ID.DAT cannot be opened), on standard output.
const char kUserFileError[] = "ID.DAT \x82\xAA\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";

// "  順位            ＩＤ     ハンドル          "
const char kReportHeader[] = "  \x8F\x87\x88\xCA            \x82h\x82" "c     \x83n\x83\x93\x83h\x83\x8B          \n";

const char kReportRule[] = "  ---- ---------- -------- ------------------\n";

// "  合計 " (total), before the total figure.
const char kTotalLabel[] = "  \x8D\x87\x8Cv ";

// On the error stream when memory runs out.
const char kAbnormalEnd[] = "Abnormal program termination\n";

// On the error stream, on a line of its own after the progress indicator,
// when the report could not be written; the system's description of the
// error follows.
const char kOutputErrorPrefix[] = "\nkorven: cannot write the report: ";

// On the error stream, on a line of its own after the progress indicator,
// when the system failed a read of the user file; the system's description
// of the error follows.
const char kReadErrorPrefix[] = "\nkorven: cannot read ID.DAT: ";

// The usage text's lines for the options, after the usage text itself.
const char kOptionsText[] =
    // (empty line)
    "\n"
    // korven [--top=N] [--json] [wludrsatc] [-mlat]
    "korven [--top=N] [--json] [wludrsatc] [-mlat]\n"
    // korven --all [--top=N] [--json] [-mlat]
    "korven --all [--top=N] [--json] [-mlat]\n"
    //     --all     ･･･ 全 9 項目を一度に
    "    --all     \xA5\xA5\xA5 \x91S 9 \x8D\x80\x96\xDA\x82\xF0\x88\xEA\x93x\x82\xC9\n"
    //     --top=N   ･･･ 上位 N 件まで (N = 1-32767)
    "    --top=N   \xA5\xA5\xA5 \x8F\xE3\x88\xCA N \x8C\x8F\x82\xDC\x82\xC5 (N = 1-32767)\n"
    //     --json    ･･･ JSON (UTF-8) で出力
    "    --json    \xA5\xA5\xA5 JSON (UTF-8) \x82\xC5\x8Fo\x97\xCD\n"
    //     --help    ･･･ この説明
    "    --help    \xA5\xA5\xA5 \x82\xB1\x82\xCC\x90\xE0\x96\xBE\n"
    //     --version ･･･ バージョン
    "    --version \xA5\xA5\xA5 \x83o\x81[\x83W\x83\x87\x83\x93\n";

const char kVersionText[] = "korven " KORVEN_VERSION "\n";

const char* categoryName(userfile::Counter counter) {
  switch (counter) {
    case userfile::kMessagesWritten: return "\x83\x81\x83" "b\x83Z\x81[\x83W\x8F\x91\x8D\x9E";  // メッセージ書込
    case userfile::kLineBoardPosts: return "\x88\xEA\x8Ds\x83{\x81[\x83h\x8F\x91\x8D\x9E";  // 一行ボード書込
    case userfile::kUploads: return "\x83t\x83@\x83" "C\x83\x8B\x83" "A\x83" "b\x83v";  // ファイルアップ
    case userfile::kDownloads: return "\x83t\x83@\x83" "C\x83\x8B\x83_\x83" "E\x83\x93";  // ファイルダウン
    case userfile::kMailReceived: return "\x83\x81\x81[\x83\x8B\x8E\xF3\x90M";  // メール受信
    case userfile::kMailSent: return "\x83\x81\x81[\x83\x8B\x91\x97\x90M";  // メール送信
    case userfile::kAccessCount: return "\x83" "A\x83N\x83Z\x83X\x89\xF1\x90\x94";  // アクセス回数
    case userfile::kAccessSeconds: return "\x83" "A\x83N\x83Z\x83X\x8E\x9E\x8A\xD4";  // アクセス時間
    case userfile::kChatSeconds: return "\x83`\x83\x83\x83" "b\x83g\x8E\x9E\x8A\xD4";  // チャット時間
    case userfile::kCounterCount: break;
  }
  return "";
}

const char* periodName(Period period) {
  switch (period) {
    case Period::kThisMonth: return "\x8D\xA1\x8C\x8E";  // 今月
    case Period::kLastMonth: return "\x90\xE6\x8C\x8E";  // 先月
    case Period::kAllButThisMonth: return "\x90\xE6\x8C\x8E\x82\xDC\x82\xC5\x82\xCC\x8D\x87\x8Cv";  // 先月までの合計
    case Period::kTotal: return "\x8D\x87\x8Cv";  // 合計
  }
  return "";
}

// "  【"
const char kTitleOpen[] = "  \x81y";
// "】"
const char kTitleClose[] = "\x81z";

}  // namespace ranking
