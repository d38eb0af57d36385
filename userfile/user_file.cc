#include "userfile/user_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "os/os.h"
#include "support/block_reader.h"
#include "support/bounded_string.h"
#include "support/fixed_text.h"
#include "support/time_value.h"

namespace userfile {
namespace {

constexpr char kEmptyUserId[] = "--------";

// The module's shared state, one for all UserFile objects.
struct ModuleState {
  bool configured = false;
  bool path_whole = false;  // the path was kept without a cut
  support::BoundedString path{support::BoundedString::kNoLimit};
  UserId id_prefix{};
  UserId reserved_id{};
  UserId record0_id{};
  os::FileHandle stream = os::kNoFile;
  std::unique_ptr<support::BlockReader> reader;
  std::int16_t attach_count = 0;
};

ModuleState& module() {
  static ModuleState state;
  return state;
}

std::int64_t (*clock_function)() = nullptr;

std::int64_t now() { return clock_function ? clock_function() : os::currentTime(); }

// Opens the user file for update; an existing file that cannot be opened
// for update is opened read-only; a missing one is created. A file that
// appears between the two steps is opened, never replaced.
os::FileHandle openUserFile(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    os::FileHandle file;
    os::OpenStatus status = os::openForUpdate(path, &file);
    if (status == os::OpenStatus::kOpened) return file;
    if (status == os::OpenStatus::kFailed) return os::openForReading(path);
    if (os::createNew(path, &file) == os::OpenStatus::kOpened) return file;
  }
  return os::kNoFile;
}

}  // namespace

void configure(const char* path, const char* id_prefix, const char* reserved_id,
               const char* record0_id) {
  ModuleState& state = module();
  state.path_whole = state.path.assign(path) == 0;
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
  state.path_whole = false;
  std::memset(state.id_prefix, 0, sizeof state.id_prefix);
  std::memset(state.reserved_id, 0, sizeof state.reserved_id);
  std::memset(state.record0_id, 0, sizeof state.record0_id);
  state.configured = false;
}

void releaseModule() { module().path.release(); }

void deriveUserId(UserId& out, std::int32_t n, const char* id_prefix,
                  const char* reserved_id, const char* record0_id) {
  if (n == -1) {
    support::copyFixedText(out, reserved_id, kIdWidth);
    return;
  }
  if (n == 0) {
    support::copyFixedText(out, record0_id, kIdWidth);
    return;
  }
  UserId prefix;
  support::copyFixedText(prefix, id_prefix, kIdWidth);
  std::size_t k = std::strlen(prefix);
  int number = static_cast<std::int16_t>(static_cast<std::uint32_t>(n) & 0xFFFF);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(kIdWidth - k), number);
  std::string whole = std::string(prefix) + digits;
  support::copyFixedText(out, whole.c_str(), kIdWidth);
}

void rollMonths(UserRecord& record, std::int16_t current_month) {
  int stamped = support::monthIndex(record.countersStamp());
  if (stamped + 1 == current_month) {
    record.setBlock(kLastMonthOffset, record.block(kThisMonthOffset));
    record.setBlock(kThisMonthOffset, CounterBlock{});
  } else if (stamped + 1 < current_month) {
    record.setBlock(kLastMonthOffset, CounterBlock{});
    record.setBlock(kThisMonthOffset, CounterBlock{});
  }
}

void setClockForTesting(std::int64_t (*clock)()) { clock_function = clock; }

UserFile::UserFile() : attached_(false), user_id_{} {
  attach();
  resetRecord();
}

UserFile::~UserFile() { detach(); }

void UserFile::attach() {
  ModuleState& state = module();
  if (attached_ || !state.configured) return;
  if (state.attach_count == 0 && state.stream == os::kNoFile && state.path_whole) {
    state.stream = openUserFile(state.path.c_str());
    if (state.stream != os::kNoFile) {
      state.reader = std::make_unique<support::BlockReader>(state.stream);
    }
  }
  if (state.stream == os::kNoFile) return;
  ++state.attach_count;
  attached_ = true;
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

int UserFile::readRecord(std::int32_t n, int mode) {
  attach();
  if (!attached_) return -1;
  std::int64_t offset = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(kRecordSize);
  std::int64_t got = module().reader->read(record_.bytes.data(), kRecordSize, offset);
  if (got != static_cast<std::int64_t>(kRecordSize)) {
    resetRecord();
    return -1;
  }
  if (record_.masked()) record_.applyMask();
  const ModuleState& state = module();
  deriveUserId(user_id_, n, state.id_prefix, state.reserved_id, state.record0_id);
  if (mode == 1) rollMonths(record_, support::monthIndex(now()));
  return 0;
}

void UserFile::resetRecord() {
  record_.makeEmpty(static_cast<std::int32_t>(now()));
  support::copyFixedText(user_id_, kEmptyUserId, kIdWidth);
}

}  // namespace userfile
