// User IDs from the record index and the ID settings: the table of the
// rules, the fixed IDs and every shape of number against printf.
#include "userfile/user_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace userfile {
namespace {

TEST(UserIdsTest, Table) {
  struct Case {
    const char* prefix;
    std::int32_t n;
    const char* want;
  };
  const Case cases[] = {
      {"AB", 12, "AB000012"},
      {"", 12, "00000012"},
      {"", 1, "00000001"},
      {"ABCDEFGH", 12, "ABCDEFGH"},
      {"ABCDEFGH", 1, "ABCDEFGH"},
      {"ABCDEF", 123, "ABCDEF12"},
      {"ABCDEFG", 95, "ABCDEFG9"},
      {"AB", 0, "SYSOP"},
      {"AB", -1, "GUEST"},
      {"%d%s", 5, "%d%s0005"},
      {"%%", 7, "%%000007"},
      {"AB", 32767, "AB032767"},
      {"AB", 32768, "AB-32768"},  // low 16 bits 0x8000
      {"AB", 65535, "AB-00001"},  // 0xFFFF, not the reserved ID
      {"AB", 65536, "AB000000"},  // 0x0000, not record 0's ID
      {"AB", 65537, "AB000001"},
      {"AB", -2, "AB-00002"},
      {"", 123456, "-0007616"},  // 123456 - 2 * 65536
      {"ABCDEFGHIJ", 5, "ABCDEFGH"},
      {"\x82\x6A\x82\x73", 3,
       "\x82\x6A\x82\x73"
       "0003"},
  };
  for (const Case& c : cases) {
    UserId id;
    std::memset(id, 'z', sizeof id);
    UserIds(c.prefix, "GUEST", "SYSOP").of(id, c.n);
    EXPECT_STREQ(id, c.want) << "prefix \"" << c.prefix << "\" n " << c.n;
    EXPECT_EQ(id[8], '\0');
  }
}

TEST(UserIdsTest, FixedIdsAreCutToEight) {
  UserId id;
  UserIds("AB", "GUEST", "SYSOPERATOR").of(id, 0);
  EXPECT_STREQ(id, "SYSOPERA");
  UserIds("AB", "GUESTUSERS", "SYSOP").of(id, -1);
  EXPECT_STREQ(id, "GUESTUSE");
  UserIds("AB", "GUEST", "").of(id, 0);
  EXPECT_STREQ(id, "");
}

// ID settings of nine bytes with no NUL, lying one after the other as
// KT.BIN holds them: each ID keeps its setting's first eight.
TEST(UserIdsTest, NineByteSettingsKeepTheirFirstEight) {
  const char settings[] = "RECORDZEXRESERVEDXPREFIX88X";
  UserIds ids(settings + 18, settings + 9, settings);
  UserId id;
  ids.of(id, 0);
  EXPECT_STREQ(id, "RECORDZE");
  ids.of(id, -1);
  EXPECT_STREQ(id, "RESERVED");
  ids.of(id, 1);
  EXPECT_STREQ(id, "PREFIX88");
  ids.of(id, 3);
  EXPECT_STREQ(id, "PREFIX88");
}

// The user IDs of every prefix length and numbers of every shape, against
// "%s%0*d" cut to eight characters.
TEST(UserIdsTest, AgreeWithThePrintfRule) {
  const std::string prefixes[] = {"", "A", "KT", "ABC", "ABCD", "ABCDE", "ABCDEF", "ABCDEFG", "ABCDEFGH"};
  const std::int32_t numbers[] = {1,    2,     9,     10,     99,     100,       999,      1000,
                                  9999, 10000, 32767, 32768,  32769,  65535,     65536,    65537,
                                  -2,   -9,    -10,   -32768, 123456, INT32_MAX, INT32_MIN};
  for (const std::string& prefix : prefixes) {
    UserIds ids(prefix.c_str(), "GUEST", "SYSOP");
    for (std::int32_t n : numbers) {
      int low = static_cast<std::int16_t>(static_cast<std::uint32_t>(n) & 0xFFFF);
      if (low == 0 || low == -1) continue;  // the fixed IDs
      char whole[32];
      std::snprintf(whole, sizeof whole, "%s%0*d", prefix.c_str(), static_cast<int>(8 - prefix.size()), low);
      const std::string expected = std::string(whole).substr(0, 8);
      UserId id;
      EXPECT_EQ(ids.of(id, n), 8u);
      EXPECT_EQ(std::string(id), expected) << "prefix \"" << prefix << "\", n " << n;
      char text[24];
      ASSERT_EQ(ids.write(text, n), 8u);
      EXPECT_EQ(std::string(text, 8), expected) << "prefix \"" << prefix << "\", n " << n;
    }
  }
  UserIds ids("KT", "GUESTS", "SYSOPERATOR");
  char text[24];
  ASSERT_EQ(ids.write(text, 0), 8u);
  EXPECT_EQ(std::string(text, 8), "SYSOPERA");
  ASSERT_EQ(ids.write(text, -1), 6u);
  EXPECT_EQ(std::string(text, 6), "GUESTS");
  ASSERT_EQ(ids.write(text, 65536), 8u);  // the low 16 bits are 0, but it is not record 0
  EXPECT_EQ(std::string(text, 8), "KT000000");
}

}  // namespace
}  // namespace userfile
