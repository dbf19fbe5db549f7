// The single-core floor of plystak's job: the least a program can do to
// read both supercells, stack them and write the position records. It
// reads each file in blocks, converts numbers with std::from_chars, uses
// plystak's own arithmetic (heterostructure.h) and writes F16.12 with a short
// exact writer of its own; no statements, no channels, no checks beyond
// what the benchmark inputs need. Its position records are byte for byte
// those of plystak (bench/run compares them).
//
// Usage: floor CELL_A CELL_B OUT < answers   (vacuum, distance, two origins)
#include <fcntl.h>   // open
#include <sys/stat.h>  // fstat
#include <unistd.h>  // read, write, close

#include <charconv>  // from_chars
#include <cstdint>   // uint64_t
#include <cstdio>    // fprintf
#include <cstring>   // memcpy
#include <string>
#include <string_view>
#include <vector>

#include "heterostructure.h"  // prepare_layer, stack_of, written_cell, place_layers

namespace {

// A whole file (or standard input) in one buffer.
std::string slurp(int fd) {
  struct stat st {};
  std::size_t room = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
  std::string s(room, '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == s.size()) s.resize(2 * s.size());
    ssize_t k = ::read(fd, s.data() + have, s.size() - have);
    if (k <= 0) break;
    have += static_cast<std::size_t>(k);
  }
  s.resize(have);
  return s;
}

// The lines of a file, read in blocks of 1 MiB into one buffer.
class Lines {
 public:
  explicit Lines(int fd) : fd_(fd), buf_(kBlock * 2, '\0') {}
  std::string_view next() {
    for (;;) {
      const char* nl = static_cast<const char*>(std::memchr(buf_.data() + at_, '\n', end_ - at_));
      if (nl != nullptr) {
        std::string_view l(buf_.data() + at_, static_cast<std::size_t>(nl - (buf_.data() + at_)));
        at_ = static_cast<std::size_t>(nl - buf_.data()) + 1;
        return l;
      }
      if (eof_) {
        std::string_view l(buf_.data() + at_, end_ - at_);
        at_ = end_;
        return l;
      }
      std::memmove(buf_.data(), buf_.data() + at_, end_ - at_);
      end_ -= at_;
      at_ = 0;
      if (buf_.size() - end_ < kBlock) buf_.resize(buf_.size() * 2);
      ssize_t k = ::read(fd_, buf_.data() + end_, kBlock);
      if (k <= 0) eof_ = true; else end_ += static_cast<std::size_t>(k);
    }
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  int fd_;
  std::string buf_;
  std::size_t at_ = 0, end_ = 0;
  bool eof_ = false;
};

// The numbers of a line, from its start; stops at the first non-number.
template <class T>
std::vector<T> numbers(std::string_view l, std::size_t most) {
  std::vector<T> out;
  const char* p = l.data();
  const char* e = p + l.size();
  while (out.size() < most) {
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
    T v{};
    auto r = std::from_chars(p, e, v);
    if (r.ec != std::errc()) break;
    out.push_back(v);
    p = r.ptr;
  }
  return out;
}

using Layer = poscar::Cell;

Layer read_layer(const char* path) {
  int fd = ::open(path, O_RDONLY);
  Lines c(fd);
  Layer layer;
  c.next();  // title
  layer.scale = numbers<double>(c.next(), 1).at(0);
  for (auto& v : layer.L.v) {
    auto n = numbers<double>(c.next(), 3);
    v = {n.at(0), n.at(1), n.at(2)};
  }
  c.next();  // species
  long natom = 0;
  for (long k : numbers<long>(c.next(), 64)) natom += k;
  c.next();  // mode
  layer.frac.resize(static_cast<std::size_t>(natom));
  for (auto& p : layer.frac) {
    std::string_view l = c.next();
    const char* q = l.data();
    const char* e = q + l.size();
    for (double& x : p) {
      while (q < e && *q == ' ') ++q;
      q = std::from_chars(q, e, x).ptr;
    }
  }
  ::close(fd);
  return layer;
}

constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// F16.12 of |v| < 99.9, exact: v = m * 2^e, m * 10^12 / 2^-e rounded to
// an integer with ties to even.
void f16_12(char* out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  std::uint64_t q = 0;
  if (m != 0 && -e < 118) {
    __extension__ typedef unsigned __int128 u128;
    const int s = -e;
    const u128 n = static_cast<u128>(m) * 1000000000000ULL;
    u128 qq = n >> s;
    const u128 r = n - (qq << s);
    const u128 half = static_cast<u128>(1) << (s - 1);
    if (r > half || (r == half && (qq & 1) != 0)) ++qq;
    q = static_cast<std::uint64_t>(qq);
  }
  std::memset(out, ' ', 16);
  char* p = out + 16;
  std::uint64_t frac = q % 1000000000000ULL, ip = q / 1000000000000ULL;
  for (int k = 0; k < 6; ++k) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (frac % 100), 2);
    frac /= 100;
  }
  *--p = '.';
  if (ip >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * ip, 2);
  } else {
    *--p = static_cast<char>('0' + ip);
  }
  if (q != 0 && v < 0) *--p = '-';
}

void put(int fd, const std::string& s) {
  const char* p = s.data();
  std::size_t n = s.size();
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k <= 0) return;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor CELL_A CELL_B OUT < answers\n");
    return 2;
  }
  std::string answers = slurp(0);
  std::vector<double> all;
  {
    const char* p = answers.data();
    const char* e = p + answers.size();
    while (p < e) {
      while (p < e && (*p == ' ' || *p == '\n' || *p == '\t')) ++p;
      double v;
      auto r = std::from_chars(p, e, v);
      if (r.ec != std::errc()) break;
      all.push_back(v);
      p = r.ptr;
    }
  }
  if (all.size() < 8) return 2;
  Layer A = read_layer(argv[1]), B = read_layer(argv[2]);
  const double factor_a = stacking::prepare_layer(A, {all[2], all[3], all[4]});
  const double factor_b = stacking::prepare_layer(B, {all[5], all[6], all[7]});
  const stacking::Stack st = stacking::stack_of(all[0], all[1], A, B);
  if (!stacking::place_layers(A, B, st, stacking::written_cell(A, factor_a, B, factor_b)).empty()) return 1;
  // Written over an existing file and cut at its end, as plystak does.
  int fd = ::open(argv[3], O_WRONLY | O_CREAT, 0666);
  std::string out;
  out.reserve((1 << 20) + 64);
  for (const auto* layer : {&A, &B})
    for (const auto& p : layer->frac) {
      const std::size_t at = out.size();
      out.resize(at + 49);
      for (int k = 0; k < 3; ++k) f16_12(out.data() + at + 16 * k, p[static_cast<std::size_t>(k)]);
      out[at + 48] = '\n';
      if (out.size() >= (1 << 20)) {
        put(fd, out);
        out.clear();
      }
    }
  put(fd, out);
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end >= 0 && ::ftruncate(fd, end) != 0) return 1;
  ::close(fd);
  return 0;
}
