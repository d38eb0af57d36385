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

#include "support/text_stream.h"
#include "sysfile/system_record.h"
#include "userfile/user_file.h"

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
// order, with the mask in use and the clock reading of the run.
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

 private:
  FoundRecords& finding(Finding f) { return findings_[static_cast<std::size_t>(f)]; }

  unsigned char mask_;
  std::int64_t now_;
  std::int64_t masked_ = 0;
  std::int64_t plain_ = 0;
  std::array<std::int64_t, 256> fits_{};
  std::array<FoundRecords, kFindingCount> findings_{};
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
enum class CheckOutcome { kSound, kFindings, kDataFileUnusable, kCannotRead };

// Runs the board check from the home directory of system, reading KT.BIN
// into system and ID.DAT through user (never creating it), with its mask,
// and writes the progress indicator to err and the findings to out (the texts, or with request.json the
// document). Returns kSound when nothing is wrong; kFindings when
// something is; kDataFileUnusable when KT.BIN cannot be used or ID.DAT
// exists and cannot be opened, with the usual text after the lines so far
// (with --json, the usual text alone); kCannotRead when the system failed
// a read of the clock or of ID.DAT, with the message on err.
CheckOutcome checkBoard(const CheckRequest& request, sysfile::SystemRecord& system, userfile::UserFile& user,
                        support::TextStream& out, support::TextStream& err);

}  // namespace check

#endif  // KORVEN_CHECK_BOARD_CHECK_H_
