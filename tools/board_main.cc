// korven-board: writes KT.BIN and ID.DAT into a directory from a board
// description, with stamps placed relative to the current month, and the
// masked records masked with the build's record mask or the one given.
//   korven-board [--mask=N] BOARD.TXT DIRECTORY
// N is read as korven reads its --mask=N: decimal, or hexadecimal after
// "0x", 0 to 255.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "os/os.h"
#include "program/options.h"
#include "tools/board.h"

int main(int argc, char** argv) {
  unsigned char mask = userfile::kRecordMask;
  int first = 1;
  if (argc > 1 && std::strncmp(argv[1], "--mask=", 7) == 0) {
    if (!program::parseMask(argv[1] + 7, &mask)) {
      std::fprintf(stderr, "korven-board: --mask takes a number from 0 to 255 (0x00 to 0xFF): %s\n", argv[1]);
      return 2;
    }
    first = 2;
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: korven-board [--mask=N] BOARD.TXT DIRECTORY\n");
    return 2;
  }
  const char* description = argv[first];
  const char* directory = argv[first + 1];
  std::ifstream source(description, std::ios::binary);
  if (!source) {
    std::fprintf(stderr, "korven-board: cannot read %s\n", description);
    return 1;
  }
  std::stringstream text;
  text << source.rdbuf();
  board::Board board;
  std::string error;
  if (board::parseBoard(text.str(), os::currentTime(), &board, &error) != 0 ||
      board::writeBoard(board, directory, &error, mask) != 0) {
    std::fprintf(stderr, "korven-board: %s: %s\n", description, error.c_str());
    return 1;
  }
  return 0;
}
