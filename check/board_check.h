// The board check (--check): KT.BIN and ID.DAT read once, as a ranking
// reads them, and nothing ranked. It says what a sysop needs to trust the
// board or mend it: the directory korven looked in, whether each file was
// found and usable, KT.BIN's ID settings, ID.DAT's size, how its records
// are masked and which mask they were written with, and the records that
// break the host's rules, each finding with the first records it concerns
// and how many in all.
#ifndef KORVEN_CHECK_BOARD_CHECK_H_
#define KORVEN_CHECK_BOARD_CHECK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/text_stream.h"
#include "sysfile/system_record.h"
#include "userfile/month_roll.h"

namespace check {

// The findings about records, in the order the check lists them. Each is
// about the records as a ranking with the same mask reads them.
enum class Finding : int {
  kMaskMisfit,           // masked, and the mask in use unmasks record_number to neither
                         // the record's index nor an empty record's -2
  kRecordNumber,         // record_number (as read with the mask in use) neither the
                         // record's index nor an empty record's -2
  kFutureStamp,          // counters_stamp after the clock reading of the run
  kNegativeCounter,      // a counter of total, this_month or last_month below 0
  kTotalBelowThisMonth,  // total less than this_month for some counter
  kRepeatedUserId,       // the user ID of an earlier record
  kHandleBytes,          // a handle with a control byte or a byte that forms no character
};
inline constexpr std::size_t kFindingCount = 7;

// How many records of each finding are named.
inline constexpr std::size_t kListedRecords = 10;

// The records of one finding: how many, and the first ones by index.
struct FoundRecords {
  std::int64_t count = 0;
  std::array<std::int32_t, kListedRecords> first{};
  std::size_t listed = 0;

  // REQUIRES: index above every index added before.
  void add(std::int32_t index) {
    if (listed < first.size()) first[listed++] = index;
    ++count;
  }
};

// What the records of a board show, gathered record by record in file
// order, with the mask in use and the clock reading of the run; and, for
// each other mask that fits the first masked record (at most two, the
// only masks that can fit every masked record), what they would show
// with that mask, so that a board written with another mask can be told
// sound once the mask is right.
class RecordFindings {
 public:
  RecordFindings(unsigned char mask, std::int64_t now) : mask_(mask), now_(now) {}

  // Looks at record index as the file stores it at bytes (a whole record).
  // REQUIRES: every index from 0 up, each once, in order.
  void add(std::int32_t index, const unsigned char* bytes);

  // Adds the finding of the records whose user ID is that of an earlier
  // record, on a board of records records with the ID prefix id_prefix and
  // record 0's ID record0_id (KT.BIN's settings): IDs
  // come from the low 16 bits of the index (from record 65,537 on every
  // ID is an earlier one's), and an ID prefix of more than 2 characters
  // cuts some numbers short. REQUIRES: called once, after the records.
  void addRepeatedIds(std::int64_t records, std::string_view id_prefix, std::string_view record0_id);

  unsigned char mask() const { return mask_; }
  // The records stored masked (scramble_flag set) and plain.
  std::int64_t masked() const { return masked_; }
  std::int64_t plain() const { return plain_; }
  // The masked records that mask m fits: it unmasks their record_number
  // to their index, or to an empty record's -2.
  std::int64_t fits(unsigned char m) const { return fits_[m]; }
  const FoundRecords& operator[](Finding f) const { return findings_[static_cast<std::size_t>(f)]; }

  // What the records show with mask m in place of the mask in use, where m
  // fits the first masked record; nullptr for any other mask, and for the
  // mask in use.
  const RecordFindings* withMask(unsigned char m) const;

 private:
  FoundRecords& finding(Finding f) { return findings_[static_cast<std::size_t>(f)]; }
  // Starts the findings with the masks other than the mask in use that
  // fit bytes, the first masked record, index: so far the same as these.
  void startOtherMasks(std::int32_t index, const unsigned char* bytes);

  unsigned char mask_;
  std::int64_t now_;
  std::int64_t masked_ = 0;
  std::int64_t plain_ = 0;
  std::array<std::int64_t, 256> fits_{};
  std::array<FoundRecords, kFindingCount> findings_{};
  bool other_masks_ = true;  // whether this one starts the others' findings
  std::vector<RecordFindings> others_;
};

// How the check was asked for.
struct CheckRequest {
  bool json = false;        // --json: the findings as a JSON document
  bool mask_given = false;  // --mask chose the mask in use (the user file's)
};

// The version of the check's JSON document ("check_format_version"), which
// is not the rankings': a new field leaves it as it is, a field that
// changes or goes makes it grow.
inline constexpr int kCheckFormatVersion = 1;

// How a board check ended.
enum class CheckOutcome { kSound, kFindings };

// What the scan of ID.DAT read: the file's size as the check saw it.
struct UserFileRead {
  bool found = false;        // ID.DAT exists (it is never created)
  std::int64_t records = 0;  // the whole records read, each added to the findings
  std::int64_t bytes = 0;    // the bytes read: the records and a partial record after them
};

// The run of a check is the program's (program/korven.cc): it loads KT.BIN,
// opens ID.DAT without creating it, reads the clock and scans the records
// into RecordFindings, as a ranking reads them; these write what the check
// says of it.

// The lines of a check whose KT.BIN could not be loaded (why, as its load
// said), which go before the usual text of the file; with request.json
// none, the usual text alone.
void printSystemFileUnusable(const CheckRequest& request, const sysfile::SystemRecord& system,
                             const sysfile::Loaded& loaded, support::TextStream& out);

// The lines of a check whose ID.DAT exists and cannot be opened, which go
// before the usual text of the file; with request.json none.
void printUserFileUnusable(const CheckRequest& request, const sysfile::SystemRecord& system,
                           support::TextStream& out);

// Ends the check of the board whose ID.DAT read gave findings (with the
// mask in use and the clock reading of months): writes what was found to
// out (the texts, or with request.json the document), and returns kSound
// when nothing is wrong, kFindings when something is. REQUIRES: system
// loaded; findings hold every record read, and their repeated user IDs.
CheckOutcome finishCheck(const CheckRequest& request, const sysfile::SystemRecord& system,
                         const userfile::MonthRoll& months, const UserFileRead& read,
                         RecordFindings& findings, support::TextStream& out);

}  // namespace check

#endif  // KORVEN_CHECK_BOARD_CHECK_H_
