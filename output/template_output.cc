#include "output/template_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/json_report.h"
#include "output/texts.h"
#include "ranking/report_workers.h"
#include "support/code_page_932.h"
#include "support/decimal.h"
#include "support/time_value.h"
#include "userfile/user_ids.h"

namespace output {
namespace {

// The output is gathered in a block that goes out when less than kRoom is
// left; a field never writes more than kRoom (a text of the template's
// own that is longer goes out by itself).
constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kRoom = 2048;
constexpr std::size_t kValueWidth = 10;
constexpr std::size_t kRankWidth = 4;
constexpr std::size_t kPrefetchRows = 16;
// The rows of a ranking that a worker renders at a time, ahead of the ones
// going out, when the rankings go to a file or a pipe.
constexpr std::size_t kChunkRows = 1024;

// Sorts each table the workers take; makes no text.
class SortOnly final : public ranking::ReportMaker {
 public:
  explicit SortOnly(std::span<ranking::RankTable> tables) : tables_(tables) {}
  void prepare(std::size_t k) override { tables_[k].sort(); }
  bool make(std::size_t, std::size_t) override { return false; }

 private:
  const std::span<ranking::RankTable> tables_;
};

// A decimal number at out; returns its end.
char* putNumber(char* out, std::int64_t value) {
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::size_t length = support::decimalLength(magnitude);
  if (value < 0) *out++ = '-';
  support::writeDecimal(out + length, magnitude);
  return out + length;
}

// The value's text: the number, or the duration.
char* putValueText(char* out, std::int64_t value, bool as_duration) {
  if (as_duration) return out + support::writeDuration(value, out);
  return putNumber(out, value);
}

// Right-aligned in at least width columns, as the report has it.
char* putRightAligned(char* out, std::string_view text, std::size_t width) {
  if (text.size() < width) {
    std::memset(out, ' ', width - text.size());
    out += width - text.size();
  }
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The row's share of the first row's value: hundredths cut down, at most
// 2 decimals, "0" when either is not positive.
char* putShare(char* out, std::int64_t value, std::int64_t first) {
  if (value <= 0 || first <= 0) {
    *out++ = '0';
    return out;
  }
  std::int64_t hundredths = std::min<std::int64_t>(value * 10000 / first, 10000);
  out = putNumber(out, hundredths / 100);
  std::int64_t rest = hundredths % 100;
  if (rest != 0) {
    *out++ = '.';
    *out++ = static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) *out++ = static_cast<char>('0' + rest % 10);
  }
  return out;
}

char* putHex(char* out, std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 15];
  }
  return out;
}

// Text of code page 932 in UTF-8: each control character as its sign of
// Control Pictures (U+2400 + c, DEL as U+2421) when outside, each byte that
// forms no character as U+FFFD.
char* putUtf8(char* out, std::string_view text, bool outside) {
  while (!text.empty()) {
    auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80 && !(outside && (byte < 0x20 || byte == 0x7F))) {
      *out++ = text[0];
      text.remove_prefix(1);
      continue;
    }
    support::Decoded decoded = support::decodeCodePage932(text);
    char32_t c = decoded.character;
    if (outside && c < 0x20) c = 0x2400 + c;
    if (outside && c == 0x7F) c = 0x2421;
    out = support::encodeUtf8(c, out);
    text.remove_prefix(decoded.length);
  }
  return out;
}

// text with & < > " ' as HTML's character references. Safe on Shift-JIS
// too: no second byte of a pair is one of them.
char* putEscaped(char* out, std::string_view text) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    const char* plain = at;
    while (at < end && *at != '&' && *at != '<' && *at != '>' && *at != '"' && *at != '\'') ++at;
    std::memcpy(out, plain, static_cast<std::size_t>(at - plain));
    out += at - plain;
    if (at == end) break;
    switch (*at++) {
      case '&': out = std::copy_n("&amp;", 5, out); break;
      case '<': out = std::copy_n("&lt;", 4, out); break;
      case '>': out = std::copy_n("&gt;", 4, out); break;
      case '"': out = std::copy_n("&quot;", 6, out); break;
      default: out = std::copy_n("&#39;", 5, out); break;
    }
  }
  return out;
}

