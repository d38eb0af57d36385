#include "output/template.h"

// The library includes <iostream> but writes to none of its streams; its
// static set-up of them would run before main, where memory that runs out
// cannot end the run as korven ends it. The guard keeps it out.
#ifndef _GLIBCXX_IOSTREAM
#define _GLIBCXX_IOSTREAM 1
#define KORVEN_IOSTREAM_KEPT_OUT
#endif
#include <kainjow/mustache.hpp>
#ifdef KORVEN_IOSTREAM_KEPT_OUT
#undef _GLIBCXX_IOSTREAM
#undef KORVEN_IOSTREAM_KEPT_OUT
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"
#include "output/texts.h"
#include "support/code_page_932.h"

namespace output {
namespace {

namespace mustache = kainjow::mustache;

// Where a field lies: the document's, a ranking's or a row's.
enum class Level : unsigned char { kDocument, kRanking, kRow };

// What a section over a field does.
enum class Shape : unsigned char { kValue, kBool, kList };

struct FieldEntry {
  std::string_view name;
  Field field;
  Level level;
  Shape shape;
};

constexpr FieldEntry kFields[] = {
    {"format_version", Field::kFormatVersion, Level::kDocument, Shape::kValue},
    {"program", Field::kProgram, Level::kDocument, Shape::kValue},
    {"ranked_at", Field::kRankedAt, Level::kDocument, Shape::kValue},
    {"all", Field::kAll, Level::kDocument, Shape::kBool},
    {"rankings", Field::kRankings, Level::kDocument, Shape::kList},
    {"category", Field::kCategory, Level::kRanking, Shape::kValue},
    {"category_name", Field::kCategoryName, Level::kRanking, Shape::kValue},
    {"period", Field::kPeriod, Level::kRanking, Shape::kValue},
    {"period_name", Field::kPeriodName, Level::kRanking, Shape::kValue},
    {"unit", Field::kUnit, Level::kRanking, Shape::kValue},
    {"is_duration", Field::kIsDuration, Level::kRanking, Shape::kBool},
    {"is_count", Field::kIsCount, Level::kRanking, Shape::kBool},
    {"records_read", Field::kRecordsRead, Level::kRanking, Shape::kValue},
    {"title", Field::kTitle, Level::kRanking, Shape::kValue},
    {"rows", Field::kRows, Level::kRanking, Shape::kList},
    {"total", Field::kTotal, Level::kRanking, Shape::kValue},
    {"total_duration", Field::kTotalDuration, Level::kRanking, Shape::kValue},
    {"total_text", Field::kTotalText, Level::kRanking, Shape::kValue},
    {"total_cell", Field::kTotalCell, Level::kRanking, Shape::kValue},
    {"rank", Field::kRank, Level::kRow, Shape::kValue},
    {"value", Field::kValue, Level::kRow, Shape::kValue},
    {"duration", Field::kDuration, Level::kRow, Shape::kValue},
    {"value_text", Field::kValueText, Level::kRow, Shape::kValue},
    {"user_id", Field::kUserId, Level::kRow, Shape::kValue},
    {"handle", Field::kHandle, Level::kRow, Shape::kValue},
    {"handle_bytes", Field::kHandleBytes, Level::kRow, Shape::kValue},
    {"rank_cell", Field::kRankCell, Level::kRow, Shape::kValue},
    {"value_cell", Field::kValueCell, Level::kRow, Shape::kValue},
    {"user_id_cell", Field::kUserIdCell, Level::kRow, Shape::kValue},
    {"share_percent", Field::kSharePercent, Level::kRow, Shape::kValue},
    {"podium", Field::kPodium, Level::kRow, Shape::kBool},
    {"first", Field::kFirst, Level::kRow, Shape::kBool},
    {"second", Field::kSecond, Level::kRow, Shape::kBool},
    {"third", Field::kThird, Level::kRow, Shape::kBool},
};

const FieldEntry* fieldNamed(std::string_view name) {
  for (const FieldEntry& entry : kFields) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The encoding.

// The end of the UTF-8 character at text[at], or at itself when none
// begins there: the shortest form, no surrogate, nothing past U+10FFFF.
std::size_t utf8End(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char first = byte(at);
  if (first < 0x80) return at + 1;
  std::size_t length = first >= 0xC2 && first <= 0xDF   ? 2
                       : first >= 0xE0 && first <= 0xEF ? 3
                       : first >= 0xF0 && first <= 0xF4 ? 4
                                                        : 0;
  if (length == 0 || at + length > text.size()) return at;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return at;
  }
  unsigned char second = byte(at + 1);
  if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0) ||
      (first == 0xF0 && second < 0x90) || (first == 0xF4 && second >= 0x90)) {
    return at;
  }
  return at + length;
}

