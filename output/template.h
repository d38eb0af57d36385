// A Mustache template of the rankings, read and checked once before the
// board is read: its encoding (Shift-JIS or UTF-8, by the rule of the
// manual page), its tags parsed by the Mustache library and each name
// resolved to a field of the data model, and its lines made into a list
// of steps that the template output runs row by row.
#ifndef KORVEN_OUTPUT_TEMPLATE_H_
#define KORVEN_OUTPUT_TEMPLATE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "output/shipped_templates.h"
#include "support/text_stream.h"

namespace output {

// The fields of the data model (the manual page's TEMPLATES section): the
// document's, each ranking's and each row's.
enum class Field : unsigned char {
  // The document.
  kFormatVersion,
  kProgram,
  kRankedAt,
  kAll,
  kRankings,
  // A ranking.
  kCategory,
  kCategoryName,
  kPeriod,
  kPeriodName,
  kUnit,
  kIsDuration,
  kIsCount,
  kRecordsRead,
  kTitle,
  kRows,
  kTotal,
  kTotalDuration,
  kTotalText,
  kTotalCell,
  // A row.
  kRank,
  kValue,
  kDuration,
  kValueText,
  kUserId,
  kHandle,
  kHandleBytes,
  kRankCell,
  kValueCell,
  kUserIdCell,
  kSharePercent,
  kPodium,
  kFirst,
  kSecond,
  kThird,
};

enum class TemplateEncoding : unsigned char { kShiftJis, kUtf8 };

// How the texts from the board (handles, user IDs) go into the output.
enum class BoardTexts : unsigned char {
  kShown,     // no control byte: '?' in Shift-JIS, a Control Pictures sign in UTF-8
  kAsReport,  // as the built-in report writes them (the bulletin template alone)
};

// One step of a template: a text of its own, a field, or a section over a
// field (a list, or a value that is there or not) that runs the steps up
// to `end` once for each item, once, or (inverted) when empty.
struct TemplateStep {
  enum class Kind : unsigned char { kText, kField, kSection, kInverted };
  Kind kind;
  Field field;
  std::string text;     // kText
  std::size_t end = 0;  // kSection, kInverted: the index after the section's steps
};

// What went wrong when a template was read.
enum class TemplateProblem : unsigned char {
  kNone,
  kMissing,          // no file of the name
  kNotAFile,         // cannot be opened, or no regular file
  kCannotRead,       // detail: the system's error text, or "" when the file changed size
  kNotText,          // a NUL byte: line
  kNeitherEncoding,  // not UTF-8 (line) nor Shift-JIS (other_line)
  kMarkedShiftJis,   // marked shift_jis but UTF-8
  kMarkedUtf8,       // marked utf-8 but Shift-JIS
  kBadMarkedText,    // not the encoding its marker names: line
  kUnknownMarker,    // an encoding marker that names no encoding: line
  kParse,            // the Mustache library's parse error: line, detail
  kUnknownTag,       // a tag that names no field here: line, detail (the tag)
  kTooDeep,          // sections nested deeper than korven takes: line, detail (the most)
  kUnknownName,      // --print-template of no shipped template
};

struct TemplateError {
  TemplateProblem problem = TemplateProblem::kNone;
  std::size_t line = 0;
  std::size_t other_line = 0;
  std::string detail;
};

// A template made ready to run.
struct Template {
  std::string name;  // as given
  TemplateEncoding encoding = TemplateEncoding::kShiftJis;
  bool html = false;  // every field escaped for HTML
  BoardTexts board_texts = BoardTexts::kShown;
  std::vector<TemplateStep> steps;
};

// Reads the template: the shipped one that name names, else the file at
// the path name. Returns true with *made set, or false with *error set.
bool readTemplate(const std::string& name, Template* made, TemplateError* error);

// Makes a template of text, called name, whose fields are escaped for HTML
// when html or when text is an HTML document (it begins, after a byte
// order mark, blanks and comment tags, "<!DOCTYPE html" or "<html").
// Returns true with *made set, or false with *error set.
bool makeTemplate(std::string_view text, const std::string& name, bool html, Template* made,
                  TemplateError* error);

// Writes the message of error, about the template called name, to err.
void printTemplateError(const TemplateError& error, const std::string& name, support::TextStream& err);

}  // namespace output

#endif  // KORVEN_OUTPUT_TEMPLATE_H_
