// The host's system record, the first 2048 bytes of KT.BIN, and the home
// directory: the directory that holds the program, where KT.BIN and
// ID.DAT are looked for. The tool uses three user ID settings of it.
#ifndef KORVEN_SYSFILE_SYSTEM_RECORD_H_
#define KORVEN_SYSFILE_SYSTEM_RECORD_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace sysfile {

inline constexpr char kSystemFileName[] = "KT.BIN";

inline constexpr std::size_t kSystemRecordSize = 2048;
inline constexpr std::size_t kRecord0IdOffset = 414;
inline constexpr std::size_t kReservedIdOffset = 423;
inline constexpr std::size_t kIdPrefixOffset = 432;
inline constexpr std::size_t kIdFieldSize = 9;
// The most bytes of an ID setting: a field's bytes up to its first NUL.
inline constexpr std::size_t kIdSettingLength = 8;

// How a load of the system record ended.
enum class LoadStatus {
  kLoaded,           // a whole record was read
  kNoHomeDirectory,  // the home directory is unknown: nothing was looked for
  kMissing,          // no KT.BIN in the home directory
  kCannotOpen,       // KT.BIN cannot be opened, or is not a regular file
  kShort,            // KT.BIN ends before 2048 bytes
  kReadFailed,       // the system failed the read: Loaded::error says why
};

struct Loaded {
  LoadStatus status = LoadStatus::kLoaded;
  int error = 0;  // the system's error number of kReadFailed; 0 otherwise
};

class SystemRecord {
 public:
  // Clears the record image and takes the home directory from the
  // program's own path. An empty program path leaves
  // the home directory unknown: then no file is looked for anywhere.
  explicit SystemRecord(const std::string& program_path);
  SystemRecord(const SystemRecord&) = delete;
  SystemRecord& operator=(const SystemRecord&) = delete;

  // Reads the record from KT.BIN in the home directory, and says how that
  // went: kLoaded when a whole record was read; else what went wrong, of
  // the one attempt made (the ID settings are then not to be used).
  Loaded loadSystemRecord();

  // The path of name in the home directory.
  std::string systemFilePath(const char* name) const;

  // The ID settings: each field's bytes up to its first NUL, at most
  // kIdSettingLength. They point into this object.
  std::string_view record0Id() const { return setting(kRecord0IdOffset); }
  std::string_view reservedId() const { return setting(kReservedIdOffset); }
  std::string_view idPrefix() const { return setting(kIdPrefixOffset); }

  const std::string& homeDirectory() const { return home_; }

 private:
  std::string_view setting(std::size_t offset) const {
    const char* field = reinterpret_cast<const char*>(&image_[offset]);
    return std::string_view(field, strnlen(field, kIdSettingLength));
  }

  std::array<unsigned char, kSystemRecordSize> image_{};
  std::string home_;
  bool home_known_;
};

}  // namespace sysfile

#endif  // KORVEN_SYSFILE_SYSTEM_RECORD_H_
