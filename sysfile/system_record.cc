/*
 * Takes the home directory from the program's path at construction; each load then fills the
 * record image with one read at offset 0.
 */
#include "sysfile/system_record.h"

#include "os/os.h"
#include "support/path.h"

namespace sysfile {

// A known path without a separator can also give an empty home_, so a flag marks the unknown home.
SystemRecord::SystemRecord(const std::string& program_path)
    : home_(support::programDirectory(program_path)), home_known_(!program_path.empty()) {}

std::string SystemRecord::systemFilePath(const char* name) const { return support::joinPath(home_, name); }

Loaded SystemRecord::loadSystemRecord() {
  if (!home_known_) return {LoadStatus::kNoHomeDirectory};
  os::FileHandle file;
  switch (os::openForReading(systemFilePath(kSystemFileName), &file)) {
    case os::OpenStatus::kOpened: break;
    case os::OpenStatus::kMissing: return {LoadStatus::kMissing};
    case os::OpenStatus::kFailed: return {LoadStatus::kCannotOpen};
  }
  int error = 0;
  std::size_t got = os::readAt(file, image_.data(), image_.size(), 0, &error);
  os::closeFile(file);
  // Tested before the count, or a failed read could pass for kShort.
  if (error != 0) return {LoadStatus::kReadFailed, error};
  if (got != kSystemRecordSize) return {LoadStatus::kShort};
  return {LoadStatus::kLoaded};
}

}  // namespace sysfile
