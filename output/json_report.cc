/*
 * Writes rankings as one JSON document, a piece at a time, so that a long one never has to sit
 * whole in memory. The constructor puts the head in doc_, add() appends one ranking and finish()
 * closes the array and the object. All of them share doc_, which is handed to the stream when it
 * fills up between rows and once more at the end. Nothing but finish() sends the tail, so a
 * document dropped before it stays cut short.
 */
#include "output/json_report.h"

#include <string>
#include <string_view>

#include "output/json_text.h"
#include "output/texts.h"
#include "userfile/user_ids.h"

namespace output {
namespace {

// The document is built in a buffer that goes out whenever it holds this much.
constexpr std::size_t kBlock = 64 * 1024;

void appendDuration(std::int64_t seconds, std::string* out) {
  appendJsonString(support::durationText(seconds), out);
}

// May empty doc part way through, so on return it holds only what has not yet gone out, not the
// whole ranking.
void appendRanking(const JsonRanking& ranking, std::size_t most_rows, const userfile::UserIds& ids,
                   std::string* doc, support::TextStream& out) {
  const ranking::RankTable& table = *ranking.table;
  const ranking::Category& category = ranking::categoryOf(ranking.counter);
  const ranking::PeriodEntry& period = ranking::periodEntryOf(ranking.period);
  bool as_duration = category.unit == ranking::Unit::kSeconds;
  *doc += "    {\n      \"category\": ";
  // The letter is a single char with no terminator after it, hence the explicit length of 1.
  appendJsonString(std::string_view(&category.letter, 1), doc);
  *doc += ",\n      \"category_name\": ";
  appendJsonString(category.name, doc);
  *doc += ",\n      \"period\": ";
  appendJsonString(std::string_view(&period.letter, 1), doc);
  *doc += ",\n      \"period_name\": ";
  appendJsonString(period.name, doc);
  *doc += ",\n      \"unit\": ";
  *doc += as_duration ? "\"seconds\"" : "\"count\"";
  *doc += ",\n      \"records_read\": ";
  appendJsonNumber(static_cast<std::int64_t>(table.size()), doc);
  *doc += ",\n      \"rows\": [";
  std::size_t rows = table.rowCount() < most_rows ? table.rowCount() : most_rows;
  // Sums only the rows written, in 64 bits: values 9, 5 and 3 with most_rows 2 give 14, while
  // records_read still counts the whole table.
  std::int64_t total = 0;
  for (std::size_t k = 0; k < rows; ++k) {
    ranking::RankTable::Row row = table.row(k);
    total += row.value;
    *doc += k == 0 ? "\n        {\"rank\": " : ",\n        {\"rank\": ";
    appendJsonNumber(static_cast<std::int64_t>(row.rank), doc);
    *doc += ", \"value\": ";
    appendJsonNumber(row.value, doc);
    if (as_duration) {
      *doc += ", \"duration\": ";
      appendDuration(row.value, doc);
    }
    *doc += ", \"user_id\": ";
    userfile::UserId id;
    std::size_t id_length = ids.of(id, row.record_index);
    appendJsonString(std::string_view(id, id_length), doc);
    *doc += ", \"handle\": ";
    appendJsonString(row.handle, doc);
    *doc += ", \"handle_bytes\": ";
    appendJsonHex(row.handle, doc);
    *doc += "}";
    // Tested after a whole row, so the buffer can pass kBlock by one row; the constructor reserves
    // 1024 bytes more for that.
    if (doc->size() >= kBlock) {
      out.putBytes(*doc);
      doc->clear();
    }
  }
  *doc += rows == 0 ? "],\n      \"total\": " : "\n      ],\n      \"total\": ";
  appendJsonNumber(total, doc);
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
  doc_.reserve(kBlock + 1024);
  doc_ += "{\n  \"format_version\": ";
  appendJsonNumber(kJsonFormatVersion, &doc_);
  doc_ += ",\n  \"program\": ";
  appendJsonString(programVersion(), &doc_);
  doc_ += ",\n  \"ranked_at\": ";
  appendJsonString(support::isoLocalTime(moment, zone), &doc_);
  doc_ += ",\n  \"rankings\": [";
}

void JsonDocument::add(const JsonRanking& ranking) {
  // The comma goes before each ranking but the first, so none trails the last.
  doc_ += rankings_ == 0 ? "\n" : ",\n";
  ++rankings_;
  appendRanking(ranking, most_rows_, ids_, &doc_, out_);
}

void JsonDocument::finish() {
  // With no rankings the bracket closes at once, giving [].
  doc_ += rankings_ == 0 ? "]\n}\n" : "\n  ]\n}\n";
  out_.putBytes(doc_);
  doc_.clear();
}

}  // namespace output
