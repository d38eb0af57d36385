// The JSON document of the rankings: its fields and their layout, the
// rankings in the order they are added with their rows in ranking order,
// the rows of --top and their total, durations, the escapes of handles
// and user IDs, and a document of many rows that goes out in blocks. The
// tables are made in memory as the collection makes them; the expected
// documents are written out here.
#include "output/json_report.h"
#include "os/os_testing.h"
#include "output/texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/categories.h"
#include "output/json_text.h"
#include "support/text_stream.h"
#include "support/time_value.h"
#include "sysfile/system_record.h"
#include "tests/expected_text.h"
#include "tests/ranking_builder.h"
#include "tests/unit_support.h"
#include "tools/board.h"

namespace output {
namespace {

// 2026-03-15 12:00:00 UTC, 21:00 in Japan.
constexpr std::int64_t kMoment = 1773576000;

// Whether two documents have the same bytes; if not, where they part.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& want) {
  if (actual == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expected::difference(actual, want);
}

// What the document's head says before its rankings.
std::string head(const char* ranked_at) {
  return "{\n  \"format_version\": 1,\n  \"program\": \"" + std::string(output::programVersion()) +
         "\",\n  \"ranked_at\": \"" + ranked_at + "\",\n  \"rankings\": [";
}

class JsonDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = unit::makeTempDir("json");
    ASSERT_NE(dir_, "");
  }
  void TearDown() override { unit::removeTree(dir_); }

  // The document of rankings, at most most_rows rows each, at kMoment in
  // zone, with the ID settings of settings.
  std::string document(const std::vector<JsonRanking>& rankings, std::size_t most_rows = SIZE_MAX,
                       const board::SystemSettings& settings = {}, const char* zone = "JST-9",
                       std::int64_t moment = kMoment) {
    EXPECT_EQ(board::writeFile(dir_ + "/KT.BIN", board::encodeSystemFile(settings)), 0);
    sysfile::SystemRecord system(dir_ + "/korven");
    EXPECT_EQ(system.loadSystemRecord().status, sysfile::LoadStatus::kLoaded);
    std::string out;
    {
      support::TextStream stream(os::captureForTesting(&out), false);
      JsonDocument doc(most_rows, moment, support::parseTimeZone(zone), system, stream);
      for (const JsonRanking& ranking : rankings) doc.add(ranking);
      doc.finish();
    }
    return out;
  }

  std::string dir_;
};

// Every field of a document of two rankings, one of counts and one of
// seconds, laid out as korven lays it out: the rankings in the order
// added, the rows in ranking order with their ranks after the zeros.
TEST_F(JsonDocumentTest, FieldsAndOrder) {
  ranking::Ranking written;
  written.add(5, "\x82\xBD\x82\xEB\x82\xA4").add(0).add(9, "Hanako").add(-2, "Neg");
  ranking::Ranking seconds;
  seconds.add(754, "a").add(3661, "b");
  const std::string want = head("2026-03-15T21:00:00+09:00") + R"(
    {
      "category": "w",
      "category_name": "メッセージ書込",
      "period": "l",
      "period_name": "先月",
      "unit": "count",
      "records_read": 4,
      "rows": [
        {"rank": 1, "value": 9, "user_id": "KT000002", "handle": "Hanako", "handle_bytes": "48616e616b6f"},
        {"rank": 2, "value": 5, "user_id": "SYSOP", "handle": "たろう", "handle_bytes": "82bd82eb82a4"},
        {"rank": 4, "value": -2, "user_id": "KT000003", "handle": "Neg", "handle_bytes": "4e6567"}
      ],
      "total": 12
    },
    {
      "category": "c",
      "category_name": "チャット時間",
      "period": "a",
      "period_name": "先月までの合計",
      "unit": "seconds",
      "records_read": 2,
      "rows": [
        {"rank": 1, "value": 3661, "duration": "01:01:01", "user_id": "KT000001", "handle": "b", "handle_bytes": "62"},
        {"rank": 2, "value": 754, "duration": "00:12:34", "user_id": "SYSOP", "handle": "a", "handle_bytes": "61"}
      ],
      "total": 4415,
      "total_duration": "01:13:35"
    }
  ]
}
)";
  EXPECT_TRUE(
      sameBytes(document({{&written.sorted(), userfile::kMessagesWritten, ranking::Period::kLastMonth},
                          {&seconds.sorted(), userfile::kChatSeconds, ranking::Period::kAllButThisMonth}}),
                want));
}

