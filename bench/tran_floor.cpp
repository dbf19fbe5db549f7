// The file-work floor of the matchers: an empty program plus exactly the
// system calls their rules require for N pairs of matrix files, in their
// order, and nothing else. For every file: open it for reading and writing
// (created when missing), write the header record, cut the file after it (so
// a kill leaves a visibly short file, never older rows behind a new header),
// write the three rows when the channel moves on to the next file, close it.
// Every file ends with the matchers' 64 bytes: the header and three I4 rows.
// No stat before the open, no console, no formatting. The cut is made every
// time: bench/run gives it the files of an earlier run, which always need it.
//
// Usage: tran_floor N   (writes TRAN_A1..TRAN_AN and TRAN_B1..TRAN_BN here)
#include <fcntl.h>   // open
#include <unistd.h>  // write, ftruncate, close

#include <charconv>  // to_chars
#include <cstdio>    // fprintf
#include <cstdlib>   // EXIT_FAILURE
#include <cstring>   // strlen

namespace {

constexpr char kHeader[] = "# TRANSFORMATION  MATRIX\n";
constexpr char kRows[] = "   1   0   0\n   0   1   0\n   0   0   1\n";
constexpr int kMostPairs = 999;  // the matchers' three-digit file numbers

bool put(int fd, const char* text) {
  const auto n = std::strlen(text);
  return ::write(fd, text, n) == static_cast<ssize_t>(n);
}

// Opens TRAN_<side><n>, writes the header and cuts the file after it.
int start_file(char side, int n) {
  char name[16] = {'T', 'R', 'A', 'N', '_', side};
  *std::to_chars(name + 6, name + sizeof name - 1, n).ptr = '\0';
  const int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 || !put(fd, kHeader) || ::ftruncate(fd, sizeof kHeader - 1) != 0) return -1;
  return fd;
}

// Writes the rows of a started file and closes it.
bool finish_file(int fd) { return put(fd, kRows) && ::close(fd) == 0; }

}  // namespace

int main(int argc, char** argv) {
  int pairs = 0;
  if (argc != 2 || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), pairs).ptr == argv[1] || pairs < 1 ||
      pairs > kMostPairs) {
    std::fprintf(stderr, "usage: tran_floor N   (1 <= N <= %d)\n", kMostPairs);
    return 2;
  }
  // The matchers' order: a channel's file gets its rows and is closed when
  // the channel is opened with the next file.
  int a = -1, b = -1;
  for (int n = 1; n <= pairs; ++n) {
    if (a >= 0 && !finish_file(a)) return EXIT_FAILURE;
    if ((a = start_file('A', n)) < 0) return EXIT_FAILURE;
    if (b >= 0 && !finish_file(b)) return EXIT_FAILURE;
    if ((b = start_file('B', n)) < 0) return EXIT_FAILURE;
  }
  return finish_file(a) && finish_file(b) ? 0 : EXIT_FAILURE;
}
