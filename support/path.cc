#include "support/path.h"

namespace support {
namespace {

constexpr std::size_t kDosPathLookedAt = 80;
constexpr std::size_t kDosDriveLimit = 2;
constexpr std::size_t kDosDirectoryLimit = 65;

bool isDosSeparator(char c) { return c == '\\' || c == '/'; }

// Whether text ends in a single-byte separator, reading it as Shift-JIS.
bool endsInSeparator(std::string_view text, PathStyle style) {
  if (text.empty()) return false;
  if (style == PathStyle::kPosix) return text.back() == '/';
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size();) {
    last = i;
    bool pair = isShiftJisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
    i += pair ? 2 : 1;
  }
  return last == text.size() - 1 && text[last] == '\\';
}

std::string dosProgramDirectory(std::string_view path) {
  while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.remove_prefix(1);
  path = path.substr(0, kDosPathLookedAt);

  std::string_view drive;
  // A drive is what comes before a colon that no separator precedes.
  std::size_t colon = path.find(':');
  if (colon != std::string_view::npos && path.substr(0, colon).find_first_of("\\/") == std::string_view::npos) {
    drive = path.substr(0, colon + 1);
    path.remove_prefix(colon + 1);
  }

  // The directory ends with the last separator that is not the second byte
  // of a double-byte character.
  std::size_t directory_length = 0;
  for (std::size_t i = 0; i < path.size();) {
    if (isShiftJisLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    if (isDosSeparator(path[i])) directory_length = i + 1;
    ++i;
  }

  std::string home(drive.substr(0, kDosDriveLimit));
  home += path.substr(0, directory_length < kDosDirectoryLimit ? directory_length : kDosDirectoryLimit);
  if (!home.empty() && home.back() == '\\') home.pop_back();
  return home;
}

std::string posixProgramDirectory(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace

bool isShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string joinPath(std::string_view directory, std::string_view name, PathStyle style) {
  std::string out(directory);
  if (!directory.empty() && !endsInSeparator(directory, style)) {
    out += style == PathStyle::kDos ? '\\' : '/';
  }
  out += name;
  return out;
}

std::string programDirectory(std::string_view program_path, PathStyle style) {
  return style == PathStyle::kDos ? dosProgramDirectory(program_path)
                                  : posixProgramDirectory(program_path);
}

}  // namespace support
