#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#if !defined(_WIN32)
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "os/os.h"
#include "os/os_testing.h"

namespace os {
namespace {

// Whether large blocks are mapped on their own, as os.h says: on POSIX,
// unless this is a build with AddressSanitizer.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
constexpr bool kLargeBlocksMapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLargeBlocksMapped = false;
#else
constexpr bool kLargeBlocksMapped = true;
#endif
#else
constexpr bool kLargeBlocksMapped = true;
#endif

// Blocks on either side of the size that gets its own mapping hold every
// byte asked for, apart from each other; a mapped one starts on a 2 MiB
// boundary, where the system can back it with huge pages.
TEST(LargeBlocks, HoldTheirWholeSizeApart) {
  constexpr std::size_t kSizes[] = {0, 1, kLargeBlock - 1, kLargeBlock, 2 * 1024 * 1024, 3 * 1024 * 1024 + 5};
  unsigned char* blocks[std::size(kSizes)];
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    blocks[i] = static_cast<unsigned char*>(allocateLarge(kSizes[i]));
    ASSERT_NE(blocks[i], nullptr) << kSizes[i];
    std::memset(blocks[i], static_cast<int>(i + 1), kSizes[i]);
    if (kLargeBlocksMapped && kSizes[i] >= kLargeBlock) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % (2 * 1024 * 1024), 0u) << kSizes[i];
    }
  }
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    for (std::size_t at : {std::size_t{0}, kSizes[i] / 2, kSizes[i] - 1}) {
      if (at < kSizes[i]) {
        EXPECT_EQ(blocks[i][at], i + 1) << kSizes[i] << " at " << at;
      }
    }
    releaseLarge(blocks[i], kSizes[i]);
  }
  releaseLarge(nullptr, kLargeBlock);
}

#if !defined(_WIN32)
// A terminal of this process's own: the far end of a pseudo-terminal.
class Terminal {
 public:
  Terminal() {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      master_ = master;
      terminal_ = open(ptsname(master), O_RDWR | O_NOCTTY);
    } else if (master >= 0) {
      close(master);
    }
  }
  ~Terminal() {
    if (terminal_ >= 0) close(terminal_);
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  FileHandle file() const { return terminal_; }

 private:
  int master_ = -1;
  int terminal_ = -1;
};

class TerminalCharsets : public testing::Test {
 protected:
  void TearDown() override { setTerminalCharsetForTesting(nullptr); }
};

// A terminal is a terminal, a pipe a file.
TEST(Streams, TerminalOrFile) {
  Terminal terminal;
  if (terminal.file() < 0) GTEST_SKIP() << "no pseudo-terminal to be had here";
  EXPECT_EQ(streamKind(terminal.file()), StreamKind::kTerminal);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(streamKind(ends[1]), StreamKind::kFile);
  close(ends[0]);
  close(ends[1]);
}

// The character set of terminals, whatever its name is spelled like.
TEST_F(TerminalCharsets, AreKnownByTheirNames) {
  const struct {
    const char* name;
    TerminalCharset charset;
  } cases[] = {
      {"UTF-8", TerminalCharset::kUtf8},
      {"utf8", TerminalCharset::kUtf8},
      {"ANSI_X3.4-1968", TerminalCharset::kUtf8},  // the C locale's
      {"", TerminalCharset::kUtf8},                // a locale the system lacks
      {"SHIFT_JIS", TerminalCharset::kShiftJis},
      {"Shift-JIS", TerminalCharset::kShiftJis},
      {"CP932", TerminalCharset::kShiftJis},
      {"WINDOWS-31J", TerminalCharset::kShiftJis},
      {"EUC-JP", TerminalCharset::kConverted},
      {"ISO-8859-1", TerminalCharset::kConverted},
      {"NO-SUCH-CHARSET", TerminalCharset::kShiftJis},  // cannot be converted to
  };
  for (const auto& c : cases) {
    setTerminalCharsetForTesting(c.name);
    EXPECT_EQ(terminalCharset(), c.charset) << c.name;
  }
}