// Each category and period has its letter, its name in UTF-8 and its unit.
TEST_F(JsonDocumentTest, EveryCategoryAndPeriod) {
  ranking::Ranking one;
  one.add(1, "x");
  const ranking::RankTable& table = one.sorted();
  const char* names[] = {"メッセージ書込", "一行ボード書込", "ファイルアップ", "ファイルダウン", "メール受信",
                         "メール送信",     "アクセス回数",   "アクセス時間",   "チャット時間"};
  const char* periods[] = {"今月", "先月", "先月までの合計", "合計"};
  for (std::size_t k = 0; k < std::size(ranking::kCategories); ++k) {
    for (std::size_t p = 0; p < std::size(ranking::kPeriods); ++p) {
      const ranking::Category& category = ranking::kCategories[k];
      std::string doc = document({{&table, category.counter, ranking::kPeriods[p].period}});
      bool seconds = category.letter == 't' || category.letter == 'c';
      std::string want = std::string("\"category\": \"") + category.letter +
                         "\",\n      \"category_name\": \"" + names[k] + "\",\n      \"period\": \"" +
                         ranking::kPeriods[p].letter + "\",\n      \"period_name\": \"" + periods[p] +
                         "\",\n      \"unit\": \"" + (seconds ? "seconds" : "count") + "\",";
      EXPECT_NE(doc.find(want), std::string::npos)
          << category.letter << " " << ranking::kPeriods[p].letter << ":\n"
          << doc;
      EXPECT_EQ(doc.find("\"duration\": \"00:00:01\"") != std::string::npos, seconds) << category.letter;
      EXPECT_EQ(doc.find("\"total_duration\": \"00:00:01\"") != std::string::npos, seconds)
          << category.letter;
    }
  }
}

// No ranking, and rankings of no row.
TEST_F(JsonDocumentTest, EmptyDocumentAndRankings) {
  EXPECT_TRUE(sameBytes(document({}), head("2026-03-15T21:00:00+09:00") + "]\n}\n"));
  ranking::Ranking zeros;
  zeros.add(0).add(0);
  ranking::Ranking none;
  const std::string want = head("2026-03-15T12:00:00+00:00") + R"(
    {
      "category": "t",
      "category_name": "アクセス時間",
      "period": "m",
      "period_name": "今月",
      "unit": "seconds",
      "records_read": 2,
      "rows": [],
      "total": 0,
      "total_duration": "00:00:00"
    },
    {
      "category": "a",
      "category_name": "アクセス回数",
      "period": "t",
      "period_name": "合計",
      "unit": "count",
      "records_read": 0,
      "rows": [],
      "total": 0
    }
  ]
}
)";
  EXPECT_TRUE(sameBytes(document({{&zeros.sorted(), userfile::kAccessSeconds, ranking::Period::kThisMonth},
                                  {&none.sorted(), userfile::kAccessCount, ranking::Period::kTotal}},
                                 SIZE_MAX, {}, "UTC0"),
                        want));
}

// The moment in the zone the months were worked out in, daylight saving
// (from April, as the zone has it) included.
TEST_F(JsonDocumentTest, MomentInTheZone) {
  constexpr std::int64_t kMay15 = 1778846400;  // 2026-05-15 12:00:00 UTC
  struct Case {
    const char* zone;
    std::int64_t moment;
    const char* ranked_at;
  };
  const Case cases[] = {{"JST-9", kMoment, "2026-03-15T21:00:00+09:00"},
                        {"EST5EDT", kMoment, "2026-03-15T07:00:00-05:00"},
                        {"EST5EDT", kMay15, "2026-05-15T08:00:00-04:00"},
                        {"EST5", kMay15, "2026-05-15T07:00:00-05:00"},
                        {"GMT0", kMoment, "2026-03-15T12:00:00+00:00"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(sameBytes(document({}, SIZE_MAX, {}, c.zone, c.moment), head(c.ranked_at) + "]\n}\n"))
        << c.zone;
  }
}

// --top=N: each ranking keeps its first N rows and the total of those;
// records_read still counts every entry.
TEST_F(JsonDocumentTest, MostRowsAndTheirTotal) {
  ranking::Ranking ranking;
  ranking.add(3, "c").add(9, "a").add(0).add(5, "b");
  const std::string want = head("2026-03-15T21:00:00+09:00") + R"(
    {
      "category": "t",
      "category_name": "アクセス時間",
      "period": "t",
      "period_name": "合計",
      "unit": "seconds",
      "records_read": 4,
      "rows": [
        {"rank": 1, "value": 9, "duration": "00:00:09", "user_id": "KT000001", "handle": "a", "handle_bytes": "61"},
        {"rank": 2, "value": 5, "duration": "00:00:05", "user_id": "KT000003", "handle": "b", "handle_bytes": "62"}
      ],
      "total": 14,
      "total_duration": "00:00:14"
    }
  ]
}
)";
  EXPECT_TRUE(
      sameBytes(document({{&ranking.sorted(), userfile::kAccessSeconds, ranking::Period::kTotal}}, 2), want));
}

