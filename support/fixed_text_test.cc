#include "support/fixed_text.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/case_name.h"

namespace support {
namespace {

struct CopyCase {
  std::size_t width;
  std::string text;
  std::string field;  // all width + 1 bytes of the field afterwards
};

class CopyFixedTextTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyFixedTextTest, FillsTheWholeFieldAndNothingMore) {
  const CopyCase& c = GetParam();
  ASSERT_EQ(c.field.size(), c.width + 1);
  // The field sits in a larger buffer of 0xEE bytes, so stale bytes left
  // behind the text and writes beyond field[width] both show.
  std::string buffer(c.width + 3, '\xEE');
  copyFixedText(buffer.data() + 1, c.text, c.width);
  EXPECT_EQ(buffer.substr(1, c.width + 1), c.field);
  EXPECT_EQ(buffer[0], '\xEE');
  EXPECT_EQ(buffer[c.width + 2], '\xEE');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFixedTextTest,
    testing::Values(CopyCase{8, "ABCDEFGHIJ", std::string("ABCDEFGH\0", 9)},
                    CopyCase{8, "AB", std::string("AB\0\0\0\0\0\0\0", 9)},
                    CopyCase{8, "ABCDEFGH", std::string("ABCDEFGH\0", 9)},
                    CopyCase{8, "ABCDEFG", std::string("ABCDEFG\0\0", 9)},
                    CopyCase{8, "", std::string(9, '\0')}, CopyCase{0, "AB", std::string(1, '\0')},
                    // A handle of 18 bytes: Shift-JIS bytes are copied as bytes.
                    CopyCase{18, "\x95\x5C\x8E\xA6\x96\xBC",
                             std::string("\x95\x5C\x8E\xA6\x96\xBC", 6) + std::string(13, '\0')},
                    CopyCase{18, std::string(20, '\x82'), std::string(18, '\x82') + std::string(1, '\0')},
                    // An ID setting of KT.BIN: up to its first NUL, or all nine bytes.
                    CopyCase{9, std::string("SYSOP\0XY\0", 9), std::string("SYSOP\0\0\0\0\0", 10)},
                    CopyCase{9, "ABCDEFGHI", std::string("ABCDEFGHI\0", 10)},
                    CopyCase{4, "\x95\x5C\x95\x5C", std::string("\x95\x5C\x95\x5C\0", 5)}),
    [](const testing::TestParamInfo<CopyCase>& info) {
      return "Width" + std::to_string(info.param.width) + "_" + unit::caseName(info.param.text);
    });

TEST(CopyFixedTextTest, ReadsNoMoreThanTheTextOrWidthBytes) {
  // Exactly the text's bytes on the heap and no NUL: reading one more is a
  // fault the sanitizer build reports.
  for (std::size_t size : {std::size_t{3}, std::size_t{8}, std::size_t{12}}) {
    auto text = std::make_unique<char[]>(size);
    std::memcpy(text.get(), "ABCDEFGHIJKL", size);
    char field[9];
    copyFixedText(field, std::string_view(text.get(), size), 8);
    std::string want = std::string("ABCDEFGH").substr(0, size);
    EXPECT_EQ(std::string(field, 9), want + std::string(9 - want.size(), '\0')) << size;
  }
}

}  // namespace
}  // namespace support