// Whether text is printable ASCII that no form of a board's text changes
// (no control byte, no byte of a pair) and, for HTML, that holds nothing
// putEscaped escapes.
bool isPlainAscii(std::string_view text, bool html) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
    if (html && (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')) return false;
  }
  return true;
}

class Renderer {
 public:
  // REQUIRES: through, rankings, system and out outlive the renderer.
  Renderer(const Template& through, const TemplateRankings& rankings, const userfile::MonthRoll& months,
           const sysfile::SystemRecord& system, support::TextStream& out, bool ahead)
      : template_(through),
        rankings_(rankings),
        ids_(system.idPrefix(), system.reservedId(), system.record0Id()),
        ranked_at_(support::isoLocalTime(months.time(), months.zone())),
        out_(out),
        block_(new char[kBlockSize]),
        totals_(rankings.tables.size(), 0),
        ahead_(ahead) {}

  // A renderer that stands where from stands (its ranking and its rows'
  // first value) and writes into *chunk instead of the stream.
  Renderer(const Renderer& from, std::string* chunk)
      : template_(from.template_),
        rankings_(from.rankings_),
        ids_(from.ids_),
        ranked_at_(from.ranked_at_),
        out_(from.out_),
        block_(new char[kBlockSize]),
        totals_(from.totals_),
        ahead_(false),
        chunk_(chunk),
        ranking_(from.ranking_),
        as_duration_(from.as_duration_),
        first_value_(from.first_value_) {}
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Rows first to last - 1 of the ranking through steps begin to end, then
  // everything gathered out to the chunk or the stream.
  void runRowRange(std::size_t begin, std::size_t end, std::size_t first, std::size_t last) {
    renderRows(begin, end, first, last);
    flush();
  }

  void run() {
    const std::vector<TemplateStep>& steps = template_.steps;
    runSteps(0, steps.size());
    flush();
  }

  // The total of each ranking's rows shown. REQUIRES: the tables sorted.
  void countTotals() {
    for (std::size_t k = 0; k < rankings_.tables.size(); ++k) {
      const ranking::RankTable& table = rankings_.tables[k];
      std::size_t rows = shownRows(k);
      std::int64_t total = 0;
      for (std::size_t j = 0; j < rows; ++j) total += table.row(j).value;
      totals_[k] = total;
    }
  }

 private:
  std::size_t shownRows(std::size_t k) const {
    return std::min(rankings_.tables[k].rowCount(), rankings_.most_rows);
  }
  const ranking::Category& category() const { return ranking::categoryOf(rankings_.counters[ranking_]); }
  bool asDuration() const { return as_duration_; }
  void setRanking(std::size_t k) {
    ranking_ = k;
    as_duration_ = k < rankings_.tables.size() && category().unit == ranking::Unit::kSeconds;
  }

  // Bytes of the output, to the chunk or to the stream.
  void emit(std::string_view bytes) {
    if (chunk_ != nullptr) {
      chunk_->append(bytes);
    } else if (template_.encoding == TemplateEncoding::kUtf8) {
      out_.putBytes(bytes);
    } else {
      out_.putDosText(bytes);
    }
  }
  void flush() {
    if (used_ == 0) return;
    emit(std::string_view(block_.get(), used_));
    used_ = 0;
  }
  char* at() {
    if (used_ > kBlockSize - kRoom) flush();
    return block_.get() + used_;
  }
  void done(char* end) { used_ = static_cast<std::size_t>(end - block_.get()); }

  void putText(std::string_view text) {
    if (text.size() > kRoom) {
      flush();
      emit(text);
      return;
    }
    char* out = at();
    std::memcpy(out, text.data(), text.size());
    done(out + text.size());
  }

