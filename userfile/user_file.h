// The user file, ID.DAT: one open file, read a read-ahead window of records
// at a time, in place, with the mask that its masked records are unmasked
// with. The records' fields are decoded where they lie (StoredRecord,
// UserIds, MonthRoll). Nothing is ever written to the file.
#ifndef KORVEN_USERFILE_USER_FILE_H_
#define KORVEN_USERFILE_USER_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "os/os.h"
#include "support/read_window.h"
#include "userfile/user_record.h"

namespace userfile {

// The user file's name, in the home directory.
inline constexpr char kUserFileName[] = "ID.DAT";

class UserFile {
 public:
  // The user file at path, whose masked records are unmasked with mask.
  // Opens nothing.
  UserFile(std::string path, unsigned char mask);
  ~UserFile();
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  // Opens the file for reading; with may_create, a missing one is created
  // empty first (a file that exists is never touched, and one that appears
  // between the two steps is opened). Returns kOpened; kMissing when no
  // file of that name exists and may_create is false; kFailed when it can
  // be neither opened nor created, or is not a regular file.
  // REQUIRES: not open yet.
  os::OpenStatus open(bool may_create);

  // The mask of the masked records, as the object was made with.
  unsigned char mask() const { return mask_; }

  // The number of whole records in the size that the system states for
  // the file: 0 when it states none, or the file is not open. Only a
  // forecast: the file may change while it is read, and some files (those
  // of /proc) state a size of 0 and hold more.
  std::int32_t statedRecords() const;

  // The stored bytes (masked as the file holds them, not rolled over) of
  // the whole records from record first on that one read-ahead window
  // holds, in place, so that a scan of the file in order copies nothing:
  // *bytes is set to record first and the number of records is returned,
  // 0 when no whole record first could be read (or the file is not open).
  // The bytes stay valid until the next call. After 0, readError() tells a
  // failed read from the end of the file, and partialBytes() says how much
  // of a record the file holds at record first.
  std::int32_t storedRecords(std::int32_t first, const unsigned char** bytes);

  // The bytes that the last storedRecords found at record first when they
  // were no whole record (fewer than kRecordSize: the part of a record at
  // the end of the file, or before a read that failed); 0 after it found
  // whole records.
  std::size_t partialBytes() const { return partial_; }

  // The system's error number when the last storedRecords found no whole
  // record because the system failed to read the file; 0 when it succeeded
  // or met the end of the file, or the file is not open.
  int readError() const;

 private:
  bool isOpen() const { return file_ != os::kNoFile; }

  std::string path_;
  unsigned char mask_;
  os::FileHandle file_ = os::kNoFile;
  std::unique_ptr<support::ReadWindow> window_;  // while the file is open
  std::size_t partial_ = 0;
};

}  // namespace userfile

#endif  // KORVEN_USERFILE_USER_FILE_H_
