// The host's system record, the first 2048 bytes of KT.BIN, and the home
// directory: the directory that holds the program, where KT.BIN and
// ID.DAT are looked for. The tool uses three user ID settings of it.
#ifndef KORVEN_SYSFILE_SYSTEM_RECORD_H_
#define KORVEN_SYSFILE_SYSTEM_RECORD_H_

#include <array>
#include <cstddef>
#include <string>

#include "support/bounded_string.h"

namespace sysfile {

inline constexpr char kSystemFileName[] = "KT.BIN";

inline constexpr std::size_t kSystemRecordSize = 2048;
inline constexpr std::size_t kRecord0IdOffset = 414;
inline constexpr std::size_t kReservedIdOffset = 423;
inline constexpr std::size_t kIdPrefixOffset = 432;
inline constexpr std::size_t kIdFieldSize = 9;

class SystemRecord {
 public:
  // Clears the record image and takes the home directory from the
  // program's own path. An empty program path leaves
  // the home directory unknown: then no file is looked for anywhere.
  explicit SystemRecord(const std::string& program_path);
  SystemRecord(const SystemRecord&) = delete;
  SystemRecord& operator=(const SystemRecord&) = delete;

  // Reads the record from KT.BIN in the home directory. Returns 0 when a
  // whole record was read, -1 when the home directory is unknown, the file
  // cannot be opened, is not a regular file or holds fewer than 2048 bytes
  // (the ID settings are then not to be used).
  int loadSystemRecord();

  // The path of name in the home directory.
  std::string systemFilePath(const char* name) const;

  // The ID settings; each field holds up to 8 characters, NUL-terminated
  // only when shorter.
  const char* record0Id() const { return field(kRecord0IdOffset); }
  const char* reservedId() const { return field(kReservedIdOffset); }
  const char* idPrefix() const { return field(kIdPrefixOffset); }

  const support::BoundedString& homeDirectory() const { return home_; }
  // The exit step: releases the home directory's buffer.
  void releaseHomeDirectory() { home_.release(); }

 private:
  const char* field(std::size_t offset) const { return reinterpret_cast<const char*>(&image_[offset]); }

  std::array<unsigned char, kSystemRecordSize> image_{};
  support::BoundedString home_;
  bool home_known_;
};

}  // namespace sysfile

#endif  // KORVEN_SYSFILE_SYSTEM_RECORD_H_
