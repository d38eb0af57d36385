// Reading the user file, a record at a time or a read-ahead window of
// records in place. The module keeps one shared stream on the file, opened
// by the first UserFile object that attaches and closed when the last one
// detaches; a record read whole is unmasked, given the user's ID of its
// index and, when asked, its monthly counters rolled forward to the
// current month, in memory only, with the same decoding as records read
// in place (StoredRecord, UserIds, MonthRoll). Nothing is ever written to
// the file.
#ifndef KORVEN_USERFILE_USER_FILE_H_
#define KORVEN_USERFILE_USER_FILE_H_

#include <cstdint>

#include "os/os.h"
#include "userfile/user_ids.h"
#include "userfile/user_record.h"

namespace userfile {

// The user file's name, in the home directory.
inline constexpr char kUserFileName[] = "ID.DAT";

// Sets the module's path and ID settings (each ID cut to 8 bytes) and marks
// it configured. Opens nothing.
void configure(const char* path, const char* id_prefix, const char* reserved_id,
               const char* record0_id);

// Puts the module in its initial state: empty path and IDs, not configured,
// no stream, attach count 0, the record mask the program is built with.
// REQUIRES: no UserFile object is attached.
void resetModule();

// The mask that masked records are unmasked with, from now on: kRecordMask
// until it is set (--mask), and again after resetModule.
void setRecordMask(unsigned char mask);
unsigned char recordMask();

// The module's exit step: releases the path's buffer (the stream is closed
// by the last detach, never here).
void releaseModule();

// Whether readRecord rolls a record's monthly counters forward.
enum class ReadMode {
  kAsStored,  // the counters as stored (after unmasking)
  kRollOver,  // the monthly blocks brought up to the current month
};

class UserFile {
 public:
  // Attaches when the module is configured, and fills the buffer with the
  // empty-record values.
  UserFile();
  ~UserFile();
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  // Joins the shared stream, opening the file for reading when this is the
  // first attachment, after creating it empty when it is missing (never
  // touching a file that exists). Does nothing when the module is not
  // configured or the object is attached already; the object stays
  // detached when the file can be neither opened nor created, or is not a
  // regular file.
  void attach();
  // Joins the shared stream as attach does, but never creates the file.
  // Returns kOpened when the object is attached (already, or now),
  // kMissing when no file of that name exists, and kFailed when the
  // module is not configured or the file cannot be opened or is not a
  // regular file.
  os::OpenStatus attachExisting();
  // Leaves the shared stream, closing it when this was the last attachment.
  void detach();
  bool attached() const { return attached_; }

  // The number of whole records in the file; 0 when the file cannot be used.
  std::int32_t recordCount();
  // The file's size in bytes; -1 when the file cannot be used.
  std::int64_t fileSize();

  // Reads record n into the buffer, unmasks it, derives its user ID and,
  // with ReadMode::kRollOver, rolls its monthly counters forward. Returns 0, or -1
  // when no whole record n could be read (the buffer then holds the
  // empty-record values, unless the object could not attach at all):
  // readError() tells a failed read from the end of the file.
  int readRecord(std::int32_t n, ReadMode mode);

  // The stored bytes (masked as the file holds them, not rolled over) of
  // the whole records from record first on that one read-ahead window
  // holds, in place, so that a scan of the file in order copies nothing:
  // *bytes is set to record first and the number of records is returned,
  // 0 when no whole record first could be read. The bytes stay valid until
  // the next read of either kind. The buffer and the user ID stay as they
  // are, unless the window's memory could not be had: then record first
  // alone is read into the buffer. After 0, readError() tells a failed
  // read from the end of the file.
  std::int32_t storedRecords(std::int32_t first, const unsigned char** bytes);

  // The system's error number when the last read of either kind found no
  // whole record because the system failed to read the file; 0 when it
  // succeeded or met the end of the file, or the object is not attached.
  int readError() const;

  // The empty-record values into the buffer and "--------" as user ID.
  void resetRecord();

  const UserRecord& record() const { return record_; }
  const char* userId() const { return user_id_; }

 private:
  UserRecord record_;
  bool attached_;
  UserId user_id_;
};

}  // namespace userfile

#endif  // KORVEN_USERFILE_USER_FILE_H_
