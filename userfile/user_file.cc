/*
 * Reads fixed-size records in place through a window over one open file. Until open has set up the
 * handle and the window, the reading calls return 0. A scan advances first by the count
 * storedRecords returned.
 */
#include "userfile/user_file.h"

#include <climits>
#include <utility>

namespace userfile {

UserFile::UserFile(std::string path, unsigned char mask) : path_(std::move(path)), mask_(mask) {}

UserFile::~UserFile() {
  // The window was made on file_, so it goes before the handle is closed.
  window_.reset();
  os::closeFile(file_);
}

os::OpenStatus UserFile::open(bool may_create) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    os::OpenStatus status = os::openForReading(path_, &file_);
    if (status == os::OpenStatus::kMissing && may_create &&
        os::createNew(path_, &file_) != os::OpenStatus::kOpened) {
      continue;  // not created: perhaps made meanwhile by another, so opened once more
    }
    // A file that createNew has just opened passes this check, though its status is still
    // kMissing.
    if (status == os::OpenStatus::kFailed || (status == os::OpenStatus::kMissing && !may_create)) {
      file_ = os::kNoFile;
      return status;
    }
    window_ = std::make_unique<support::ReadWindow>(file_);
    return os::OpenStatus::kOpened;
  }
  file_ = os::kNoFile;
  return os::OpenStatus::kFailed;
}

std::int32_t UserFile::statedRecords() const {
  std::int64_t size = 0;
  if (!isOpen() || !os::fileSize(file_, &size)) return 0;
  std::int64_t count = size / static_cast<std::int64_t>(kRecordSize);
  return count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
}

std::int32_t UserFile::storedRecords(std::int32_t first, const unsigned char** bytes) {
  partial_ = 0;
  if (!isOpen() || first < 0) return 0;
  // Widened before multiplying: record 1048576 starts at byte 2^31, past a 32-bit int.
  std::int64_t offset = static_cast<std::int64_t>(first) * static_cast<std::int64_t>(kRecordSize);
  std::size_t available = window_->view(offset, kRecordSize, bytes);
  if (available < kRecordSize) {
    partial_ = available;
    return 0;
  }
  // Rounds down: 5000 bytes give 2 records, and the cut one is left for a call that starts at it.
  return static_cast<std::int32_t>(available / kRecordSize);
}

int UserFile::readError() const { return window_ != nullptr ? window_->error() : 0; }

}  // namespace userfile
