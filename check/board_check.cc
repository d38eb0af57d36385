#include "check/board_check.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/os.h"
#include "output/json_text.h"
#include "output/texts.h"
#include "check/texts.h"
#include "support/code_page_932.h"
#include "support/little_endian.h"
#include "support/time_value.h"
#include "userfile/month_roll.h"
#include "userfile/user_file.h"
#include "userfile/user_ids.h"
#include "userfile/user_record.h"

namespace check {
namespace {

// record_number of an empty record, as its four bytes are stored unmasked.
constexpr std::uint32_t kEmptyNumber = static_cast<std::uint32_t>(userfile::kEmptyRecordNumber);

// A 32-bit word whose four bytes are byte.
constexpr std::uint32_t everyByte(unsigned char byte) { return 0x01010101u * byte; }

// Whether word is one byte four times.
constexpr bool isEveryByte(std::uint32_t word) { return word == everyByte(word & 0xFF); }

// Records from this index on have the user ID of an earlier record: the ID
// of record n is that of record n - 65,536, or for n = 65,536 k that of
// record 65,536.
constexpr std::int64_t kFirstIdAgain = 65537;

// Whether a handle holds a control byte or a byte that forms no character
// of code page 932.
bool hasBadBytes(const unsigned char* handle, std::size_t length) {
  bool plain = true;
  for (std::size_t i = 0; i < length; ++i) plain = plain && handle[i] >= 0x20 && handle[i] < 0x7F;
  if (plain) return false;
  std::string_view text(reinterpret_cast<const char*>(handle), length);
  while (!text.empty()) {
    support::Decoded d = support::decodeCodePage932(text);
    if (d.character == support::kReplacementCharacter || d.character < 0x20 || d.character == 0x7F)
      return true;
    text.remove_prefix(d.length);
  }
  return false;
}

}  // namespace

void RecordFindings::startOtherMasks(std::int32_t index, const unsigned char* bytes) {
  auto stored = static_cast<std::uint32_t>(support::loadInt32(bytes + userfile::kRecordNumberOffset));
  for (std::uint32_t unmasked : {static_cast<std::uint32_t>(index), kEmptyNumber}) {
    std::uint32_t word = stored ^ unmasked;
    if (!isEveryByte(word) || word == everyByte(mask_)) continue;
    RecordFindings other = *this;
    other.mask_ = static_cast<unsigned char>(word & 0xFF);
    other.other_masks_ = false;
    other.others_.clear();
    others_.push_back(std::move(other));
  }
}

const RecordFindings* RecordFindings::withMask(unsigned char m) const {
  for (const RecordFindings& other : others_) {
    if (other.mask_ == m) return &other;
  }
  return nullptr;
}

void RecordFindings::add(std::int32_t index, const unsigned char* bytes) {
  if (other_masks_ && masked_ == 0 && bytes[userfile::kScrambleFlagOffset] != 0) {
    // Every record before was plain, which every mask reads alike.
    startOtherMasks(index, bytes);
  }
  for (RecordFindings& other : others_) other.add(index, bytes);
  userfile::StoredRecord record(bytes, mask_);
  auto stored = static_cast<std::uint32_t>(support::loadInt32(bytes + userfile::kRecordNumberOffset));
  if (bytes[userfile::kScrambleFlagOffset] != 0) {
    ++masked_;
    // The masks that unmask record_number to the index, or to an empty
    // record's -2: at most one each, never the same one.
    std::uint32_t as_index = stored ^ static_cast<std::uint32_t>(index);
    std::uint32_t as_empty = stored ^ kEmptyNumber;
    if (isEveryByte(as_index)) ++fits_[as_index & 0xFF];
    if (isEveryByte(as_empty)) ++fits_[as_empty & 0xFF];
    if (as_index != everyByte(mask_) && as_empty != everyByte(mask_))
      finding(Finding::kMaskMisfit).add(index);
  } else {
    ++plain_;
  }
  std::int32_t number = record.recordNumber();
  if (number != index && number != userfile::kEmptyRecordNumber) finding(Finding::kRecordNumber).add(index);
  if (record.countersStamp() > now_) finding(Finding::kFutureStamp).add(index);
  bool negative = false;
  bool below = false;
  for (int c = 0; c < userfile::kCounterCount; ++c) {
    auto counter = static_cast<userfile::Counter>(c);
    std::int32_t total = record.counter(userfile::kTotalOffset, counter);
    std::int32_t this_month = record.counter(userfile::kThisMonthOffset, counter);
    std::int32_t last_month = record.counter(userfile::kLastMonthOffset, counter);
    negative = negative || total < 0 || this_month < 0 || last_month < 0;
    below = below || total < this_month;
  }
  if (negative) finding(Finding::kNegativeCounter).add(index);
  if (below) finding(Finding::kTotalBelowThisMonth).add(index);
  unsigned char handle[userfile::StoredRecord::kHandleCopySize];
  userfile::StoredRecord::HandleFound found = record.unmaskHandle(handle);
  if (hasBadBytes(handle, found.length)) finding(Finding::kHandleBytes).add(index);
}

void RecordFindings::addRepeatedIds(std::int64_t records, std::string_view id_prefix,
                                    std::string_view record0_id) {
  for (RecordFindings& other : others_) other.addRepeatedIds(records, id_prefix, record0_id);
  userfile::UserIds ids(id_prefix, "", record0_id);
  std::int64_t head = std::min(records, kFirstIdAgain);
  std::vector<std::int32_t> repeats;
  if (!ids.cutsNumbers()) {
    // Every 16-bit number has an ID of its own: among the records before
    // kFirstIdAgain only record 0's ID, which is set apart, can come again.
    char first[userfile::UserIds::kWriteRoom];
    std::size_t first_length = ids.write(first, 0);
    for (std::int32_t n = 1; n < head; ++n) {
      char id[userfile::UserIds::kWriteRoom];
      if (ids.write(id, n) == first_length && std::memcmp(id, first, first_length) == 0) repeats.push_back(n);
    }
  } else {
    // A longer prefix cuts some numbers short. The IDs, each as a number
    // whose order is that of its bytes, are sorted with their records: an
    // ID that comes again is a repeat of the first record that has it.
    std::vector<std::pair<std::uint64_t, std::int32_t>> keyed(static_cast<std::size_t>(head));
    for (std::int32_t n = 0; n < head; ++n) {
      userfile::UserId id;
      std::size_t length = ids.of(id, n);
      std::uint64_t key = 0;
      for (std::size_t i = 0; i < userfile::kIdWidth; ++i) {
        key = key << 8 | (i < length ? static_cast<unsigned char>(id[i]) : 0);
      }
      keyed[static_cast<std::size_t>(n)] = {key, n};
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t k = 1; k < keyed.size(); ++k) {
      if (keyed[k].first == keyed[k - 1].first) repeats.push_back(keyed[k].second);
    }
    std::sort(repeats.begin(), repeats.end());
  }
  FoundRecords& repeated = finding(Finding::kRepeatedUserId);
  for (std::int32_t n : repeats) repeated.add(n);
  // Every record after them repeats one before.
  for (std::int64_t n = head; n < records && repeated.listed < kListedRecords; ++n) {
    repeated.first[repeated.listed++] = static_cast<std::int32_t>(n);
  }
  if (records > head) repeated.count += records - head;
}

namespace {

// Where the check stands when it writes: what it has found of the files.
struct Board {
  std::string directory;  // absolute, its bytes; "" when unknown
  bool user_file_found = true;
  os::CreateProspect creation;  // what a ranking would meet creating a missing ID.DAT
  std::int64_t user_file_bytes = 0;
  std::int64_t records = 0;
  std::int64_t moment = 0;  // the clock reading of the run
  support::TimeZone zone;
  bool mask_given = false;
};

// The problems the check found: the kinds of finding with records, a
// partial record, a missing ID.DAT.
int problemsOf(const Board& board, const RecordFindings& findings) {
  int problems = board.user_file_found ? 0 : 1;
  if (board.user_file_bytes % static_cast<std::int64_t>(userfile::kRecordSize) != 0) ++problems;
  for (std::size_t f = 0; f < kFindingCount; ++f) {
    if (findings[static_cast<Finding>(f)].count > 0) ++problems;
  }
  return problems;
}

// The masks that fit every masked record; none when no record is masked.
std::vector<unsigned char> masksFittingAll(const RecordFindings& findings) {
  std::vector<unsigned char> masks;
  for (int m = 0; m < 256 && findings.masked() > 0; ++m) {
    if (findings.fits(static_cast<unsigned char>(m)) == findings.masked()) {
      masks.push_back(static_cast<unsigned char>(m));
    }
  }
  return masks;
}

// The mask that fits the most masked records (the lowest of equals).
unsigned char maskFittingMost(const RecordFindings& findings) {
  unsigned char best = 0;
  for (int m = 1; m < 256; ++m) {
    if (findings.fits(static_cast<unsigned char>(m)) > findings.fits(best))
      best = static_cast<unsigned char>(m);
  }
  return best;
}

// What the records show with the lowest other mask that fits every masked
// record, where the mask in use does not; nullptr where none does.
const RecordFindings* withFittingMask(const RecordFindings& findings) {
  if (findings.masked() == 0 || findings.fits(findings.mask()) == findings.masked()) return nullptr;
  std::vector<unsigned char> all = masksFittingAll(findings);
  return all.empty() ? nullptr : findings.withMask(all.front());
}

std::string maskText(unsigned char mask) {
  static const char kHex[] = "0123456789ABCDEF";
  return {'0', 'x', kHex[mask >> 4], kHex[mask & 15]};
}

// ---------------------------------------------------------------------------
// The texts.

// A path or another text of the system's, as the system names it, in code
// page 932.
std::string shownSystemText(const std::string& text) {
  return support::utf8ToCodePage932(os::pathName(text).utf8);
}

constexpr std::size_t kLabelWidth = 34;

// text with each % replaced by the next of values.
std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  const std::string_view* value = values.begin();
  for (char c : text) {
    if (c == '%' && value != values.end()) {
      out.append(*value++);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The lines of the check, each "  " and a label in its column, then the value.
class CheckText {
 public:
  explicit CheckText(support::TextStream& out) : out_(out) {}

  // A line whose value is a text of the tool's own.
  void line(std::string_view label, std::string_view value) {
    start(label);
    out_.put(value).put('\n');
  }
  // A line whose value is a text from outside the tool (a path, an ID).
  void outsideLine(std::string_view label, std::string_view value) {
    start(label);
    std::string shown(2 * value.size(), '\0');
    shown.resize(static_cast<std::size_t>(out_.placeOutsideText(value, shown.data()) - shown.data()));
    out_.putDosText(shown).put('\n');
  }

  void title(std::string_view name = kCheckTitle) {
    out_.put("\n").put(output::kTitleOpen).put(name).put(output::kTitleClose).put("\n");
  }

  void directory(const Board& board) {
    if (board.directory.empty()) {
      line(kCheckDirectoryLabel, kCheckUnknownDirectory);
    } else {
      outsideLine(kCheckDirectoryLabel, shownSystemText(board.directory));
    }
  }

  void systemFile(const sysfile::SystemRecord& system) {
    line(sysfile::kSystemFileName, kCheckUsable);
    outsideLine(kCheckRecord0IdLabel, system.record0Id());
    outsideLine(kCheckReservedIdLabel, system.reservedId());
    outsideLine(kCheckIdPrefixLabel, system.idPrefix());
  }

  void userFile(const Board& board) {
    if (!board.user_file_found) {
      missingUserFile(board.creation);
      return;
    }
    line(userfile::kUserFileName,
         fill(kCheckUserFileSize, {std::to_string(board.user_file_bytes), std::to_string(board.records)}));
    std::int64_t partial = board.user_file_bytes % static_cast<std::int64_t>(userfile::kRecordSize);
    line(kCheckPartialLabel,
         partial == 0 ? std::string(kCheckNoPartial) : fill(kCheckPartial, {std::to_string(partial)}));
  }

  // A missing ID.DAT, and whether a ranking would create it.
  void missingUserFile(const os::CreateProspect& creation) {
    switch (creation.outlook) {
      case os::CreateOutlook::kCreatable: line(userfile::kUserFileName, kCheckUserFileMissing); return;
      case os::CreateOutlook::kDirectoryRefuses:
        outsideLine(userfile::kUserFileName,
                    fill(kCheckUserFileDirectoryRefuses, {shownSystemText(os::errorText(creation.error))}));
        return;
      case os::CreateOutlook::kDanglingLink:
        if (creation.link_target.empty()) {
          line(userfile::kUserFileName, kCheckUserFileLinkToNothing);
        } else {
          outsideLine(userfile::kUserFileName,
                      fill(kCheckUserFileDanglingLink, {shownSystemText(creation.link_target)}));
        }
        return;
      case os::CreateOutlook::kExists: line(userfile::kUserFileName, kCheckUserFileAppeared); return;
    }
  }

  void masks(const Board& board, const RecordFindings& findings) {
    std::string in_use = maskText(findings.mask());
    line(kCheckMaskLabel, fill(board.mask_given ? kCheckMaskGiven : kCheckMaskBuiltIn, {in_use}));
    if (!board.user_file_found) return;
    line(kCheckMaskedLabel, fill(kCheckRecords, {std::to_string(findings.masked())}));
    line(kCheckPlainLabel, fill(kCheckRecords, {std::to_string(findings.plain())}));
    if (findings.masked() == 0) {
      line(kCheckVerdictLabel, kCheckNoMaskedRecords);
      return;
    }
    if (findings.fits(findings.mask()) == findings.masked()) {
      line(kCheckVerdictLabel, fill(kCheckMaskFitsAll, {in_use}));
      return;
    }
    line(kCheckVerdictLabel, fill(kCheckMaskFitsSome, {in_use, std::to_string(findings.masked()),
                                                       std::to_string(findings.fits(findings.mask()))}));
    std::vector<unsigned char> all = masksFittingAll(findings);
    if (!all.empty()) {
      std::string list;
      for (unsigned char m : all) {
        if (!list.empty()) list += kCheckListSeparator;
        list += maskText(m);
      }
      line("", fill(kCheckOthersFitAll, {list, maskText(all.front())}));
      return;
    }
    line("", kCheckNoneFitsAll);
    unsigned char most = maskFittingMost(findings);
    if (findings.fits(most) > 0) {
      line("", fill(kCheckMaskFitsMost, {maskText(most), std::to_string(findings.fits(most))}));
    }
  }

  void findingLines(const RecordFindings& findings) {
    static const char* const kLabels[kFindingCount] = {
        kCheckMaskMisfitLabel, kCheckRecordNumberLabel, kCheckFutureStampLabel, kCheckNegativeCounterLabel,
        kCheckTotalBelowLabel, kCheckRepeatedIdLabel,   kCheckHandleBytesLabel};
    for (std::size_t f = 0; f < kFindingCount; ++f) {
      const FoundRecords& records = findings[static_cast<Finding>(f)];
      std::string value = fill(kCheckFindingCount, {std::to_string(records.count)});
      if (records.listed > 0) {
        std::string list;
        for (std::size_t k = 0; k < records.listed; ++k) {
          if (k > 0) list += ' ';
          list += std::to_string(records.first[k]);
        }
        value += fill(kCheckFindingRecords, {list});
        if (records.count > static_cast<std::int64_t>(records.listed)) value += kCheckMoreRecords;
      }
      line(kLabels[f], value);
    }
  }

  void verdict(int problems) {
    out_.put("  ")
        .put(problems == 0 ? std::string(kCheckNothingWrong)
                           : fill(kCheckSomethingWrong, {std::to_string(problems)}))
        .put('\n');
  }

 private:
  void start(std::string_view label) {
    std::string text = "  ";
    text.append(label);
    if (label.size() < kLabelWidth) text.append(kLabelWidth - label.size(), ' ');
    out_.put(text);
  }

  support::TextStream& out_;
};

// The whole text of a check that read ID.DAT, or found it missing.
void printText(const Board& board, const sysfile::SystemRecord& system, const RecordFindings& findings,
               support::TextStream& out) {
  CheckText text(out);
  text.title();
  text.directory(board);
  text.line(kCheckClockLabel, support::isoLocalTime(board.moment, board.zone));
  text.systemFile(system);
  text.userFile(board);
  text.masks(board, findings);
  if (board.user_file_found) text.findingLines(findings);
  text.verdict(problemsOf(board, findings));
  if (const RecordFindings* right = withFittingMask(findings)) {
    // The same board read with the mask that fits it.
    text.title(fill(kCheckWithMaskTitle, {maskText(right->mask())}));
    text.findingLines(*right);
    text.verdict(problemsOf(board, *right));
  }
}

// ---------------------------------------------------------------------------
// The JSON document.

void appendRecords(const FoundRecords& records, std::string* doc) {
  *doc += "{\"records\": ";
  output::appendJsonNumber(records.count, doc);
  *doc += ", \"first_records\": [";
  for (std::size_t k = 0; k < records.listed; ++k) {
    if (k > 0) *doc += ", ";
    output::appendJsonNumber(records.first[k], doc);
  }
  *doc += "]}";
}

// A path or another text of the system's as a JSON string in UTF-8, and,
// where its bytes are no text, bytes_field with them in hex after it.
void appendSystemText(const std::string& text, const char* bytes_field, std::string* doc) {
  os::PathName name = os::pathName(text);
  output::appendJsonUtf8String(name.utf8, doc);
  if (!name.exact) {
    *doc += ", \"";
    *doc += bytes_field;
    *doc += "\": ";
    output::appendJsonHex(text, doc);
  }
}

// Whether a ranking could create a missing ID.DAT, and if not, why.
void appendCreation(const Board& board, std::string* doc) {
  *doc += ", \"creatable\": ";
  if (board.user_file_found) {
    *doc += "null, \"cannot_create\": null";
    return;
  }
  const os::CreateProspect& creation = board.creation;
  *doc += creation.outlook == os::CreateOutlook::kCreatable ? "true" : "false";
  *doc += ", \"cannot_create\": ";
  switch (creation.outlook) {
    case os::CreateOutlook::kCreatable: *doc += "null"; return;
    case os::CreateOutlook::kDirectoryRefuses:
      *doc += "{\"reason\": \"directory\", \"error\": ";
      appendSystemText(os::errorText(creation.error), "error_bytes", doc);
      break;
    case os::CreateOutlook::kDanglingLink:
      *doc += "{\"reason\": \"dangling_link\", \"link_target\": ";
      if (creation.link_target.empty()) {
        *doc += "null";
      } else {
        appendSystemText(creation.link_target, "link_target_bytes", doc);
      }
      break;
    case os::CreateOutlook::kExists: *doc += "{\"reason\": \"appeared\""; break;
  }
  *doc += "}";
}

// The object of the findings, its fields on lines of their own after indent.
void appendFindings(const RecordFindings& findings, const char* indent, std::string* doc) {
  static const char* const kNames[kFindingCount] = {
      "mask_misfit",      "record_number", "future_stamp", "negative_counter", "total_below_this_month",
      "repeated_user_id", "handle_bytes"};
  *doc += "{";
  for (std::size_t f = 0; f < kFindingCount; ++f) {
    *doc += f == 0 ? "\n" : ",\n";
    *doc += indent;
    *doc += "  \"";
    *doc += kNames[f];
    *doc += "\": ";
    appendRecords(findings[static_cast<Finding>(f)], doc);
  }
  *doc += "\n";
  *doc += indent;
  *doc += "}";
}

void printJsonDocument(const Board& board, const sysfile::SystemRecord& system,
                       const RecordFindings& findings, support::TextStream& out) {
  std::string doc = "{\n  \"check_format_version\": ";
  output::appendJsonNumber(kCheckFormatVersion, &doc);
  doc += ",\n  \"program\": ";
  output::appendJsonString(output::programVersion(), &doc);
  doc += ",\n  \"checked_at\": ";
  output::appendJsonString(support::isoLocalTime(board.moment, board.zone), &doc);
  doc += ",\n  \"directory\": ";
  os::PathName directory = os::pathName(board.directory);
  output::appendJsonUtf8String(directory.utf8, &doc);
  if (!directory.exact) {
    doc += ",\n  \"directory_bytes\": ";
    output::appendJsonHex(board.directory, &doc);
  }
  doc += ",\n  \"system_file\": {\"record0_id\": ";
  output::appendJsonString(system.record0Id(), &doc);
  doc += ", \"reserved_id\": ";
  output::appendJsonString(system.reservedId(), &doc);
  doc += ", \"id_prefix\": ";
  output::appendJsonString(system.idPrefix(), &doc);
  doc += "},\n  \"user_file\": {\"found\": ";
  doc += board.user_file_found ? "true" : "false";
  doc += ", \"bytes\": ";
  output::appendJsonNumber(board.user_file_bytes, &doc);
  doc += ", \"records\": ";
  output::appendJsonNumber(board.records, &doc);
  doc += ", \"partial_bytes\": ";
  output::appendJsonNumber(board.user_file_bytes % static_cast<std::int64_t>(userfile::kRecordSize), &doc);
  appendCreation(board, &doc);
  doc += "},\n  \"mask\": {\"in_use\": ";
  output::appendJsonNumber(findings.mask(), &doc);
  doc += ", \"given\": ";
  doc += board.mask_given ? "true" : "false";
  doc += ", \"masked_records\": ";
  output::appendJsonNumber(findings.masked(), &doc);
  doc += ", \"plain_records\": ";
  output::appendJsonNumber(findings.plain(), &doc);
  doc += ", \"in_use_fits\": ";
  output::appendJsonNumber(findings.fits(findings.mask()), &doc);
  doc += ", \"fitting_all\": [";
  std::vector<unsigned char> all = masksFittingAll(findings);
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (k > 0) doc += ", ";
    output::appendJsonNumber(all[k], &doc);
  }
  doc += "], \"fitting_most\": ";
  unsigned char most = maskFittingMost(findings);
  if (findings.fits(most) > 0) {
    output::appendJsonNumber(most, &doc);
  } else {
    doc += "null";
  }
  doc += ", \"fitting_most_records\": ";
  output::appendJsonNumber(findings.fits(most), &doc);
  doc += "},\n  \"findings\": ";
  appendFindings(findings, "  ", &doc);
  doc += ",\n  \"problems\": ";
  output::appendJsonNumber(problemsOf(board, findings), &doc);
  doc += ",\n  \"with_fitting_mask\": ";
  if (const RecordFindings* right = withFittingMask(findings)) {
    doc += "{\n    \"mask\": ";
    output::appendJsonNumber(right->mask(), &doc);
    doc += ",\n    \"findings\": ";
    appendFindings(*right, "    ", &doc);
    doc += ",\n    \"problems\": ";
    output::appendJsonNumber(problemsOf(board, *right), &doc);
    doc += "\n  }";
  } else {
    doc += "null";
  }
  doc += "\n}\n";
  out.putBytes(doc);
}

// ---------------------------------------------------------------------------
// The reading.

// Why KT.BIN could not be loaded, as its load said.
std::string systemFileState(const sysfile::Loaded& loaded) {
  switch (loaded.status) {
    case sysfile::LoadStatus::kMissing: return kCheckNotFound;
    case sysfile::LoadStatus::kCannotOpen: return kCheckCannotOpen;
    case sysfile::LoadStatus::kShort: return kCheckShortSystemFile;
    case sysfile::LoadStatus::kReadFailed: return fill(kCheckUnreadable, {os::errorText(loaded.error)});
    case sysfile::LoadStatus::kLoaded:
    case sysfile::LoadStatus::kNoHomeDirectory: break;
  }
  return "";
}

// Where the check looks: the home directory as an absolute path.
Board boardOf(const CheckRequest& request, const sysfile::SystemRecord& system) {
  Board board;
  board.mask_given = request.mask_given;
  board.directory = os::absolutePath(system.homeDirectory());
  return board;
}

}  // namespace

void printSystemFileUnusable(const CheckRequest& request, const sysfile::SystemRecord& system,
                             const sysfile::Loaded& loaded, support::TextStream& out) {
  if (request.json) return;
  Board board = boardOf(request, system);
  CheckText text(out);
  text.title();
  text.directory(board);
  // Without a home directory nothing is looked for anywhere.
  if (loaded.status != sysfile::LoadStatus::kNoHomeDirectory && !board.directory.empty()) {
    text.line(sysfile::kSystemFileName, systemFileState(loaded));
  }
}

void printUserFileUnusable(const CheckRequest& request, const sysfile::SystemRecord& system,
                           support::TextStream& out) {
  if (request.json) return;
  Board board = boardOf(request, system);
  CheckText text(out);
  text.title();
  text.directory(board);
  text.systemFile(system);
  text.line(userfile::kUserFileName, kCheckCannotOpen);
}

CheckOutcome finishCheck(const CheckRequest& request, const sysfile::SystemRecord& system,
                         const userfile::MonthRoll& months, const UserFileRead& read,
                         RecordFindings& findings, support::TextStream& out) {
  Board board = boardOf(request, system);
  board.moment = months.time();
  board.zone = months.zone();
  board.user_file_found = read.found;
  board.records = read.records;
  board.user_file_bytes = read.bytes;
  if (!board.user_file_found) {
    board.creation =
        os::createProspect(system.homeDirectory(), system.systemFilePath(userfile::kUserFileName));
  }
  if (request.json) {
    printJsonDocument(board, system, findings, out);
  } else {
    printText(board, system, findings, out);
  }
  return problemsOf(board, findings) == 0 ? CheckOutcome::kSound : CheckOutcome::kFindings;
}

}  // namespace check