// Totals past 32 bits stay whole, as numbers and as durations; so do the
// values at the ends of 32 bits.
TEST_F(JsonDocumentTest, ValuesAtTheEndsOfThirtyTwoBits) {
  ranking::Ranking high;
  for (int i = 0; i < 3; ++i) high.add(INT32_MAX, "m");
  ranking::Ranking low;
  low.add(INT32_MIN, "n").add(INT32_MIN, "n");
  std::string doc = document({{&high.sorted(), userfile::kChatSeconds, ranking::Period::kTotal},
                              {&low.sorted(), userfile::kUploads, ranking::Period::kTotal}});
  EXPECT_NE(doc.find("{\"rank\": 3, \"value\": 2147483647, \"duration\": \"596523:14:07\","),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("\"total\": 6442450941,\n      \"total_duration\": \"1789569:42:21\""),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("{\"rank\": 2, \"value\": -2147483648, \"user_id\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("\"total\": -4294967296\n"), std::string::npos) << doc;
}

// Handles and user IDs are strings of UTF-8: the quotation mark, the
// backslash and every control byte (DEL too) escaped, each byte that
// forms no character of code page 932 as U+FFFD; handle_bytes has the
// stored bytes in hex whatever they are.
TEST_F(JsonDocumentTest, EscapesOfHandlesAndIds) {
  struct Case {
    std::string handle;
    std::string json;  // between the quotation marks
    const char* hex;
  };
  const Case cases[] = {
      {"say \"hi\"", "say \\\"hi\\\"", "7361792022686922"},
      {"a\\b", "a\\\\b", "615c62"},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t", "080c0a0d09"},
      {"\x01\x1f\x7f", "\\u0001\\u001f\\u007f", "011f7f"},
      {"\x95\x5C", "表", "955c"},
      {"\xB1\xDF", "ｱﾟ", "b1df"},
      {"x\x81", "x\xEF\xBF\xBD", "7881"},
      {"\x80\xA0\xFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "80a0fd"},
      {"\x81\x20", "\xEF\xBF\xBD ", "8120"},
      {"/", "/", "2f"},
  };
  board::SystemSettings settings;
  settings.record0_id = "R\"0\\";
  settings.id_prefix = "\n\x7f";
  for (const Case& c : cases) {
    ranking::Ranking ranking;
    ranking.add(2, c.handle).add(1, c.handle);
    std::string doc =
        document({{&ranking.sorted(), userfile::kMailSent, ranking::Period::kThisMonth}}, SIZE_MAX, settings);
    const std::string hex = c.hex;
    EXPECT_NE(doc.find("{\"rank\": 1, \"value\": 2, \"user_id\": \"R\\\"0\\\\\", \"handle\": \"" + c.json +
                       "\", \"handle_bytes\": \"" + hex + "\"}"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("{\"rank\": 2, \"value\": 1, \"user_id\": \"\\n\\u007f000001\", \"handle\": \"" +
                       c.json + "\", \"handle_bytes\": \"" + hex + "\"}"),
              std::string::npos)
        << doc;
  }
}

// A document of many rows, which goes out in blocks of 64 KiB as it is
// made: every row once, in order, whole.
TEST_F(JsonDocumentTest, ManyRowsInBlocks) {
  const std::int32_t kRows = 6000;  // some 600 KiB of rows
  ranking::Ranking ranking;
  std::string rows;
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < kRows; ++i) {
    std::string handle = "user" + std::to_string(i) + (i % 5 == 0 ? "\n\"" : "");
    ranking.add(kRows - i, handle);
    char id[16];
    if (i == 0) {
      std::snprintf(id, sizeof id, "SYSOP");
    } else {
      std::snprintf(id, sizeof id, "KT%06d", i);
    }
    std::string hex;
    for (char c : handle) {
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(c));
      hex += byte;
    }
    std::string shown = "user" + std::to_string(i) + (i % 5 == 0 ? "\\n\\\"" : "");
    rows += std::string(i == 0 ? "\n" : ",\n") + "        {\"rank\": " + std::to_string(i + 1) +
            ", \"value\": " + std::to_string(kRows - i) + ", \"user_id\": \"" + id + "\", \"handle\": \"" +
            shown + "\", \"handle_bytes\": \"" + hex + "\"}";
    total += kRows - i;
  }
  const ranking::RankTable& table = ranking.sorted();
  auto ranking_text = [&](char category, const char* name) {
    return std::string("\n    {\n      \"category\": \"") + category + "\",\n      \"category_name\": \"" +
           name +
           "\",\n      \"period\": \"l\",\n      \"period_name\": \"先月\",\n      \"unit\": \"count\",\n"
           "      \"records_read\": " +
           std::to_string(kRows) + ",\n      \"rows\": [" + rows +
           "\n      ],\n      \"total\": " + std::to_string(total) + "\n    }";
  };
  const std::string want = head("2026-03-15T21:00:00+09:00") + ranking_text('u', "ファイルアップ") + "," +
                           ranking_text('d', "ファイルダウン") + "\n  ]\n}\n";
  EXPECT_TRUE(sameBytes(document({{&table, userfile::kUploads, ranking::Period::kLastMonth},
                                  {&table, userfile::kDownloads, ranking::Period::kLastMonth}}),
                        want));
}

}  // namespace
}  // namespace output
