// Memory that cannot be had at the points where korven's run once failed
// for want of it although it needed none: the steps after the report has
// gone out, which once took memory to release the texts they held. The
// memory is refused by the preloaded fault library (tests/fault_shim.cc).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/harness.h"

namespace {

using harness::BoardDir;
using harness::Result;

// The environment of a run whose fault is fault (as KORVEN_FAULT_CALL has it).
std::vector<std::string> faulted(const std::string& fault) {
  return {std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM, "KORVEN_FAULT_CALL=" + fault,
          // The preloaded library comes before the sanitizers' runtime.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

// ---------------------------------------------------------------------------
// Once the report has begun to go out, nothing is left that needs memory:
// a JSON document, which goes out as it is made, and a text report, which
// goes out at the end, are whole with status 0 when every allocation after
// the first write to standard output fails.

TEST(MemoryAfterTheReport, IsNotNeeded) {
  KORVEN_SKIP_ON_WINDOWS("the memory is refused by a library preloaded into a POSIX program");
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  const std::vector<std::string> runs[] = {{"--json", "--all", "-l"}, {"--all", "-m"}, {"w", "-l"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(testing::Message() << args[0] << " " << args[1]);
    harness::Run plain;
    plain.args = args;
    plain.fake_time = fixtures::kPinnedTime;  // the JSON document's moment
    Result normal = dir.run(plain);
    ASSERT_EQ(normal.status, 0);
    for (const char* fault : {"malloc:out+:ENOMEM", "calloc:out+:ENOMEM", "realloc:out+:ENOMEM"}) {
      SCOPED_TRACE(fault);
      harness::Run run = plain;
      // The library's own clock, so that nothing else is preloaded.
      run.fake_time.clear();
      run.env = faulted(fault);
      run.env.push_back("KORVEN_FAULT_NOW=" + std::to_string(fixtures::kPinnedNow));
      harness::expectResult(dir.run(run), normal.out, normal.err, 0);
    }
  }
}

}  // namespace
