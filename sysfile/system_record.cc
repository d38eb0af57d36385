#include "sysfile/system_record.h"

#include "os/os.h"
#include "support/path.h"

namespace sysfile {

SystemRecord::SystemRecord(const std::string& program_path)
    : home_(support::programDirectory(program_path)), home_known_(!program_path.empty()) {}

std::string SystemRecord::systemFilePath(const char* name) const { return support::joinPath(home_, name); }

bool SystemRecord::loadSystemRecord() {
  std::string path = systemFilePath(kSystemFileName);
  os::FileHandle file;
  if (!home_known_ || os::openForReading(path, &file) != os::OpenStatus::kOpened) return false;
  std::int64_t got = os::readAt(file, image_.data(), image_.size(), 0);
  os::closeFile(file);
  return got == static_cast<std::int64_t>(kSystemRecordSize);
}

}  // namespace sysfile
