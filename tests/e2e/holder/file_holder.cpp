// Holds a file open for reading, as a virus scanner or an editor does, until
// its standard input ends: `file_holder PATH` prints "held" once the file is
// open. On Windows the C runtime opens it as most programs do, sharing read
// and write but not deletion, so a rename onto it fails while it is held.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: file_holder PATH\n", stderr);
    return 2;
  }
  std::FILE* held = std::fopen(argv[1], "rb");
  if (held == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  while (std::fgetc(stdin) != EOF) {
  }
  std::fclose(held);
  return 0;
}