// The line (from 1) that the byte at `at` lies on.
std::size_t lineAt(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  return 1 + static_cast<std::size_t>(
                 std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The offset of the first byte that is no UTF-8, or npos.
std::size_t firstNonUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = utf8End(text, at);
    if (end == at) return at;
    at = end;
  }
  return std::string_view::npos;
}

// The offset of the first byte that forms no character of code page 932,
// or npos.
std::size_t firstNonShiftJis(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!support::formsCharacter(text.data() + at, text.size() - at)) return at;
    at += support::characterLength(text.data() + at, text.size() - at);
  }
  return std::string_view::npos;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The encoding a marker on the first line names: "{{! encoding: utf-8 }}"
// or "{{! encoding: shift_jis }}" at the start of the template (after a
// byte order mark). Returns false when the first line holds a comment
// that begins "encoding" but names neither; *marked says whether there is
// a marker.
bool readMarker(std::string_view text, bool* marked, TemplateEncoding* encoding) {
  *marked = false;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (!text.starts_with("{{!")) return true;
  std::size_t close = text.find("}}");
  std::size_t line_end = text.find('\n');
  if (close == std::string_view::npos || close > line_end) return true;
  std::string_view inside = text.substr(3, close - 3);
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  inside = trim(inside);
  if (!inside.starts_with("encoding")) return true;
  inside.remove_prefix(std::strlen("encoding"));
  inside = trim(inside);
  if (!inside.starts_with(":") && !inside.starts_with("=")) return false;
  inside = trim(inside.substr(1));
  std::string lower(inside);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  *marked = true;
  if (lower == "utf-8" || lower == "utf8") {
    *encoding = TemplateEncoding::kUtf8;
    return true;
  }
  if (lower == "shift_jis" || lower == "shift-jis" || lower == "sjis" || lower == "cp932") {
    *encoding = TemplateEncoding::kShiftJis;
    return true;
  }
  return false;
}

// Works out the template's encoding by the manual page's rule. Returns
// false with *error set when it has none, or not the one it says.
bool findEncoding(std::string_view text, bool html, TemplateEncoding* encoding, TemplateError* error) {
  std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    *error = {TemplateProblem::kNotText, lineAt(text, nul), 0, {}};
    return false;
  }
  bool marked;
  if (!readMarker(text, &marked, encoding)) {
    *error = {TemplateProblem::kUnknownMarker, 1, 0, {}};
    return false;
  }
  std::size_t bad_utf8 = firstNonUtf8(text);
  std::size_t bad_sjis = firstNonShiftJis(text);
  bool bom = text.starts_with(kByteOrderMark);
  if (bom && marked && *encoding == TemplateEncoding::kShiftJis) {
    *error = {TemplateProblem::kMarkedShiftJis, 1, 0, {}};
    return false;
  }
  if (bom) {
    marked = true;
    *encoding = TemplateEncoding::kUtf8;
  }
  if (marked) {
    bool utf8 = *encoding == TemplateEncoding::kUtf8;
    std::size_t bad = utf8 ? bad_utf8 : bad_sjis;
    if (bad == std::string_view::npos) return true;
    std::size_t other = utf8 ? bad_sjis : bad_utf8;
    TemplateProblem problem = other != std::string_view::npos ? TemplateProblem::kBadMarkedText
                              : utf8                          ? TemplateProblem::kMarkedUtf8
                                                              : TemplateProblem::kMarkedShiftJis;
    *error = {problem, lineAt(text, bad), 0, utf8 ? "utf-8" : "shift_jis"};
    return false;
  }
  if (isAscii(text)) {
    *encoding = html ? TemplateEncoding::kUtf8 : TemplateEncoding::kShiftJis;
    return true;
  }
  if (bad_utf8 == std::string_view::npos) {
    *encoding = TemplateEncoding::kUtf8;
    return true;
  }
  if (bad_sjis == std::string_view::npos) {
    *encoding = TemplateEncoding::kShiftJis;
    return true;
  }
  *error = {TemplateProblem::kNeitherEncoding, lineAt(text, bad_utf8), lineAt(text, bad_sjis), {}};
  return false;
}

