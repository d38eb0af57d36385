// The outputs' texts, in the Shift-JIS bytes they write: the report's
// header, rule and total, the title before each of several reports, and
// the program's name and version that the documents carry.
#ifndef KORVEN_OUTPUT_TEXTS_H_
#define KORVEN_OUTPUT_TEXTS_H_

#include <string_view>

namespace output {

extern const char kReportHeader[];
extern const char kReportRule[];
extern const char kTotalLabel[];

// The title line before each report of --all is kTitleOpen, the
// category's name, kTitleClose and the period's name (from kCategories
// and kPeriods): "  【メッセージ書込】先月".
extern const char kTitleOpen[];
extern const char kTitleClose[];

// The messages about a template that cannot be used, on the error
// stream: kTemplatePrefix, the template's name, then kTemplateLine and the
// line's number where the fault has a line, then the message's own text.
extern const char kTemplatePrefix[];
extern const char kTemplateLine[];
extern const char kTemplateMissing[];
extern const char kTemplateNotAFile[];
extern const char kTemplateCannotRead[];
extern const char kTemplateChanged[];
extern const char kTemplateNul[];
extern const char kTemplateNeitherOpen[];
extern const char kTemplateNeitherMiddle[];
extern const char kTemplateNeitherClose[];
extern const char kTemplateMarkedShiftJis[];
extern const char kTemplateMarkedUtf8[];
extern const char kTemplateNotUtf8[];
extern const char kTemplateNotShiftJis[];
extern const char kTemplateUnknownMarker[];
extern const char kTemplateUnknownTagOpen[];
extern const char kTemplateUnknownTagClose[];
extern const char kTemplateNoSuchName[];
extern const char kTemplateTooDeepOpen[];
extern const char kTemplateTooDeepClose[];

// The program's name and version, as --version shows it without its line
// end: "korven 1.06".
std::string_view programVersion();

}  // namespace output

#endif  // KORVEN_OUTPUT_TEXTS_H_
