// Tooling on Windows: the system's own code page conversion.
#include "os/tooling.h"

#include <windows.h>

namespace os {
namespace {

// Opens and closes output files with Win32 calls, and converts text in two steps through UTF-16:
// toWide decodes the source code page, fromWide encodes the target one. The converters set *ok to
// true first and the helpers only ever lower it, so a failure in either step reaches the caller.
constexpr UINT kShiftJis = 932;

std::wstring toWide(UINT code_page, std::string_view text, bool* ok) {
  // Without a buffer the call returns the UTF-16 units needed; the strict flag makes malformed
  // input return 0.
  int needed = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(),
                                   static_cast<int>(text.size()), nullptr, 0);
  if (needed <= 0) {
    *ok = false;
    return L"";
  }
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), needed);
  return wide;
}

std::string fromWide(UINT code_page, const std::wstring& wide, bool* ok) {
  // Also reached after toWide failed: *ok is already false and stays so.
  if (wide.empty()) return "";
  BOOL defaulted = FALSE;
  // UTF-8 takes no default character and no flags.
  DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* used_default = code_page == CP_UTF8 ? nullptr : &defaulted;
  int needed = WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                   nullptr, used_default);
  if (needed <= 0) {
    *ok = false;
    return "";
  }
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), out.data(), needed,
                      nullptr, used_default);
  // A character the code page lacks became the default character; the text is still returned, with
  // *ok false.
  if (defaulted) *ok = false;
  return out;
}

}  // namespace

int createForWriting(const std::string& path, FileHandle* file) {
  HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *file = kNoFile;
    return static_cast<int>(GetLastError());
  }
  *file = reinterpret_cast<FileHandle>(handle);
  return 0;
}

int closeWritten(FileHandle file) {
  return CloseHandle(reinterpret_cast<HANDLE>(file)) ? 0 : static_cast<int>(GetLastError());
}

std::string toCodePage932(std::string_view utf8, bool* ok) {
  *ok = true;
  // MultiByteToWideChar fails on length 0, so without this return empty text would count as
  // unconvertible.
  if (utf8.empty()) return "";
  return fromWide(kShiftJis, toWide(CP_UTF8, utf8, ok), ok);
}

std::string fromCodePage932(std::string_view bytes, bool* ok) {
  *ok = true;
  if (bytes.empty()) return "";
  return fromWide(CP_UTF8, toWide(kShiftJis, bytes, ok), ok);
}

}  // namespace os