// ---------------------------------------------------------------------------
// Parsing. The parser looks for its delimiters byte by byte, and the second
// byte of a Shift-JIS character may be any of 40-7E: '{', '}', and every
// byte a set-delimiter tag may choose. So a Shift-JIS template is given to
// the parser in a form in which no byte of a character above 7F is ASCII:
// each such character as the four bytes of UTF-8 of a code of its own
// (kParsedFormBase and the character's one or two bytes), of which no
// delimiter can match a part, and the texts and names are put back after.

constexpr char32_t kParsedFormBase = 0x10000;

std::string toParsedForm(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out += text[at++];
      continue;
    }
    std::size_t length = support::characterLength(text.data() + at, text.size() - at);
    char32_t code = length == 2 ? (char32_t{byte} << 8) | static_cast<unsigned char>(text[at + 1]) : byte;
    support::appendUtf8(kParsedFormBase + code, &out);
    at += length;
  }
  return out;
}

// Puts the Shift-JIS bytes of a text of the parsed form back in place.
void fromParsedForm(std::string* text) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>((*text)[k]); };
  std::size_t to = 0;
  for (std::size_t from = 0; from < text->size();) {
    if (byte(from) < 0x80 || from + 4 > text->size()) {
      (*text)[to++] = (*text)[from++];
      continue;
    }
    char32_t code = ((char32_t{byte(from)} & 0x07) << 18) | ((char32_t{byte(from + 1)} & 0x3F) << 12) |
                    ((char32_t{byte(from + 2)} & 0x3F) << 6) | (char32_t{byte(from + 3)} & 0x3F);
    code -= kParsedFormBase;
    if (code > 0xFF) (*text)[to++] = static_cast<char>(code >> 8);
    (*text)[to++] = static_cast<char>(code & 0xFF);
    from += 4;
  }
  text->resize(to);
}

// The most sections a template may hold inside one another. The library
// keeps a copy of each section's inner text, so that deep nesting would
// take memory as the square of the template's size.
constexpr std::size_t kMostNestedSections = 100;

// The offset of the first section tag that lies deeper than
// kMostNestedSections, found as the parser finds the tags (with the
// delimiters that set-delimiter tags choose), or npos.
std::size_t tooDeep(std::string_view text) {
  std::string open = "{{";
  std::string close = "}}";
  std::size_t depth = 0;
  for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at)) {
    std::size_t inner = at + open.size();
    while (inner < text.size() && (text[inner] == ' ' || text[inner] == '\t')) ++inner;
    if (inner >= text.size()) break;
    char kind = text[inner];
    if (kind == '=') {
      std::size_t end = text.find("=" + close, inner + 1);
      if (end == std::string_view::npos) break;
      std::string_view delimiters = text.substr(inner + 1, end - inner - 1);
      std::size_t first = delimiters.find_first_not_of(" \t");
      std::size_t gap = delimiters.find_first_of(" \t", first);
      std::size_t second = delimiters.find_first_not_of(" \t", gap);
      if (first == std::string_view::npos || gap == std::string_view::npos ||
          second == std::string_view::npos)
        break;
      std::size_t last = delimiters.find_first_of(" \t", second);
      at = end + 1 + close.size();
      open = std::string(delimiters.substr(first, gap - first));
      close = std::string(delimiters.substr(second, last == std::string_view::npos ? last : last - second));
      continue;
    }
    std::size_t end = text.find(close, inner);
    if (end == std::string_view::npos) break;
    if (kind == '#' || kind == '^') {
      if (++depth > kMostNestedSections) return at;
    } else if (kind == '/' && depth > 0) {
      --depth;
    }
    at = end + close.size();
  }
  return std::string_view::npos;
}

// A token of the template, in order: the parser's tree flattened, each
// section's end given back.
struct Token {
  enum class Kind : unsigned char {
    kText,
    kBlank,
    kNewline,
    kVariable,
    kBegin,
    kInverted,
    kEnd,
    kSilent,
    kPartial
  };
  Kind kind;
  std::string text;  // kText, kBlank, kNewline: the bytes; a tag: its name
  std::size_t position;
};