// Converted into EUC-JP: whole characters, up to one that the set lacks
// (① here, or a byte of no character), or as many as the room takes.
TEST_F(TerminalCharsets, ConvertsUpToACharacterTheSetLacks) {
  setTerminalCharsetForTesting("EUC-JP");
  const struct {
    const char* text;
    std::size_t room;
    const char* converted;
    const char* left;
    bool lacking;
  } cases[] = {
      {"ok \x95\x5C\x8E\xA6", 64, "ok \xC9\xBD\xBC\xA8", "", false},  // ok 表示
      {"\x95\x5C\x87\x40ok", 64, "\xC9\xBD", "\x87\x40ok", true},     // 表, then ①
      {"\x87\x40ok", 64, "", "\x87\x40ok", true},
      {"a\x82", 64, "a", "\x82", true},                 // a lead byte at the end
      {"\xA1\xDF", 64, "\x8E\xA1\x8E\xDF", "", false},  // half-width ｡ﾟ
      // The least room keeps half of it for the shifts: 8 bytes of characters.
      {"\x95\x5C\x8E\xA6\x83\x5C", kTerminalCharsetRoom, "\xC9\xBD\xBC\xA8\xA5\xBD", "", false},
      {"12345678\x95\x5C", kTerminalCharsetRoom, "12345678", "\x95\x5C", false},
      // ASCII goes as it is as far as it leaves that least room, then 8 more.
      {"abcdefghijklm\x95\x5C", kTerminalCharsetRoom + 4, "abcdefghijkl", "m\x95\x5C", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string_view text = c.text;
    std::string out(c.room, '\0');
    bool lacking = !c.lacking;
    char* end = toTerminalCharset(&text, out.data(), out.size(), &lacking);
    EXPECT_EQ(std::string(out.data(), end), c.converted);
    EXPECT_EQ(text, c.left);
    EXPECT_EQ(lacking, c.lacking);
  }
}

// Where terminals are not converted by the system, nothing is.
TEST_F(TerminalCharsets, OtherTerminalsConvertNothing) {
  for (const char* charset : {"UTF-8", "SHIFT_JIS"}) {
    setTerminalCharsetForTesting(charset);
    std::string_view text = "ok";
    char out[kTerminalCharsetRoom];
    bool lacking = true;
    EXPECT_EQ(toTerminalCharset(&text, out, sizeof out, &lacking), out) << charset;
    EXPECT_EQ(text, "ok") << charset;
    EXPECT_FALSE(lacking) << charset;
  }
}
#endif  // POSIX: a terminal's character set is the locale's

#if !defined(_WIN32)
// What creating a file would meet, asked in a directory of the test's own:
// a free name, a link to nothing (and what it holds), a name taken, a
// directory that is missing and, where permissions bind (not for root),
// one that cannot be written. Nothing is created.
TEST(CreateProspects, TellWhatCreatingWouldMeet) {
  char made[] = "/tmp/korven-os-test-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  ASSERT_EQ(symlink("gone/ID.DAT", (dir + "/link").c_str()), 0);
  int taken = open((dir + "/taken").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(taken, 0);
  close(taken);

  CreateProspect free_name = createProspect(dir, dir + "/ID.DAT");
  EXPECT_EQ(free_name.outlook, CreateOutlook::kCreatable);
  CreateProspect link = createProspect(dir, dir + "/link");
  EXPECT_EQ(link.outlook, CreateOutlook::kDanglingLink);
  EXPECT_EQ(link.link_target, "gone/ID.DAT");
  EXPECT_EQ(createProspect(dir, dir + "/taken").outlook, CreateOutlook::kExists);
  CreateProspect missing = createProspect(dir + "/missing", dir + "/missing/ID.DAT");
  EXPECT_EQ(missing.outlook, CreateOutlook::kDirectoryRefuses);
  EXPECT_EQ(missing.error, ENOENT);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(made, 0555), 0);
    CreateProspect refused = createProspect(dir, dir + "/ID.DAT");
    EXPECT_EQ(refused.outlook, CreateOutlook::kDirectoryRefuses);
    EXPECT_EQ(refused.error, EACCES);
    ASSERT_EQ(chmod(made, 0755), 0);
  } else {
    std::printf("run as root, whom a directory's mode does not bind: its case is left out\n");
  }
  EXPECT_EQ(access((dir + "/ID.DAT").c_str(), F_OK), -1);  // nothing created
  unlink((dir + "/link").c_str());
  unlink((dir + "/taken").c_str());
  rmdir(made);
}

// A path as the locale names it: in UTF-8 (and the C locale's ASCII, taken
// for UTF-8 as terminals take it), in EUC-JP and in Shift-JIS, with each
// byte that forms no character as U+FFFD.
TEST(PathNames, AreReadInTheLocalesCharacterSet) {
  const struct {
    const char* locale;
    const char* path;
    const char* utf8;
    bool exact;
  } cases[] = {
      {"C.UTF-8", "/srv/kt", "/srv/kt", true},
      {"C.UTF-8", "/srv/\xE3\x83\x9C\xE3\x83\xBC\xE3\x83\x89", "/srv/\xE3\x83\x9C\xE3\x83\xBC\xE3\x83\x89",
       true},
      {"C.UTF-8", "/srv/\xFF\xE3\x83\x9C", "/srv/\xEF\xBF\xBD\xE3\x83\x9C", false},
      {"C.UTF-8", "/srv/\xE3\x83", "/srv/\xEF\xBF\xBD\xEF\xBF\xBD", false},  // cut short at the end
      {"C", "/srv/\xE3\x83\x9C", "/srv/\xE3\x83\x9C", true},
      {"C", "/srv/\x83\x7B", "/srv/\xEF\xBF\xBD{", false},
      {"ja_JP.EUC-JP", "/srv/\xA5\xDC\xA1\xBC\xA5\xC9", "/srv/\xE3\x83\x9C\xE3\x83\xBC\xE3\x83\x89", true},
      {"ja_JP.SJIS", "/srv/\x83\x7B\x81\x5B\x83\x68", "/srv/\xE3\x83\x9C\xE3\x83\xBC\xE3\x83\x89", true},
      {"ja_JP.SJIS", "/srv/\x83", "/srv/\xEF\xBF\xBD", false},
  };
  const char* was = std::getenv("LC_ALL");
  std::string before = was != nullptr ? was : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.path);
    locale_t found = newlocale(LC_CTYPE_MASK, c.locale, static_cast<locale_t>(0));
    if (found == static_cast<locale_t>(0)) {
      std::printf("no locale %s here (localedef makes it): its case is left out\n", c.locale);
      continue;
    }
    freelocale(found);
    setenv("LC_ALL", c.locale, 1);
    PathName name = pathName(c.path);
    EXPECT_EQ(name.utf8, c.utf8);
    EXPECT_EQ(name.exact, c.exact);
  }
  if (was != nullptr) {
    setenv("LC_ALL", before.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}
#endif

}  // namespace
}  // namespace os
