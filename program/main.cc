// korven: ranks the users of a KT board by one activity counter over one
// period, reading KT.BIN and ID.DAT from the directory that holds the
// program.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "os/os.h"
#include "program/korven.h"
#include "program/exit_status.h"
#include "program/texts.h"
#include "support/text_stream.h"

namespace {

support::TextStream* error_stream = nullptr;

// The thread that ends the run abnormally, once one has begun to.
std::atomic<std::thread::id> ending_thread{};

// Memory ran out where the tool cannot go on: the abnormal end. What the
// error stream holds goes out first, unless it shows each text at once (a
// terminal), when it holds nothing but the text being shown, whose
// character set may be what memory ran out for; the text itself is written
// straight to the error stream's file, with its line end as CR LF, so that
// it needs no memory and no stream, which may not exist yet. One thread
// ends the run: another that runs out of memory meanwhile (a thread of
// --all) waits here until the process ends, so that the text goes out once
// and the error stream is flushed by one thread alone; the one thread, should
// it run out again while it flushes, goes on to the text.
[[noreturn]] void abnormalEnd() {
  std::thread::id self = std::this_thread::get_id();
  std::thread::id ending;
  if (!ending_thread.compare_exchange_strong(ending, self)) {
    while (ending != self) std::this_thread::sleep_for(std::chrono::seconds(1));
  } else if (error_stream != nullptr && !error_stream->immediate()) {
    error_stream->flush();
  }
  std::size_t length = std::strlen(program::kAbnormalEnd) - 1;  // without the LF
  os::writeAll(os::kStandardError, program::kAbnormalEnd, length);
  os::writeAll(os::kStandardError, "\r\n", 2);
  std::_Exit(static_cast<int>(program::ExitStatus::kOutOfMemory));
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(abnormalEnd);
  os::prepareStandardStreams();
  // Each stream is decided on its own: a terminal is shown the texts, and
  // anything else gets their bytes.
  os::StreamKind out_kind = os::streamKind(os::kStandardOutput);
  os::StreamKind err_kind = os::streamKind(os::kStandardError);
  support::TextStream out(os::kStandardOutput, false, out_kind);
  support::TextStream err(os::kStandardError, err_kind != os::StreamKind::kFile, err_kind);
  error_stream = &err;
  program::ExitStatus status =
      program::runKorven(argc, argv, os::programPath(argc > 0 ? argv[0] : nullptr), out, err);
  return static_cast<int>(status);
}
