// Tooling on POSIX systems: iconv for the code page.
#include "os/tooling.h"

#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

namespace os {
namespace {

// Creates and closes output files with open and close, reporting errno on failure, and runs both
// code page directions through convert, one iconv pass over the whole text.
std::string convert(const char* to, const char* from, std::string_view text, bool* ok) {
  *ok = true;
  if (text.empty()) return "";
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    *ok = false;
    return "";
  }
  std::string in(text);
  // Room for growth: three half-width katakana bytes become nine in UTF-8, and this buffer holds 3
  // * 4 + 8 = 20.
  std::string out(in.size() * 4 + 8, '\0');
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
    *ok = false;
  }
  iconv_close(converter);
  // iconv lowered out_left by what it wrote, so only those bytes stay; after a failure, that is
  // the part converted before it.
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

int createForWriting(const std::string& path, FileHandle* file) {
  *file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return *file < 0 ? errno : 0;
}

int closeWritten(FileHandle file) { return close(file) != 0 ? errno : 0; }

std::string toCodePage932(std::string_view utf8, bool* ok) { return convert("CP932", "UTF-8", utf8, ok); }

std::string fromCodePage932(std::string_view bytes, bool* ok) { return convert("UTF-8", "CP932", bytes, ok); }

}  // namespace os
