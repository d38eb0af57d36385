// --mask=N, the record mask of one run: a board whose host masks its
// records with another byte than the one korven is built with (or with
// 0x00, or not at all, or some records and not others) is ranked as the
// same users on a board of the built-in mask, in every mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board_fixtures.h"
#include "tests/case_name.h"
#include "tests/harness.h"
#include "tools/board.h"

namespace {

using harness::BoardDir;

// Ten users, each with values in every block, stamped this month.
board::Board tenUsers() {
  using fixtures::counts;
  board::Board b;
  for (int i = 0; i < 10; ++i) {
    b.users.push_back(
        fixtures::userWith("user" + std::to_string(i), {.total = counts(100 + 7 * i, 3600 + 61 * i),
                                                        .this_month = counts(10 + i, 600 + i),
                                                        .last_month = counts(20 - i, 120 * i)}));
  }
  return b;
}

struct MaskCase {
  std::string name;
  int written_with;                       // the host's mask, or -1: every record plain
  bool mixed;                             // every third record plain
  std::vector<std::string> mask_options;  // what names that mask on the command line
};

class RunMask : public ::testing::TestWithParam<MaskCase> {};

// The same command lines on the board as the host wrote it, with --mask,
// and on the same users written with the built-in mask, without it.
TEST_P(RunMask, RanksAsTheBuiltInMaskDoes) {
  const MaskCase& c = GetParam();
  board::Board users = tenUsers();
  if (c.written_with < 0 || c.mixed) {
    for (std::size_t i = 0; i < users.users.size(); ++i) {
      if (c.written_with < 0 || i % 3 == 0) users.users[i].masked = false;
    }
  }
  BoardDir host;
  host.write("KT.BIN", board::encodeSystemFile(users.system));
  host.write("ID.DAT", board::encodeUserFile(users, static_cast<unsigned char>(c.written_with & 0xFF)));
  BoardDir built_in;
  built_in.writeBoard(users);
  const std::vector<std::vector<std::string>> lines = {{"w", "-m"},
                                                       {"t", "-a"},
                                                       {"r", "-l"},
                                                       {"--all", "-t"},
                                                       {"--json", "c", "-t"},
                                                       {"--top=3", "a", "-m"},
                                                       {"--json", "--all", "-m"}};
  for (const std::string& mask : c.mask_options) {
    for (const std::vector<std::string>& line : lines) {
      std::vector<std::string> args = {mask};
      args.insert(args.end(), line.begin(), line.end());
      SCOPED_TRACE(mask + " " + line[0] + " " + line[1]);
      harness::Run with_mask;
      with_mask.args = args;
      with_mask.fake_time = fixtures::kPinnedTime;
      harness::Run without;
      without.args = line;
      without.fake_time = fixtures::kPinnedTime;
      harness::Result want = built_in.run(without);
      ASSERT_EQ(want.status, 0);
      harness::expectResult(host.run(with_mask), want.out, want.err, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, RunMask,
    ::testing::Values(
        MaskCase{"Mask3C", 0x3C, false, {"--mask=0x3C", "--mask=0x3c", "--mask=60", "--mask=060"}},
        MaskCase{"Mask00", 0x00, false, {"--mask=0", "--mask=0x00"}},
        MaskCase{"MaskBuiltIn", 0x5A, false, {"--mask=0x5A", "--mask=90"}},
        MaskCase{"MaskFF", 0xFF, false, {"--mask=255", "--mask=0XFF"}},
        MaskCase{"Plain", -1, false, {"--mask=0x3C", "--mask=0"}},
        MaskCase{"Mixed3C", 0x3C, true, {"--mask=0x3C"}}),
    unit::NamedBy<&MaskCase::name>());

// Without --mask a board of another mask is ranked from garbage, as a sysop
// who tries it sees: the counters read are not the users'.
TEST(RunMask, BuiltInMaskMisreadsAnotherMasksBoard) {
  board::Board users = tenUsers();
  BoardDir host;
  host.write("KT.BIN", board::encodeSystemFile(users.system));
  host.write("ID.DAT", board::encodeUserFile(users, 0x3C));
  BoardDir built_in;
  built_in.writeBoard(users);
  harness::Run run;
  run.args = {"w", "-t"};
  run.fake_time = fixtures::kPinnedTime;
  harness::Result want = built_in.run(run);
  harness::Result misread = host.run(run);
  EXPECT_EQ(misread.status, 0);
  EXPECT_NE(misread.out, want.out);
  run.args = {"--mask=0x3C", "w", "-t"};
  EXPECT_EQ(host.run(run).out, want.out);
}

}  // namespace
