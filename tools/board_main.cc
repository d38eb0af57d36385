// korven-board: writes KT.BIN and ID.DAT into a directory from a board
// description, with stamps placed relative to the current month.
//   korven-board BOARD.TXT DIRECTORY
#include <cstdio>
#include <fstream>
#include <sstream>

#include "os/os.h"
#include "tools/board.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korven-board BOARD.TXT DIRECTORY\n");
    return 2;
  }
  std::ifstream source(argv[1], std::ios::binary);
  if (!source) {
    std::fprintf(stderr, "korven-board: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << source.rdbuf();
  board::Board board;
  std::string error;
  if (board::parseBoard(text.str(), os::currentTime(), &board, &error) != 0 ||
      board::writeBoard(board, argv[2], &error) != 0) {
    std::fprintf(stderr, "korven-board: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
