/*
 * Writes rankings as one JSON document, built piece by piece in a string buffer and sent to the
 * output stream in blocks. The constructor writes the head and opens the rankings array, each
 * add() appends one object to it, and finish() closes the array and sends what is left, so the
 * calls must come in that order. Text passes from code page 932 to UTF-8 and through the escapes
 * on its way into the buffer, which the row loop empties whenever it has grown to a full block.
 */
#include "ranking/json_report.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "ranking/texts.h"
#include "support/code_page_932.h"
#include "userfile/user_ids.h"

namespace ranking {
namespace {

// The document is built in a buffer that goes out whenever it holds this much.
constexpr std::size_t kBlock = 64 * 1024;

// Appends c (a character of a JSON string) with the escapes RFC 8259 asks
// for: the quotation mark, the backslash and the control characters; DEL
// is escaped too, so that no control byte reaches the document.
void appendEscaped(char32_t c, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': *out += "\\\""; return;
    case '\\': *out += "\\\\"; return;
    case '\b': *out += "\\b"; return;
    case '\f': *out += "\\f"; return;
    case '\n': *out += "\\n"; return;
    case '\r': *out += "\\r"; return;
    case '\t': *out += "\\t"; return;
    default: break;
  }
  // The two hex digits suffice because c is below 0x80 here: 0x1B gives 1 and b, DEL gives 7 and
  // f.
  if (c < 0x20 || c == 0x7F) {
    *out += "\\u00";
    *out += kHex[c >> 4];
    *out += kHex[c & 15];
    return;
  }
  support::appendUtf8(c, out);
}

// A JSON string of text in code page 932, in UTF-8, each byte that forms
// no character as U+FFFD.
void appendString(std::string_view text, std::string* out) {
  out->push_back('"');
  // Ends only because each decoded character takes at least one byte off the front; a length of 0
  // for a non-empty text would loop forever.
  while (!text.empty()) {
    support::Decoded d = support::decodeCodePage932(text);
    appendEscaped(d.character, out);
    text.remove_prefix(d.length);
  }
  out->push_back('"');
}

// Two lower-case digits a byte, with no decoding, so bytes that appendString turns into U+FFFD can
// still be told apart.
void appendHex(std::string_view bytes, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  for (char c : bytes) {
    // Where char is signed, a byte such as 0x82 would be negative and index outside kHex; as
    // unsigned it gives 8 and 2.
    auto b = static_cast<unsigned char>(c);
    out->push_back(kHex[b >> 4]);
    out->push_back(kHex[b & 15]);
  }
  out->push_back('"');
}

void appendNumber(std::int64_t value, std::string* out) {
  // The longest 64-bit value, the minimum, takes 20 characters with its sign, so the conversion
  // cannot run out of room. No terminator is written, hence the append by end pointer.
  char digits[24];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, end.ptr);
}

void appendDuration(std::int64_t seconds, std::string* out) {
  support::TimeValue duration(seconds);
  appendString(duration.formatDuration(), out);
}

// The text of --version without its line end.
std::string_view programVersion() {
  std::string_view text = kVersionText;
  // Left in, the line end would show up as an escape inside the program string.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// Appends one ranking object, sending full blocks to out on the way; what remains in doc is left
// for the next ranking or for finish().
void appendRanking(const JsonRanking& ranking, std::size_t most_rows, const userfile::UserIds& ids,
                   std::string* doc, support::TextStream& out) {
  const RankTable& table = *ranking.table;
  bool as_duration = userfile::countsSeconds(ranking.counter);
  char category = categoryLetter(ranking.counter);
  char period = periodLetter(ranking.period);
  *doc += "    {\n      \"category\": ";
  appendString(std::string_view(&category, 1), doc);
  *doc += ",\n      \"category_name\": ";
  appendString(categoryName(ranking.counter), doc);
  *doc += ",\n      \"period\": ";
  appendString(std::string_view(&period, 1), doc);
  *doc += ",\n      \"period_name\": ";
  appendString(periodName(ranking.period), doc);
  *doc += ",\n      \"unit\": ";
  *doc += as_duration ? "\"seconds\"" : "\"count\"";
  *doc += ",\n      \"records_read\": ";
  appendNumber(static_cast<std::int64_t>(table.size()), doc);
  *doc += ",\n      \"rows\": [";
  // The limit cuts the rows only; records_read above still gives the size of the whole table.
  std::size_t rows = table.rowCount() < most_rows ? table.rowCount() : most_rows;
  std::int64_t total = 0;
  for (std::size_t k = 0; k < rows; ++k) {
    RankTable::Row row = table.row(k);
    // Sums the rows written, so with a limit of 10 the total covers those 10 and not the whole
    // ranking.
    total += row.value;
    *doc += k == 0 ? "\n        {\"rank\": " : ",\n        {\"rank\": ";
    appendNumber(static_cast<std::int64_t>(row.rank), doc);
    *doc += ", \"value\": ";
    appendNumber(row.value, doc);
    if (as_duration) {
      *doc += ", \"duration\": ";
      appendDuration(row.value, doc);
    }
    *doc += ", \"user_id\": ";
    userfile::UserId id;
    std::size_t id_length = ids.of(id, row.record_index);
    appendString(std::string_view(id, id_length), doc);
    *doc += ", \"handle\": ";
    appendString(row.handle, doc);
    *doc += ", \"handle_bytes\": ";
    appendHex(row.handle, doc);
    *doc += "}";
    // Tested after a whole row, so the buffer passes kBlock by no more than the row that filled
    // it, plus the text around it.
    if (doc->size() >= kBlock) {
      out.putBytes(*doc);
      doc->clear();
    }
  }
  *doc += rows == 0 ? "],\n      \"total\": " : "\n      ],\n      \"total\": ";
  appendNumber(total, doc);
  if (as_duration) {
    *doc += ",\n      \"total_duration\": ";
    appendDuration(total, doc);
  }
  *doc += "\n    }";
}

}  // namespace

JsonDocument::JsonDocument(std::size_t most_rows, std::int64_t moment, const support::TimeZone& zone,
                           const sysfile::SystemRecord& system, support::TextStream& out)
    : most_rows_(most_rows), ids_(system.idPrefix(), system.reservedId(), system.record0Id()), out_(out) {
  // The extra 1024 bytes leave room for the row that takes the buffer past kBlock, which spares a
  // reallocation in the usual case.
  doc_.reserve(kBlock + 1024);
  doc_ += "{\n  \"format_version\": ";
  appendNumber(kJsonFormatVersion, &doc_);
  doc_ += ",\n  \"program\": ";
  appendString(programVersion(), &doc_);
  doc_ += ",\n  \"ranked_at\": ";
  appendString(support::isoLocalTime(moment, zone), &doc_);
  doc_ += ",\n  \"rankings\": [";
}

void JsonDocument::add(const JsonRanking& ranking) {
  // The comma goes before each ranking but the first, since add() cannot know whether another will
  // follow.
  doc_ += rankings_ == 0 ? "\n" : ",\n";
  ++rankings_;
  appendRanking(ranking, most_rows_, ids_, &doc_, out_);
}

void JsonDocument::finish() {
  // Without a single ranking the array closes on the line that opened it, as "[]".
  doc_ += rankings_ == 0 ? "]\n}\n" : "\n  ]\n}\n";
  out_.putBytes(doc_);
  doc_.clear();
}

}  // namespace ranking