  // A text of the tool's own (Shift-JIS) in the template's encoding,
  // escaped for an HTML template.
  char* putOwnText(char* out, std::string_view text) const {
    char plain[kRoom / 8];
    char* end = template_.encoding == TemplateEncoding::kUtf8 ? putUtf8(plain, text, false)
                                                              : std::copy(text.begin(), text.end(), plain);
    std::string_view made(plain, static_cast<std::size_t>(end - plain));
    return template_.html ? putEscaped(out, made) : std::copy(made.begin(), made.end(), out);
  }

  // A text from the board, with at least pad columns (blanks after it, as
  // the report pads a user ID to its column).
  char* putBoardText(char* out, std::string_view text, std::size_t pad) const {
    if (isPlainAscii(text, template_.html)) {
      // Every form and every escape leaves it as it is: most IDs and many
      // handles, copied once.
      std::memcpy(out, text.data(), text.size());
      out += text.size();
      if (text.size() < pad) {
        std::memset(out, ' ', pad - text.size());
        out += pad - text.size();
      }
      return out;
    }
    char plain[kRoom / 8];
    char* end;
    if (template_.encoding == TemplateEncoding::kUtf8) {
      end = putUtf8(plain, text, true);
    } else if (template_.board_texts == BoardTexts::kAsReport) {
      end = out_.placeOutsideText(text, plain);
    } else {
      end = support::toScreenText(text, plain);
    }
    if (text.size() < pad) {
      std::memset(end, ' ', pad - text.size());
      end += pad - text.size();
    }
    std::string_view made(plain, static_cast<std::size_t>(end - plain));
    return template_.html ? putEscaped(out, made) : std::copy(made.begin(), made.end(), out);
  }

  // Whether a section over field runs (once, for a value or a bool).
  bool present(Field field) const {
    switch (field) {
      case Field::kAll: return rankings_.all;
      case Field::kRankings: return !rankings_.tables.empty();
      case Field::kIsDuration: return asDuration();
      case Field::kIsCount: return !asDuration();
      case Field::kRows: return shownRows(ranking_) > 0;
      case Field::kTotalDuration:
      case Field::kDuration: return asDuration();
      case Field::kPodium: return row_.rank <= 3;
      case Field::kFirst: return row_.rank == 1;
      case Field::kSecond: return row_.rank == 2;
      case Field::kThird: return row_.rank == 3;
      default: return true;
    }
  }

  void runSteps(std::size_t begin, std::size_t end) {
    const std::vector<TemplateStep>& steps = template_.steps;
    for (std::size_t k = begin; k < end; ++k) {
      const TemplateStep& step = steps[k];
      switch (step.kind) {
        case TemplateStep::Kind::kText: putText(step.text); break;
        case TemplateStep::Kind::kField: putField(step.field); break;
        case TemplateStep::Kind::kInverted:
          if (!present(step.field)) runSteps(k + 1, step.end);
          k = step.end - 1;
          break;
        case TemplateStep::Kind::kSection:
          if (step.field == Field::kRankings) {
            std::size_t outer = ranking_;
            for (std::size_t r = 0; r < rankings_.tables.size(); ++r) {
              setRanking(r);
              runSteps(k + 1, step.end);
            }
            setRanking(outer);
          } else if (step.field == Field::kRows) {
            runRows(k + 1, step.end);
          } else if (present(step.field)) {
            runSteps(k + 1, step.end);
          }
          k = step.end - 1;
          break;
      }
    }
  }

  void runRows(std::size_t begin, std::size_t end) {
    const ranking::RankTable& table = rankings_.tables[ranking_];
    std::int64_t outer_first = first_value_;
    std::size_t rows = shownRows(ranking_);
    first_value_ = rows > 0 ? table.row(0).value : 0;
    if (ahead_ && rows > kChunkRows) {
      runRowsAhead(begin, end, rows);
    } else {
      renderRows(begin, end, 0, rows);
    }
    first_value_ = outer_first;
  }