void flatten(const std::vector<mustache::component<std::string>>& components, std::vector<Token>* tokens) {
  using mustache::tag_type;
  for (const auto& comp : components) {
    if (comp.is_text()) {
      Token::Kind kind = comp.is_newline()                  ? Token::Kind::kNewline
                         : comp.is_non_newline_whitespace() ? Token::Kind::kBlank
                                                            : Token::Kind::kText;
      tokens->push_back({kind, comp.text, comp.position});
      continue;
    }
    switch (comp.tag.type) {
      case tag_type::variable:
      case tag_type::unescaped_variable:
        tokens->push_back({Token::Kind::kVariable, comp.tag.name, comp.position});
        break;
      case tag_type::section_begin:
      case tag_type::section_begin_inverted:
        tokens->push_back(
            {comp.tag.type == tag_type::section_begin ? Token::Kind::kBegin : Token::Kind::kInverted,
             comp.tag.name, comp.position});
        flatten(comp.children, tokens);
        tokens->push_back({Token::Kind::kEnd, comp.tag.name, comp.position});
        break;
      case tag_type::partial: tokens->push_back({Token::Kind::kPartial, comp.tag.name, comp.position}); break;
      case tag_type::comment:
      case tag_type::set_delimiter:
      case tag_type::section_end:
      case tag_type::text: tokens->push_back({Token::Kind::kSilent, {}, comp.position}); break;
    }
  }
}

// Drops the standalone lines' blanks and line ends, as Mustache has it: a
// line that holds only blanks and section, end, comment or delimiter tags.
void dropStandaloneLines(std::vector<Token>* tokens) {
  std::vector<Token> kept;
  kept.reserve(tokens->size());
  std::size_t start = 0;
  while (start < tokens->size()) {
    std::size_t end = start;
    while (end < tokens->size() && (*tokens)[end].kind != Token::Kind::kNewline) ++end;
    bool has_tag = false;
    bool standalone = true;
    for (std::size_t k = start; k < end; ++k) {
      switch ((*tokens)[k].kind) {
        case Token::Kind::kBlank: break;
        case Token::Kind::kBegin:
        case Token::Kind::kInverted:
        case Token::Kind::kEnd:
        case Token::Kind::kSilent: has_tag = true; break;
        default: standalone = false; break;
      }
    }
    std::size_t next = end < tokens->size() ? end + 1 : end;
    for (std::size_t k = start; k < next; ++k) {
      Token& token = (*tokens)[k];
      bool blank = token.kind == Token::Kind::kBlank || token.kind == Token::Kind::kNewline;
      if (standalone && has_tag && blank) continue;
      kept.push_back(std::move(token));
    }
    start = next;
  }
  *tokens = std::move(kept);
}

// A tag's name as a message shows it: in a Shift-JIS template its own
// characters, in a UTF-8 one printable ASCII; each other byte '?'.
std::string shownName(std::string name, bool parsed_form) {
  if (parsed_form) fromParsedForm(&name);
  for (std::size_t k = 0; k < name.size();) {
    std::size_t length = parsed_form ? support::characterLength(name.data() + k, name.size() - k) : 1;
    auto c = static_cast<unsigned char>(name[k]);
    if (length == 1 && (c < 0x20 || c == 0x7F || (!parsed_form && c > 0x7E))) name[k] = '?';
    k += length;
  }
  return name;
}

