#include "support/bounded_string.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/case_name.h"

namespace support {
namespace {

// The text held, checked against the length: exactly length bytes and the
// NUL right behind them.
std::string heldText(const BoundedString& s) {
  EXPECT_NE(s.c_str(), nullptr);
  EXPECT_EQ(s.c_str()[s.length()], '\0');
  EXPECT_EQ(std::strlen(s.c_str()), s.length());
  return std::string(s.c_str(), s.length());
}

TEST(BoundedStringTest, StartsEmpty) {
  BoundedString s;
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.length(), 0u);
  EXPECT_EQ(heldText(s), "");
}

struct AssignCase {
  std::size_t limit;
  std::string text;
  std::string kept;
  int status;
};

class BoundedStringAssignTest : public testing::TestWithParam<AssignCase> {};

TEST_P(BoundedStringAssignTest, KeepsTextUpToTheLimit) {
  const AssignCase& c = GetParam();
  BoundedString s(c.limit);
  EXPECT_EQ(s.assign(c.text.c_str()), c.status);
  EXPECT_EQ(s.length(), c.kept.size());
  EXPECT_EQ(s.empty(), c.kept.empty());
  EXPECT_EQ(heldText(s), c.kept);
}

// 表 is 0x95 0x5C in Shift-JIS; the limit counts bytes, so a cut may split it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedStringAssignTest,
    testing::Values(AssignCase{255, std::string(300, 'x'), std::string(255, 'x'), -1},
                    AssignCase{255, std::string(256, 'y'), std::string(255, 'y'), -1},
                    AssignCase{255, std::string(255, 'z'), std::string(255, 'z'), 0},
                    AssignCase{255, "C:\\BBS", "C:\\BBS", 0},
                    AssignCase{255, "", "", 0},
                    AssignCase{255, std::string(254, 'a') + "\x95\x5C", std::string(254, 'a') + "\x95", -1},
                    AssignCase{8, "ABCDEFGHIJ", "ABCDEFGH", -1},
                    AssignCase{0, "A", "", -1},
                    AssignCase{BoundedString::kNoLimit, std::string(300, 'p'), std::string(300, 'p'), 0},
                    AssignCase{BoundedString::kNoLimit, std::string(5000, 'q'), std::string(5000, 'q'), 0}),
    [](const testing::TestParamInfo<AssignCase>& info) {
      const AssignCase& c = info.param;
      std::string limit = c.limit == BoundedString::kNoLimit ? "None" : std::to_string(c.limit);
      return "Limit" + limit + "_" + unit::caseName(c.text);
    });

TEST(BoundedStringTest, CutKeepsTheFirstBytes) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('A' + i % 26);
  BoundedString s;
  EXPECT_EQ(s.assign(text.c_str()), -1);
  EXPECT_EQ(heldText(s), text.substr(0, 255));
}

TEST(BoundedStringTest, ShorterTextReplacesALongerOne) {
  BoundedString s;
  ASSERT_EQ(s.assign(std::string(200, 'L').c_str()), 0);
  EXPECT_EQ(s.assign("AB"), 0);
  EXPECT_EQ(s.length(), 2u);
  EXPECT_EQ(heldText(s), "AB");
  EXPECT_EQ(s.assign(""), 0);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(heldText(s), "");
}

TEST(BoundedStringTest, ReleaseLeavesTheEmptyText) {
  BoundedString s;
  ASSERT_EQ(s.assign("ID.DAT"), 0);
  s.release();
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(heldText(s), "");
  s.release();  // releasing twice is harmless
  EXPECT_EQ(heldText(s), "");
  EXPECT_EQ(s.assign("KT.BIN"), 0);
  EXPECT_EQ(heldText(s), "KT.BIN");
}

}  // namespace
}  // namespace support
