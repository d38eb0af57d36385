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

class BoundedStringAssignTest : public testing::TestWithParam<std::string> {};

TEST_P(BoundedStringAssignTest, KeepsTheWholeText) {
  const std::string& text = GetParam();
  BoundedString s;
  s.assign(text.c_str());
  EXPECT_EQ(s.length(), text.size());
  EXPECT_EQ(s.empty(), text.empty());
  EXPECT_EQ(heldText(s), text);
}

// 表 is 0x95 0x5C in Shift-JIS: a text is bytes, whatever characters they
// form. Paths longer than the system's 255 bytes of other texts are kept.
INSTANTIATE_TEST_SUITE_P(Cases, BoundedStringAssignTest,
                         testing::Values(std::string(255, 'z'), std::string(256, 'y'), std::string(300, 'x'),
                                         std::string(5000, 'q'), "C:\\BBS", "",
                                         std::string(254, 'a') + "\x95\x5C", "A"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return unit::caseName(info.param);
                         });

TEST(BoundedStringTest, ShorterTextReplacesALongerOne) {
  BoundedString s;
  s.assign(std::string(200, 'L').c_str());
  s.assign("AB");
  EXPECT_EQ(s.length(), 2u);
  EXPECT_EQ(heldText(s), "AB");
  s.assign("");
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(heldText(s), "");
}

TEST(BoundedStringTest, ReleaseLeavesTheEmptyText) {
  BoundedString s;
  s.assign("ID.DAT");
  s.release();
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(heldText(s), "");
  s.release();  // releasing twice is harmless
  EXPECT_EQ(heldText(s), "");
  s.assign("KT.BIN");
  EXPECT_EQ(heldText(s), "KT.BIN");
}

}  // namespace
}  // namespace support