// The steps of the tokens, each name resolved against the levels open
// where it stands.
bool makeSteps(const std::vector<Token>& tokens, std::string_view parsed, bool parsed_form,
               std::vector<TemplateStep>* steps, TemplateError* error) {
  std::vector<Level> levels{Level::kDocument};
  std::vector<std::size_t> open;  // the steps of the sections open
  auto unknown = [&](const Token& token) {
    *error = {TemplateProblem::kUnknownTag, lineAt(parsed, token.position), 0,
              shownName(token.text, parsed_form)};
    return false;
  };
  for (const Token& token : tokens) {
    switch (token.kind) {
      case Token::Kind::kText:
      case Token::Kind::kBlank:
      case Token::Kind::kNewline: {
        std::string text = token.text;
        if (parsed_form) fromParsedForm(&text);
        if (!steps->empty() && steps->back().kind == TemplateStep::Kind::kText &&
            (open.empty() || open.back() != steps->size() - 1)) {
          steps->back().text += text;
        } else {
          steps->push_back({TemplateStep::Kind::kText, Field::kAll, std::move(text)});
        }
        break;
      }
      case Token::Kind::kSilent: break;
      case Token::Kind::kPartial: return unknown({token.kind, ">" + token.text, token.position});
      case Token::Kind::kVariable:
      case Token::Kind::kBegin:
      case Token::Kind::kInverted: {
        const FieldEntry* entry = fieldNamed(token.text);
        if (entry == nullptr || std::find(levels.begin(), levels.end(), entry->level) == levels.end()) {
          return unknown(token);
        }
        if (token.kind == Token::Kind::kVariable) {
          if (entry->shape == Shape::kList) return unknown(token);
          steps->push_back({TemplateStep::Kind::kField, entry->field, {}});
          break;
        }
        open.push_back(steps->size());
        steps->push_back(
            {token.kind == Token::Kind::kBegin ? TemplateStep::Kind::kSection : TemplateStep::Kind::kInverted,
             entry->field,
             {}});
        Level inner = levels.back();
        if (token.kind == Token::Kind::kBegin && entry->shape == Shape::kList) {
          inner = entry->field == Field::kRankings ? Level::kRanking : Level::kRow;
        }
        levels.push_back(inner);
        break;
      }
      case Token::Kind::kEnd:
        (*steps)[open.back()].end = steps->size();
        open.pop_back();
        levels.pop_back();
        // A text after a section is a step of its own.
        steps->push_back({TemplateStep::Kind::kText, Field::kAll, {}});
        break;
    }
  }
  // Texts left empty after sections go.
  std::vector<std::size_t> index(steps->size() + 1);
  std::vector<TemplateStep> kept;
  for (std::size_t k = 0; k < steps->size(); ++k) {
    index[k] = kept.size();
    TemplateStep& step = (*steps)[k];
    if (step.kind == TemplateStep::Kind::kText && step.text.empty()) continue;
    kept.push_back(std::move(step));
  }
  index[steps->size()] = kept.size();
  for (TemplateStep& step : kept) {
    if (step.kind == TemplateStep::Kind::kSection || step.kind == TemplateStep::Kind::kInverted) {
      step.end = index[step.end];
    }
  }
  *steps = std::move(kept);
  return true;
}

// The library's message, without its offset, and the offset.
void readParseError(const std::string& message, std::string* what, std::size_t* offset) {
  std::size_t at = message.rfind(" at ");
  *what = message.substr(0, at);
  *offset = 0;
  if (at == std::string::npos) return;
  for (std::size_t k = at + 4; k < message.size() && message[k] >= '0' && message[k] <= '9'; ++k) {
    *offset = *offset * 10 + static_cast<std::size_t>(message[k] - '0');
  }
}

bool endsWith(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  for (std::size_t k = 0; k < end.size(); ++k) {
    char c = name[name.size() - end.size() + k];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != end[k]) return false;
  }
  return true;
}

// Whether text is an HTML document: after a byte order mark, blanks, line
// ends and comment tags it begins "<!DOCTYPE html" or "<html", in any case.
bool isHtmlDocument(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  for (;;) {
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    if (!text.starts_with("{{!")) break;
    std::size_t close = text.find("}}");
    if (close == std::string_view::npos) return false;
    text.remove_prefix(close + 2);
  }
  auto begins = [&](std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      char c = text[k];
      if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != word[k]) return false;
    }
    return true;
  };
  return begins("<!doctype html") || begins("<html");
}

}  // namespace

const ShippedTemplate* shippedTemplate(std::string_view name) {
  for (std::size_t k = 0; k < kShippedTemplateCount; ++k) {
    if (kShippedTemplates[k].name == name) return &kShippedTemplates[k];
  }
  return nullptr;
}

