// korven: ranks the users of a KT board by one activity counter over one
// period, reading KT.BIN and ID.DAT from the directory that holds the
// program.
#include <cstdlib>
#include <new>

#include "os/os.h"
#include "ranking/korven.h"
#include "ranking/ranking.h"
#include "ranking/texts.h"
#include "support/text_stream.h"

namespace {

support::TextStream* error_stream = nullptr;

// Memory ran out where the tool cannot go on: the abnormal end.
[[noreturn]] void abnormalEnd() {
  if (error_stream != nullptr) error_stream->put(ranking::kAbnormalEnd).flush();
  std::_Exit(ranking::kAbnormalStatus);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(abnormalEnd);
  os::prepareStandardStreams();
  support::TextStream out(os::kStandardOutput, false);
  support::TextStream err(os::kStandardError, os::isTerminal(os::kStandardError));
  error_stream = &err;
  return ranking::runKorven(argc, argv, os::programPath(argc > 0 ? argv[0] : nullptr), out, err);
}
