#include "userfile/user_file.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "os/os.h"
#include "support/block_reader.h"
#include "support/bounded_string.h"
#include "support/fixed_text.h"
#include "userfile/clock.h"
#include "userfile/month_roll.h"

namespace userfile {
namespace {

constexpr char kEmptyUserId[] = "--------";

// The module's shared state, one for all UserFile objects.
struct ModuleState {
  bool configured = false;
  support::BoundedString path;
  UserId id_prefix{};
  UserId reserved_id{};
  UserId record0_id{};
  os::FileHandle stream = os::kNoFile;
  std::unique_ptr<support::BlockReader> reader;
  std::int16_t attach_count = 0;
  unsigned char record_mask = kRecordMask;
};

ModuleState& module() {
  static ModuleState state;
  return state;
}

// Brings the monthly blocks of record, read whole, up to the current month
// as roll says.
void applyRoll(Roll roll, UserRecord* record) {
  switch (roll) {
    case Roll::kMove:
      record->setBlock(kLastMonthOffset, record->block(kThisMonthOffset));
      record->setBlock(kThisMonthOffset, CounterBlock{});
      break;
    case Roll::kClear:
      record->setBlock(kLastMonthOffset, CounterBlock{});
      record->setBlock(kThisMonthOffset, CounterBlock{});
      break;
    case Roll::kKeep:
      break;
  }
}

// Opens the user file for reading into *file; with create, a missing one
// is created empty first, and a file that appears between the two steps
// is opened, never replaced. Returns how the last open ended.
os::OpenStatus openUserFile(const std::string& path, bool create, os::FileHandle* file) {
  os::OpenStatus status = os::OpenStatus::kMissing;
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = os::openForReading(path, file);
    if (status != os::OpenStatus::kMissing || !create) return status;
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
  if (state.stream == os::kNoFile) return os::OpenStatus::kFailed;
  ++state.attach_count;
  return os::OpenStatus::kOpened;
}

}  // namespace

void configure(const char* path, const char* id_prefix, const char* reserved_id,
               const char* record0_id) {
  ModuleState& state = module();
  state.path.assign(path);
  support::copyFixedText(state.id_prefix, id_prefix, kIdWidth);
  support::copyFixedText(state.reserved_id, reserved_id, kIdWidth);
  support::copyFixedText(state.record0_id, record0_id, kIdWidth);
  state.configured = true;
}

void resetModule() {
  ModuleState& state = module();
  state.reader.reset();
  os::closeFile(state.stream);
  state.stream = os::kNoFile;
  state.attach_count = 0;
  state.path.release();
  std::memset(state.id_prefix, 0, sizeof state.id_prefix);
  std::memset(state.reserved_id, 0, sizeof state.reserved_id);
  std::memset(state.record0_id, 0, sizeof state.record0_id);
  state.configured = false;
  state.record_mask = kRecordMask;
}

void releaseModule() { module().path.release(); }

void setRecordMask(unsigned char mask) { module().record_mask = mask; }

unsigned char recordMask() { return module().record_mask; }

UserFile::UserFile() : attached_(false), user_id_{} {
  attach();
  resetRecord();
}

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
  if (state.attach_count < 0) state.attach_count = 0;
  attached_ = false;
}

std::int32_t UserFile::recordCount() {
  attach();
  if (!attached_) return 0;
  std::int64_t size = os::fileSize(module().stream);
  if (size < 0) return 0;
  std::int64_t count = size / static_cast<std::int64_t>(kRecordSize);
  return count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
}

std::int64_t UserFile::fileSize() {
  attach();
  return attached_ ? os::fileSize(module().stream) : -1;
}

int UserFile::readRecord(std::int32_t n, ReadMode mode) {
  attach();
  if (!attached_) return -1;
  std::int64_t offset = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(kRecordSize);
  std::int64_t got = module().reader->read(record_.bytes.data(), kRecordSize, offset);
  if (got != static_cast<std::int64_t>(kRecordSize)) {
    resetRecord();
    return -1;
  }
  // The fields as a record read in place gives them: the counters stamp
  // for the roll-over, read before the record is unmasked, and the mask.
  const ModuleState& state = module();
  StoredRecord stored(record_.bytes.data(), state.record_mask);
  Roll roll = mode == ReadMode::kRollOver ? MonthRoll().of(stored.countersStamp()) : Roll::kKeep;
  if (stored.masked()) record_.applyMask(state.record_mask);
  UserIds(state.id_prefix, state.reserved_id, state.record0_id).of(user_id_, n);
  applyRoll(roll, &record_);
  return 0;
}

std::int32_t UserFile::storedRecords(std::int32_t first, const unsigned char** bytes) {
  attach();
  if (!attached_) return 0;
  std::int64_t offset = static_cast<std::int64_t>(first) * static_cast<std::int64_t>(kRecordSize);
  support::BlockReader& reader = *module().reader;
  if (reader.windowSize() < kRecordSize) {
    if (reader.read(record_.bytes.data(), kRecordSize, offset) != static_cast<std::int64_t>(kRecordSize)) {
      return 0;
    }
    *bytes = record_.bytes.data();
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

void UserFile::resetRecord() {
  record_.makeEmpty(static_cast<std::int32_t>(currentTime()));
  support::copyFixedText(user_id_, kEmptyUserId, kIdWidth);
}

}  // namespace userfile
