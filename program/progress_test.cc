// The progress indicator on an error stream that is no terminal: the
// texts of every record number in order, gathered a block at a time, with
// nothing lost or added where a block is handed on, where the numbers grow
// a digit, at a flush and when the indicator goes.
#include "program/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "os/os_testing.h"
#include "support/text_stream.h"

namespace program {
namespace {

// The texts of the numbers from to to - 1, as the original wrote them.
std::string texts(int from, int to) {
  std::string want;
  for (int n = from; n < to; ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "\r#%04d", n);
    want += text;
  }
  return want;
}

// Counts of texts either side of where the first block is handed on (680
// texts of 6 bytes leave less room than one text takes), many blocks, and
// the numbers of five and six digits, whose texts stop falling on the
// blocks' edges.
TEST(Progress, WritesEveryTextAcrossBlocks) {
  for (int count : {0, 1, 680, 681, 682, 683, 700, 10'001, 100'001}) {
    SCOPED_TRACE(testing::Message() << count << " texts");
    std::string err;
    {
      support::TextStream stream(os::captureForTesting(&err), false);
      ASSERT_FALSE(stream.immediate());
      {
        Progress progress(stream);
        for (int n = 0; n < count; ++n) progress.writeAndCount();
      }
      stream.flush();
    }
    EXPECT_TRUE(err == texts(0, count)) << err.size() << " bytes, " << texts(0, count).size() << " due";
  }
}

// A flush hands on what is held, and the count goes on from there.
TEST(Progress, FlushHandsOnWhatIsHeld) {
  std::string err;
  support::TextStream stream(os::captureForTesting(&err), false);
  Progress progress(stream);
  for (int n = 0; n < 700; ++n) progress.writeAndCount();
  progress.flush();
  stream.flush();
  EXPECT_TRUE(err == texts(0, 700)) << err.size() << " bytes";
  progress.flush();  // nothing held: nothing more
  stream.flush();
  EXPECT_EQ(err.size(), texts(0, 700).size());
  progress.writeAndCount();
  progress.flush();
  stream.flush();
  EXPECT_TRUE(err == texts(0, 701)) << err.size() << " bytes";
}

}  // namespace
}  // namespace program
