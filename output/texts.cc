/*
 * Holds the byte strings that reports and template messages are pieced together from, and the
 * version string. Japanese text is spelled in hex escapes, and a literal is split where a plain
 * letter after an escape is itself a hex digit: the c after \x82 would otherwise be read as part
 * of the escape. Many template messages are fragments, written around a name or number.
 */
#include "output/texts.h"

namespace output {

// The texts are laid out one line of text a line, each below its Unicode
// form; the layout tool leaves them so.
// clang-format off
// "  順位            ＩＤ     ハンドル          "
const char kReportHeader[] = "  \x8F\x87\x88\xCA            \x82h\x82" "c     \x83n\x83\x93\x83h\x83\x8B          \n";

// As long as the header, 45 bytes before the line end, with the headings starting over their
// dashes at bytes 2, 18 and 27; the dashes at byte 7 have no heading.
const char kReportRule[] = "  ---- ---------- -------- ------------------\n";

// "  合計 " (total), before the total figure.
const char kTotalLabel[] = "  \x8D\x87\x8Cv ";

// "  【"
const char kTitleOpen[] = "  \x81y";
// "】"
const char kTitleClose[] = "\x81z";

const char kTemplatePrefix[] = "korven: template ";
const char kTemplateLine[] = ", line ";
const char kTemplateMissing[] = ": no such file, nor a template of korven's (bulletin, ansi, html)\n";
const char kTemplateNotAFile[] = ": cannot be opened, or is not a file\n";
// Has no line end, unlike the whole messages around it: a reason and a newline must follow.
const char kTemplateCannotRead[] = ": cannot be read: ";
const char kTemplateChanged[] = ": changed while it was read\n";
const char kTemplateNul[] = ": a NUL byte, which no text holds\n";
const char kTemplateNeitherOpen[] = ": neither UTF-8 (line ";
const char kTemplateNeitherMiddle[] = ") nor Shift-JIS (line ";
const char kTemplateNeitherClose[] = "): save it in one of them\n";
const char kTemplateMarkedShiftJis[] =
    ": marked as Shift-JIS, but it is UTF-8: convert it (iconv -f UTF-8 -t CP932), or mark it {{! encoding: utf-8 }}\n";
const char kTemplateMarkedUtf8[] =
    ": marked as UTF-8, but it is Shift-JIS: convert it (iconv -f CP932 -t UTF-8), or mark it {{! encoding: shift_jis }}\n";
const char kTemplateNotUtf8[] = ": not UTF-8, as its first line says: mend the bytes of this line\n";
const char kTemplateNotShiftJis[] = ": not Shift-JIS, as its first line says: mend the bytes of this line\n";
const char kTemplateUnknownMarker[] =
    ": the marker names no encoding korven knows: {{! encoding: utf-8 }} or {{! encoding: shift_jis }}\n";
const char kTemplateUnknownTagOpen[] = ": the tag {{";
const char kTemplateUnknownTagClose[] = "}} names no field here\n";
const char kTemplateTooDeepOpen[] = ": sections nested more than ";
const char kTemplateTooDeepClose[] = " deep\n";
const char kTemplateNoSuchName[] = ": korven has no template of that name (bulletin, ansi, html)\n";
// clang-format on

std::string_view programVersion() { return "korven " KORVEN_VERSION; }

}  // namespace output