  void renderRows(std::size_t begin, std::size_t end, std::size_t first, std::size_t last) {
    const ranking::RankTable& table = rankings_.tables[ranking_];
    ranking::RankTable::Row outer = row_;
    for (std::size_t j = first; j < last; ++j) {
      if (j + kPrefetchRows < last) table.prefetchRow(j + kPrefetchRows);
      row_ = table.row(j);
      runSteps(begin, end);
    }
    row_ = outer;
  }

  // The rows in chunks of kChunkRows, made by worker threads ahead of the
  // one going out while this thread writes them in their order; a chunk
  // no worker has taken this thread renders itself, so the bytes are the
  // same with any number of workers, or none.
  void runRowsAhead(std::size_t begin, std::size_t end, std::size_t rows);

  // The chunks of one ranking's rows, each rendered by a renderer of its
  // own that starts where the caller stands.
  class RowChunks final : public ranking::ReportMaker {
   public:
    RowChunks(const Renderer& from, std::size_t begin, std::size_t end, std::size_t rows, std::size_t slots)
        : from_(from), begin_(begin), end_(end), rows_(rows), texts_(slots) {}
    void prepare(std::size_t) override {}
    bool make(std::size_t k, std::size_t slot) override {
      std::string& text = texts_[slot];
      text.clear();
      Renderer chunk(from_, &text);
      chunk.runRowRange(begin_, end_, k * kChunkRows, std::min(rows_, (k + 1) * kChunkRows));
      return true;
    }
    const std::string& text(std::size_t slot) const { return texts_[slot]; }

   private:
    const Renderer& from_;
    const std::size_t begin_, end_, rows_;
    std::vector<std::string> texts_;
  };

  void putField(Field field) {
    char* out = at();
    char text[kRoom / 8];
    char* end = text;
    switch (field) {
      case Field::kFormatVersion: out = putNumber(out, kJsonFormatVersion); break;
      case Field::kProgram: out = putOwnText(out, programVersion()); break;
      case Field::kRankedAt: out = putOwnText(out, ranked_at_); break;
      case Field::kAll: out = putOwnText(out, rankings_.all ? "true" : "false"); break;
      case Field::kCategory: *out++ = category().letter; break;
      case Field::kCategoryName: out = putOwnText(out, category().name); break;
      case Field::kPeriod: *out++ = ranking::periodEntryOf(rankings_.period).letter; break;
      case Field::kPeriodName: out = putOwnText(out, ranking::periodEntryOf(rankings_.period).name); break;
      case Field::kUnit: out = putOwnText(out, asDuration() ? "seconds" : "count"); break;
      case Field::kIsDuration: out = putOwnText(out, asDuration() ? "true" : "false"); break;
      case Field::kIsCount: out = putOwnText(out, asDuration() ? "false" : "true"); break;
      case Field::kRecordsRead:
        out = putNumber(out, static_cast<std::int64_t>(rankings_.tables[ranking_].size()));
        break;
      case Field::kTitle: {
        std::string title = std::string(kTitleOpen) + category().name + kTitleClose +
                            ranking::periodEntryOf(rankings_.period).name;
        out = putOwnText(out, title);
        break;
      }
      case Field::kTotal: out = putNumber(out, totals_[ranking_]); break;
      case Field::kTotalDuration:
        if (asDuration()) out = putValueText(out, totals_[ranking_], true);
        break;
      case Field::kTotalText: out = putValueText(out, totals_[ranking_], asDuration()); break;
      case Field::kTotalCell:
        end = putValueText(text, totals_[ranking_], asDuration());
        out = putRightAligned(out, std::string_view(text, static_cast<std::size_t>(end - text)), kValueWidth);
        break;
      case Field::kRank: out = putNumber(out, static_cast<std::int64_t>(row_.rank)); break;
      case Field::kValue: out = putNumber(out, row_.value); break;
      case Field::kDuration:
        if (asDuration()) out = putValueText(out, row_.value, true);
        break;
      case Field::kValueText: out = putValueText(out, row_.value, asDuration()); break;
      case Field::kRankCell:
        end = putNumber(text, static_cast<std::int64_t>(row_.rank));
        out = putRightAligned(out, std::string_view(text, static_cast<std::size_t>(end - text)), kRankWidth);
        break;
      case Field::kValueCell:
        end = putValueText(text, row_.value, asDuration());
        out = putRightAligned(out, std::string_view(text, static_cast<std::size_t>(end - text)), kValueWidth);
        break;
      case Field::kUserId:
      case Field::kUserIdCell: {
        userfile::UserId id;
        std::size_t length = ids_.of(id, row_.record_index);
        out = putBoardText(out, std::string_view(id, length),
                           field == Field::kUserIdCell ? userfile::kIdWidth : 0);
        break;
      }
      case Field::kHandle: out = putBoardText(out, row_.handle, 0); break;
      case Field::kHandleBytes: out = putHex(out, row_.handle); break;
      case Field::kSharePercent: out = putShare(out, row_.value, first_value_); break;
      case Field::kPodium: out = putOwnText(out, row_.rank <= 3 ? "true" : "false"); break;
      case Field::kFirst: out = putOwnText(out, row_.rank == 1 ? "true" : "false"); break;
      case Field::kSecond: out = putOwnText(out, row_.rank == 2 ? "true" : "false"); break;
      case Field::kThird: out = putOwnText(out, row_.rank == 3 ? "true" : "false"); break;
      case Field::kRankings:
      case Field::kRows: break;
    }
    done(out);
  }

