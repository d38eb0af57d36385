// Reading the user file a read-ahead window of records at a time, in
// place. The module keeps one shared stream on the file, opened by the
// first UserFile object that attaches and closed when the last one
// detaches. The records' fields are decoded where they lie (StoredRecord,
// UserIds, MonthRoll). Nothing is ever written to the file.
#ifndef KORVEN_USERFILE_USER_FILE_H_
#define KORVEN_USERFILE_USER_FILE_H_

#include <array>
#include <cstdint>

#include "os/os.h"
#include "userfile/user_record.h"

namespace userfile {

// The user file's name, in the home directory.
inline constexpr char kUserFileName[] = "ID.DAT";

// Sets the module's path and marks it configured. Opens nothing.
void configure(const char* path);

// Puts the module in its initial state: empty path, not configured, no
// stream, attach count 0, the record mask the program is built with.
// REQUIRES: no UserFile object is attached.
void resetModule();

// The mask that masked records are unmasked with, from now on: kRecordMask
// until it is set (--mask), and again after resetModule.
void setRecordMask(unsigned char mask);
unsigned char recordMask();

// The module's exit step: releases the path's buffer (the stream is closed
// by the last detach, never here).
void releaseModule();

class UserFile {
 public:
  // Attaches when the module is configured.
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

  // The stored bytes (masked as the file holds them, not rolled over) of
  // the whole records from record first on that one read-ahead window
  // holds, in place, so that a scan of the file in order copies nothing:
  // *bytes is set to record first and the number of records is returned,
  // 0 when no whole record first could be read. The bytes stay valid until
  // the next call. When the window's memory could not be had, record first
  // alone is read into the object's own buffer. After 0, readError() tells
  // a failed read from the end of the file.
  std::int32_t storedRecords(std::int32_t first, const unsigned char** bytes);

  // The system's error number when the last storedRecords found no whole
  // record because the system failed to read the file; 0 when it succeeded
  // or met the end of the file, or the object is not attached.
  int readError() const;

 private:
  std::array<unsigned char, kRecordSize> record_;  // a record, without a window
  bool attached_;
};

}  // namespace userfile

#endif  // KORVEN_USERFILE_USER_FILE_H_
