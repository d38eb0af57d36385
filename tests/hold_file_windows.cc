// korven-hold: a Windows test program that holds a file open the way
// another program of the host might, for the end-to-end cases under wine.
//   korven-hold PATH shared      opens PATH for reading and writing,
//                                sharing reading, writing and deleting
//   korven-hold PATH exclusive   opens it sharing nothing
// It writes "held" (or "failed N", N the system's error) on standard
// output, then obeys lines on standard input until it ends:
//   append                       writes one 2048-byte record at the end
//   rename NEW                   renames the file to NEW
// answering "done" or "failed N" to each, and closes the file at the end.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void answer(bool ok) {
  if (ok) {
    std::printf("done\n");
  } else {
    std::printf("failed %lu\n", static_cast<unsigned long>(GetLastError()));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korven-hold PATH shared|exclusive\n");
    return 2;
  }
  std::string path = argv[1];
  DWORD share =
      std::strcmp(argv[2], "shared") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    answer(false);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char line[4096];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    std::string command(line, std::strcspn(line, "\r\n"));
    if (command == "append") {
      char record[2048] = {};
      LARGE_INTEGER end{};
      DWORD put = 0;
      answer(SetFilePointerEx(file, end, nullptr, FILE_END) &&
             WriteFile(file, record, sizeof record, &put, nullptr) && put == sizeof record);
    } else if (command.rfind("rename ", 0) == 0) {
      answer(MoveFileExA(path.c_str(), command.substr(7).c_str(), 0) != 0);
    } else {
      SetLastError(ERROR_INVALID_FUNCTION);
      answer(false);
    }
  }
  CloseHandle(file);
  return 0;
}
