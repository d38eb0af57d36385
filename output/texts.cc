#include "output/texts.h"

namespace output {

// The texts are laid out one line of text a line, each below its Unicode
// form; the layout tool leaves them so.
// clang-format off
// "  順位            ＩＤ     ハンドル          "
const char kReportHeader[] = "  \x8F\x87\x88\xCA            \x82h\x82" "c     \x83n\x83\x93\x83h\x83\x8B          \n";

const char kReportRule[] = "  ---- ---------- -------- ------------------\n";

// "  合計 " (total), before the total figure.
const char kTotalLabel[] = "  \x8D\x87\x8Cv ";

// "  【"
const char kTitleOpen[] = "  \x81y";
// "】"
const char kTitleClose[] = "\x81z";
// clang-format on

std::string_view programVersion() { return "korven " KORVEN_VERSION; }

}  // namespace output
