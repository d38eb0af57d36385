// The one scan of the user file that every mode of a run makes: the
// records read from the first to the last in file order, a read-ahead
// window at a time, each handed where it lies to the mode (the ranking's
// collection, the board check), with the progress indicator before every
// read and the message of a read that the system failed. What the scan
// read (the whole records and the bytes of a partial one at the end) is
// the file's size as the run saw it, so that the records and the bytes
// never disagree.
#ifndef KORVEN_PROGRAM_SCAN_H_
#define KORVEN_PROGRAM_SCAN_H_

#include <climits>
#include <cstdint>

#include "program/progress.h"
#include "support/text_stream.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace program {

// What a scan read of the user file.
struct Scanned {
  std::int64_t records = 0;        // the whole records, each handed to the mode
  std::int64_t partial_bytes = 0;  // the bytes after them where the file ended, fewer than a record

  std::int64_t bytes() const {
    return records * static_cast<std::int64_t>(userfile::kRecordSize) + partial_bytes;
  }
};

// How a scan ended.
enum class ScanEnd {
  kEndOfFile,   // every record up to the end of the file, or the last index there can be
  kReadFailed,  // the system failed a read: its message is on the error stream
  kStopped,     // the mode stopped it (memory ran out)
};

// Writes the message of a read of the user file that the system failed
// with error, on a line of its own after the progress indicator.
void writeReadError(support::TextStream& err, int error);

// Reads the records of user from index 0 up to the first read that finds
// no whole record (or record INT32_MAX), writing the progress indicator to
// err before every read (once per record, and once for the read that
// found none), and hands each record to take(index, bytes), bytes being
// the record as the file stores it (a whole record, valid until take
// returns); take returns false to stop the scan. Returns kEndOfFile with
// *scanned set to what was read; kReadFailed after writing the read's
// error to err (the progress so far before it); kStopped when take
// stopped it. REQUIRES: user is open.
template <class Take>
ScanEnd scanUserFile(userfile::UserFile& user, support::TextStream& err, Take&& take, Scanned* scanned) {
  *scanned = Scanned{};
  Progress progress(err);
  for (std::int32_t i = 0;;) {
    const unsigned char* bytes;
    std::int32_t count = user.storedRecords(i, &bytes);
    if (count == 0) {
      progress.writeAndCount();  // for the read that found no whole record
      // A disk that fails is not the end of the file: what was read
      // before it would pass for the whole board.
      if (user.readError() != 0) {
        progress.flush();
        writeReadError(err, user.readError());
        return ScanEnd::kReadFailed;
      }
      scanned->records = i;
      scanned->partial_bytes = static_cast<std::int64_t>(user.partialBytes());
      return ScanEnd::kEndOfFile;
    }
    for (std::int32_t k = 0; k < count; ++k, bytes += userfile::kRecordSize) {
      progress.writeAndCount();
      if (!take(i, bytes)) return ScanEnd::kStopped;
      if (i == INT32_MAX) {
        scanned->records = static_cast<std::int64_t>(INT32_MAX) + 1;
        return ScanEnd::kEndOfFile;
      }
      ++i;
    }
  }
}

}  // namespace program

#endif  // KORVEN_PROGRAM_SCAN_H_