  const Template& template_;
  const TemplateRankings& rankings_;
  userfile::UserIds ids_;
  std::string ranked_at_;
  support::TextStream& out_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  std::vector<std::int64_t> totals_;
  const bool ahead_;                    // rows rendered ahead on worker threads
  std::string* const chunk_ = nullptr;  // where the output goes, when not to out_
  std::size_t ranking_ = 0;
  bool as_duration_ = false;  // ranking_'s values are durations
  ranking::RankTable::Row row_{};
  std::int64_t first_value_ = 0;
};

void Renderer::runRowsAhead(std::size_t begin, std::size_t end, std::size_t rows) {
  std::size_t chunks = (rows + kChunkRows - 1) / kChunkRows;
  unsigned threads = ranking::ReportWorkers::threadsForThisMachine();
  // The workers' renderers start from a copy of this one as it stands now,
  // which they only read.
  Renderer start(*this, nullptr);
  RowChunks made_ahead(start, begin, end, rows, ranking::ReportWorkers::slotsFor(threads));
  ranking::ReportWorkers workers(chunks, made_ahead, threads);
  for (std::size_t k = 0; k < chunks; ++k) {
    std::optional<std::size_t> slot = workers.take(k);
    if (slot) {
      flush();
      emit(made_ahead.text(*slot));
    } else {
      renderRows(begin, end, k * kChunkRows, std::min(rows, (k + 1) * kChunkRows));
    }
  }
}

}  // namespace

void printThroughTemplate(const Template& through, const TemplateRankings& rankings,
                          const userfile::MonthRoll& months, const sysfile::SystemRecord& system,
                          support::TextStream& out) {
  {
    // Every table sorted first: a template may show any ranking at any
    // point (a table of contents before them, say).
    unsigned threads = rankings.tables.size() > 1 ? ranking::ReportWorkers::threadsForThisMachine() : 0;
    SortOnly sort_only(rankings.tables);
    ranking::ReportWorkers workers(rankings.tables.size(), sort_only, threads);
    for (std::size_t k = 0; k < rankings.tables.size(); ++k) workers.take(k);
  }
  // Rows rendered ahead where the built-in --all makes reports ahead: for
  // several rankings to a file or a pipe.
  bool ahead = rankings.tables.size() > 1 && !out.onTerminal();
  Renderer renderer(through, rankings, months, system, out, ahead);
  renderer.countTotals();
  renderer.run();
}

}  // namespace output