bool makeTemplate(std::string_view text, const std::string& name, bool html, Template* made,
                  TemplateError* error) {
  *made = Template{};
  made->name = name;
  made->html = html || isHtmlDocument(text);
  if (!findEncoding(text, made->html, &made->encoding, error)) return false;
  bool parsed_form = made->encoding == TemplateEncoding::kShiftJis;
  std::string parsed = parsed_form ? toParsedForm(text) : std::string(text);
  std::size_t deep = tooDeep(parsed);
  if (deep != std::string_view::npos) {
    *error = {TemplateProblem::kTooDeep, lineAt(parsed, deep), 0, std::to_string(kMostNestedSections)};
    return false;
  }
  mustache::context<std::string> data;
  mustache::context_internal<std::string> context{data};
  mustache::component<std::string> root;
  std::string message;
  mustache::parser<std::string> parser{parsed, context, root, message};
  if (!message.empty()) {
    std::size_t offset;
    error->problem = TemplateProblem::kParse;
    readParseError(message, &error->detail, &offset);
    error->detail = shownName(error->detail, parsed_form);
    error->line = lineAt(parsed, offset);
    return false;
  }
  std::vector<Token> tokens;
  flatten(root.children, &tokens);
  dropStandaloneLines(&tokens);
  return makeSteps(tokens, parsed, parsed_form, &made->steps, error);
}

bool readTemplate(const std::string& name, Template* made, TemplateError* error) {
  if (const ShippedTemplate* shipped = shippedTemplate(name)) {
    if (!makeTemplate(shipped->text, name, name == "html", made, error)) return false;
    if (name == "bulletin") made->board_texts = BoardTexts::kAsReport;
    return true;
  }
  os::FileHandle file;
  os::OpenStatus status = os::openForReading(name, &file);
  if (status != os::OpenStatus::kOpened) {
    *error = {status == os::OpenStatus::kMissing ? TemplateProblem::kMissing : TemplateProblem::kNotAFile,
              0,
              0,
              {}};
    return false;
  }
  std::string text;
  std::int64_t size = 0;
  int code = 0;
  bool read = os::fileSize(file, &size);
  if (read && size > 0) {
    text.resize(static_cast<std::size_t>(size));
    read = os::readAt(file, text.data(), text.size(), 0, &code) == text.size();
  }
  os::closeFile(file);
  if (!read) {
    *error = {TemplateProblem::kCannotRead, 0, 0, code != 0 ? os::errorText(code) : std::string()};
    return false;
  }
  return makeTemplate(text, name, endsWith(name, ".html") || endsWith(name, ".htm"), made, error);
}

void printTemplateError(const TemplateError& error, const std::string& name, support::TextStream& err) {
  std::string shown(2 * name.size(), '\0');
  shown.resize(static_cast<std::size_t>(err.placeOutsideText(name, shown.data()) - shown.data()));
  err.put(kTemplatePrefix).putDosText(shown);
  if (error.line > 0 && error.problem != TemplateProblem::kNeitherEncoding)
    err.put(kTemplateLine).put(std::to_string(error.line));
  switch (error.problem) {
    case TemplateProblem::kNone: break;
    case TemplateProblem::kMissing: err.put(kTemplateMissing); break;
    case TemplateProblem::kNotAFile: err.put(kTemplateNotAFile); break;
    case TemplateProblem::kCannotRead:
      if (error.detail.empty()) {
        err.put(kTemplateChanged);
      } else {
        err.put(kTemplateCannotRead).put(error.detail).put('\n');
      }
      break;
    case TemplateProblem::kNotText: err.put(kTemplateNul); break;
    case TemplateProblem::kNeitherEncoding:
      err.put(kTemplateNeitherOpen).put(std::to_string(error.line)).put(kTemplateNeitherMiddle);
      err.put(std::to_string(error.other_line)).put(kTemplateNeitherClose);
      break;
    case TemplateProblem::kMarkedShiftJis: err.put(kTemplateMarkedShiftJis); break;
    case TemplateProblem::kMarkedUtf8: err.put(kTemplateMarkedUtf8); break;
    case TemplateProblem::kBadMarkedText:
      err.put(error.detail == "utf-8" ? kTemplateNotUtf8 : kTemplateNotShiftJis);
      break;
    case TemplateProblem::kUnknownMarker: err.put(kTemplateUnknownMarker); break;
    case TemplateProblem::kParse: err.put(": ").put(error.detail).put('\n'); break;
    case TemplateProblem::kUnknownTag:
      err.put(kTemplateUnknownTagOpen).put(error.detail).put(kTemplateUnknownTagClose);
      break;
    case TemplateProblem::kTooDeep:
      err.put(kTemplateTooDeepOpen).put(error.detail).put(kTemplateTooDeepClose);
      break;
    case TemplateProblem::kUnknownName: err.put(kTemplateNoSuchName); break;
  }
}

}  // namespace output
