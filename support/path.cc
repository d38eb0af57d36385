/*
 * Splits a program's path and joins a directory with a file name, in either path style. The
 * overloads without a lead-byte table call those with one, passing systemLeadBytes().
 * Windows-style text is scanned from its front, since only knowing where each character starts
 * tells a real backslash from an equal second byte; the POSIX branches search for the slash byte
 * and ignore the table.
 */
#include "support/path.h"

#include "os/os.h"

namespace support {
namespace {

bool isDosSeparator(char c) { return c == '\\' || c == '/'; }

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
bool isLead(const LeadByteTable& lead_bytes, char c) { return lead_bytes[static_cast<unsigned char>(c)]; }

// Whether text ends in a single-byte separator, reading it with lead_bytes.
bool endsInSeparator(std::string_view text, PathStyle style, const LeadByteTable& lead_bytes) {
  if (text.empty()) return false;
  if (style == PathStyle::kPosix) return text.back() == '/';
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size();) {
    last = i;
    // A lead byte with nothing after it counts as one byte, so i never passes the end.
    bool pair = isLead(lead_bytes, text[i]) && i + 1 < text.size();
    i += pair ? 2 : 1;
  }
  // last is where the final character starts: for the bytes 95 5C it is 0, not 1, so the 5C is no
  // separator.
  return last == text.size() - 1 && text[last] == '\\';
}

// The DOS split, never cut.
std::string dosProgramDirectory(std::string_view path, const LeadByteTable& lead_bytes) {
  while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.remove_prefix(1);

  std::string_view drive;
  // A drive is what comes before a colon that no separator precedes.
  std::size_t colon = path.find(':');
  if (colon != std::string_view::npos &&
      path.substr(0, colon).find_first_of("\\/") == std::string_view::npos) {
    drive = path.substr(0, colon + 1);
    path.remove_prefix(colon + 1);
  }

  // The directory ends with the last separator that is not the second byte
  // of a double-byte character.
  std::size_t directory_length = 0;
  for (std::size_t i = 0; i < path.size();) {
    if (isLead(lead_bytes, path[i]) && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    if (isDosSeparator(path[i])) directory_length = i + 1;
    ++i;
  }

  std::string home(drive);
  home += path.substr(0, directory_length);
  // A plain byte test is enough: home is empty or ends in the drive's colon or a separator the
  // scan accepted, never in a second byte.
  if (!home.empty() && home.back() == '\\') home.pop_back();
  return home;
}

std::string posixProgramDirectory(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  // Without this case "/korven" would give an empty text, the same as a path with no slash.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace

const LeadByteTable& systemLeadBytes() {
  // Initialized on the first call, once even if threads race; the reference stays valid
  // afterwards.
  static const LeadByteTable table = os::pathLeadBytes();
  return table;
}

std::string joinPath(std::string_view directory, std::string_view name, PathStyle style) {
  return joinPath(directory, name, style, systemLeadBytes());
}

std::string joinPath(std::string_view directory, std::string_view name, PathStyle style,
                     const LeadByteTable& lead_bytes) {
  std::string out(directory);
  if (!directory.empty() && !endsInSeparator(directory, style, lead_bytes)) {
    out += style == PathStyle::kPosix ? '/' : '\\';
  }
  out += name;
  return out;
}

std::string programDirectory(std::string_view program_path, PathStyle style) {
  return programDirectory(program_path, style, systemLeadBytes());
}

std::string programDirectory(std::string_view program_path, PathStyle style,
                             const LeadByteTable& lead_bytes) {
  if (style == PathStyle::kPosix) return posixProgramDirectory(program_path);
  return dosProgramDirectory(program_path, lead_bytes);
}

}  // namespace support
