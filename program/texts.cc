#include "program/texts.h"

#include <iterator>

#include "program/options.h"
#include "ranking/categories.h"

namespace program {

// The texts are laid out one line of text a line, each below its Unicode
// form; the layout tool leaves them so.
// clang-format off
// The texts below name these numbers.
static_assert(kMostTop == 32767 && kMostMask == 255 && std::size(ranking::kCategories) == 9);
// The usage text, on the error stream after a bad command line. Its lines
// name kCategories and then kPeriods in their order, the defaults starred.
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

// On the error stream when memory runs out.
const char kAbnormalEnd[] = "Abnormal program termination\n";

// On the error stream, on a line of its own after the progress indicator,
// when the report could not be written; the system's description of the
// error follows.
const char kOutputErrorPrefix[] = "\nkorven: cannot write the report: ";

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

// The usage text's lines for the options, after the usage text itself.
const char kOptionsText[] =
    // (empty line)
    "\n"
    // korven [--top=N] [--json | --template=T] [--mask=N] [wludrsatc] [-mlat]
    "korven [--top=N] [--json | --template=T] [--mask=N] [wludrsatc] [-mlat]\n"
    // korven --all [--top=N] [--json | --template=T] [--mask=N] [-mlat]
    "korven --all [--top=N] [--json | --template=T] [--mask=N] [-mlat]\n"
    // korven --check [--json] [--mask=N]
    "korven --check [--json] [--mask=N]\n"
    // korven --print-template=NAME
    "korven --print-template=NAME\n"
    //     --all     ･･･ 全 9 項目を一度に
    "    --all     \xA5\xA5\xA5 \x91S 9 \x8D\x80\x96\xDA\x82\xF0\x88\xEA\x93x\x82\xC9\n"
    //     --top=N   ･･･ 上位 N 件まで (N = 1-32767)
    "    --top=N   \xA5\xA5\xA5 \x8F\xE3\x88\xCA N \x8C\x8F\x82\xDC\x82\xC5 (N = 1-32767)\n"
    //     --json    ･･･ JSON (UTF-8) で出力
    "    --json    \xA5\xA5\xA5 JSON (UTF-8) \x82\xC5\x8Fo\x97\xCD\n"
    //     --template=T ･･･ テンプレート T で出力 (bulletin, ansi, html またはファイル)
    "    --template=T \xA5\xA5\xA5 \x83" "e\x83\x93\x83v\x83\x8C\x81[\x83g T \x82\xC5\x8Fo\x97\xCD (bulletin, ansi, html \x82\xDC\x82\xBD\x82\xCD\x83t\x83@\x83" "C\x83\x8B)\n"
    //     --print-template=NAME ･･･ 付属のテンプレートを表示
    "    --print-template=NAME \xA5\xA5\xA5 \x95t\x91\xAE\x82\xCC\x83" "e\x83\x93\x83v\x83\x8C\x81[\x83g\x82\xF0\x95\\\x8E\xA6\n"
    //     --check   ･･･ ボードを点検
    "    --check   \xA5\xA5\xA5 \x83{\x81[\x83h\x82\xF0\x93_\x8C\x9F\n"
    //     --mask=N  ･･･ ID.DAT のマスク (N = 0-255, 0x00-0xFF)
    "    --mask=N  \xA5\xA5\xA5 ID.DAT \x82\xCC\x83}\x83X\x83N (N = 0-255, 0x00-0xFF)\n"
    //     --help    ･･･ この説明
    "    --help    \xA5\xA5\xA5 \x82\xB1\x82\xCC\x90\xE0\x96\xBE\n"
    //     --version ･･･ バージョン
    "    --version \xA5\xA5\xA5 \x83o\x81[\x83W\x83\x87\x83\x93\n";

// On the error stream before the usage text and the options' lines, each
// on a line of its own, when an option is bad: an unknown one between
// kUnknownOptionOpen and kUnknownOptionClose.
const char kUnknownOptionOpen[] = "korven: unknown option '";
const char kUnknownOptionClose[] = "'\n";
const char kTopValueError[] = "korven: --top needs a number from 1 to 32767\n";
const char kMaskValueError[] = "korven: --mask needs a number from 0 to 255\n";
const char kTemplateValueError[] = "korven: --template and --print-template need a name: bulletin, ansi, html or a file\n";
const char kTemplateWithError[] = "korven: --template goes with neither --json nor --check\n";

// On the error stream when the text of --help or of --version could not
// be written (no progress indicator comes before them); the system's
// description of the error follows.
const char kHelpOutputErrorPrefix[] = "korven: cannot write the help text: ";
const char kVersionOutputErrorPrefix[] = "korven: cannot write the version: ";

// clang-format on

}  // namespace program
