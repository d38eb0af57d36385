/*
 * Serves all UserFile objects from a single module state, which holds the path, the stream, its
 * read-ahead reader and the count of attachments. configure must come first, since an object
 * cannot attach without it. joinStream opens the stream and makes the reader for the first object,
 * and detach undoes both with the last. recordCount, fileSize and storedRecords attach by
 * themselves, so an object that could not attach tries again on each of these calls.
 */
#include "userfile/user_file.h"

#include <climits>
#include <memory>
#include <string>

#include "os/os.h"
#include "support/block_reader.h"
#include "support/bounded_string.h"

namespace userfile {
namespace {

// The module's shared state, one for all UserFile objects.
struct ModuleState {
  bool configured = false;
  support::BoundedString path;
  os::FileHandle stream = os::kNoFile;
  std::unique_ptr<support::BlockReader> reader;
  std::int16_t attach_count = 0;
  unsigned char record_mask = kRecordMask;
};

ModuleState& module() {
  static ModuleState state;
  return state;
}

// Opens the user file for reading into *file; with create, a missing one
// is created empty first, and a file that appears between the two steps
// is opened, never replaced. Returns how the last open ended.
os::OpenStatus openUserFile(const std::string& path, bool create, os::FileHandle* file) {
  os::OpenStatus status = os::OpenStatus::kMissing;
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = os::openForReading(path, file);
    if (status != os::OpenStatus::kMissing || !create) return status;
    // Creation also fails when the file has appeared since the open above; the second round then
    // opens it. If both rounds fail, the status is still kMissing.
    if (os::createNew(path, file) == os::OpenStatus::kOpened) return os::OpenStatus::kOpened;
  }
  *file = os::kNoFile;
  return status;
}

// attach's work: opens the file when this is the first attachment (with
// create as openUserFile takes it). Returns how the open ended, kOpened
// when the stream is open.
os::OpenStatus joinStream(bool create) {
  ModuleState& state = module();
  if (state.attach_count == 0 && state.stream == os::kNoFile) {
    os::OpenStatus status = openUserFile(state.path.c_str(), create, &state.stream);
    if (status != os::OpenStatus::kOpened) return status;
    state.reader = std::make_unique<support::BlockReader>(state.stream);
  }
  // The count goes up only with an open stream, so a failed join leaves nothing for detach to
  // undo.
  if (state.stream == os::kNoFile) return os::OpenStatus::kFailed;
  ++state.attach_count;
  return os::OpenStatus::kOpened;
}

}  // namespace

void configure(const char* path) {
  ModuleState& state = module();
  state.path.assign(path);
  state.configured = true;
}

void resetModule() {
  ModuleState& state = module();
  // The reader works on the stream, so it goes before the stream is closed.
  state.reader.reset();
  os::closeFile(state.stream);
  state.stream = os::kNoFile;
  state.attach_count = 0;
  state.path.release();
  state.configured = false;
  state.record_mask = kRecordMask;
}

void releaseModule() { module().path.release(); }

void setRecordMask(unsigned char mask) { module().record_mask = mask; }

unsigned char recordMask() { return module().record_mask; }

UserFile::UserFile() : record_{}, attached_(false) { attach(); }

UserFile::~UserFile() { detach(); }

void UserFile::attach() {
  if (attached_ || !module().configured) return;
  attached_ = joinStream(true) == os::OpenStatus::kOpened;
}

os::OpenStatus UserFile::attachExisting() {
  if (attached_) return os::OpenStatus::kOpened;
  if (!module().configured) return os::OpenStatus::kFailed;
  os::OpenStatus status = joinStream(false);
  attached_ = status == os::OpenStatus::kOpened;
  return status;
}

void UserFile::detach() {
  if (!attached_) return;
  ModuleState& state = module();
  if (state.attach_count-- == 1) {
    state.reader.reset();
    os::closeFile(state.stream);
    state.stream = os::kNoFile;
  }
  // joinStream opens the file only at a count of exactly 0, so a count that fell to -1 would block
  // every later first attachment.
  if (state.attach_count < 0) state.attach_count = 0;
  attached_ = false;
}

std::int32_t UserFile::recordCount() {
  attach();
  if (!attached_) return 0;
  std::int64_t size = os::fileSize(module().stream);
  if (size < 0) return 0;
  // A partial record at the end is not counted: with 2048-byte records, 4099 bytes give 2.
  std::int64_t count = size / static_cast<std::int64_t>(kRecordSize);
  return count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
}

std::int64_t UserFile::fileSize() {
  attach();
  return attached_ ? os::fileSize(module().stream) : -1;
}

std::int32_t UserFile::storedRecords(std::int32_t first, const unsigned char** bytes) {
  attach();
  if (!attached_) return 0;
  // Widened before multiplying: record 2000000 starts at byte 4096000000, beyond 32 bits.
  std::int64_t offset = static_cast<std::int64_t>(first) * static_cast<std::int64_t>(kRecordSize);
  support::BlockReader& reader = *module().reader;
  // A window too small for one record cannot serve a view, so one record is copied; a short read
  // counts as none.
  if (reader.windowSize() < kRecordSize) {
    if (reader.read(record_.data(), kRecordSize, offset) != static_cast<std::int64_t>(kRecordSize)) return 0;
    *bytes = record_.data();
    return 1;
  }
  std::size_t available = 0;
  *bytes = reader.view(kRecordSize, offset, &available);
  if (*bytes == nullptr) return 0;
  return static_cast<std::int32_t>(available / kRecordSize);
}

int UserFile::readError() const {
  const ModuleState& state = module();
  return attached_ && state.reader != nullptr ? state.reader->error() : 0;
}

}  // namespace userfile
