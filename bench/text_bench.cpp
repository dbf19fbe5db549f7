// Microbenchmarks of the text layer through its real entry points, each
// beside the C library doing the same conversion in the same binary.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "edit.h"
#include "list_read.h"
#include "poscar.h"
#include "textio.h"
#include "units.h"

namespace {

// The mask 4095 takes index 4096 back to 0; with a count that is not a power of two it would skip
// entries.
constexpr std::size_t kValues = 4096;  // a power of two: index by mask

// Values like those of structure files: fractions, heights, lattice lengths.
const std::vector<double>& doubles() {
  // Built on the first call and shared by the benchmarks, which fetch it before their loops, so
  // generating the values is not timed.
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> frac(-0.5, 1.5), len(-30.0, 30.0);
    std::vector<double> out(kValues);
    for (std::size_t i = 0; i < kValues; ++i) out[i] = i % 4 == 3 ? len(rng) : frac(rng);
    return out;
  }();
  return v;
}

const std::vector<std::int32_t>& ints() {
  static const std::vector<std::int32_t> v = [] {
    std::mt19937 rng(7);
    // Both ends of the range, -999 and 9999, fill four characters, so no value overflows an I4
    // field.
    std::uniform_int_distribution<std::int32_t> d(-999, 9999);
    std::vector<std::int32_t> out(kValues);
    for (auto& x : out) x = d(rng);
    return out;
  }();
  return v;
}

// Position records as structure tools write them: three 16-decimal fields.
const std::vector<std::string>& records() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    const auto& d = doubles();
    char buf[128];
    for (std::size_t i = 0; i < kValues; ++i) {
      // Values from -30 to 30 take at most 20 characters (sign, two digits, point, 16 decimals),
      // so a record has 63. The index wraps: record 4095 uses values 4095, 0 and 1.
      std::snprintf(buf, sizeof buf, " %20.16f %20.16f %20.16f", d[i], d[(i + 1) % kValues], d[(i + 2) % kValues]);
      out.emplace_back(buf);
    }
    return out;
  }();
  return v;
}

// The H of the list-directed field (digits before the point of the
// 15-digit rounding), for the snprintf baseline of the same text.
int list_h(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  // The exponent is read after rounding: 12.5 prints with e+01 and gives 2, 0.05 gives -1, and a
  // value just below 10 that rounds up to it gives 2.
  return std::atoi(std::strchr(buf, 'e') + 1) + 1;
}

void BM_ListDouble_textio(benchmark::State& st) {
  const auto& d = doubles();
  std::string var(24, ' ');
  std::size_t i = 0;
  for (auto _ : st) {
    textio::write_list(var, {d[i++ & (kValues - 1)]});
    benchmark::DoNotOptimize(var.data());
  }
}
// Registers the function before main() starts; the library may call it several times while it
// settles the iteration count.
BENCHMARK(BM_ListDouble_textio);

void BM_ListDouble_edit(benchmark::State& st) {
  const auto& d = doubles();
  std::string out;
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : st) {
    // clear() keeps the reserved 64 bytes, so a field that fits costs no allocation inside the
    // loop.
    out.clear();
    textio::edit::list_double(out, d[i++ & (kValues - 1)]);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ListDouble_edit);

void BM_ListDouble_snprintf(benchmark::State& st) {
  const auto& d = doubles();
  std::vector<int> h(kValues);
  // list_h() calls snprintf itself, so it runs ahead of the loop; otherwise each iteration would
  // time two conversions.
  for (std::size_t k = 0; k < kValues; ++k) h[k] = list_h(d[k]);
  char buf[64];
  std::size_t i = 0;
  for (auto _ : st) {
    std::size_t k = i++ & (kValues - 1);
    // Precision 15 - H keeps 15 significant digits: 12.5 has H = 2 and gets 13 decimals. Nineteen
    // columns and five blanks make 24 characters, the size of the variable in
    // BM_ListDouble_textio.
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%19.*f     ", 15 - h[k], d[k]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ListDouble_snprintf);

void BM_F16_12_textio(benchmark::State& st) {
  // Static, so the format is constructed once, on the first call, and stays out of the timed loop.
  static const textio::Format f("(F16.12)");
  const auto& d = doubles();
  std::string var(16, ' ');
  std::size_t i = 0;
  for (auto _ : st) {
    textio::write_formatted(var, f, {d[i++ & (kValues - 1)]});
    benchmark::DoNotOptimize(var.data());
  }
}
BENCHMARK(BM_F16_12_textio);

void BM_F16_12_edit(benchmark::State& st) {
  const auto& d = doubles();
  std::string out;
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : st) {
    out.clear();
    textio::edit::fixed(out, d[i++ & (kValues - 1)], 16, 12);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_F16_12_edit);

void BM_F16_12_snprintf(benchmark::State& st) {
  const auto& d = doubles();
  char buf[64];
  std::size_t i = 0;
  for (auto _ : st) {
    // A value such as -29.5 fills the 16 columns exactly (sign, two digits, point, 12 decimals);
    // 1.5 gets two blanks in front.
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%16.12f", d[i++ & (kValues - 1)]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_F16_12_snprintf);

void BM_I4_textio(benchmark::State& st) {
  static const textio::Format f("(I4)");
  const auto& v = ints();
  std::string var(4, ' ');
  std::size_t i = 0;
  for (auto _ : st) {
    textio::write_formatted(var, f, {v[i++ & (kValues - 1)]});
    benchmark::DoNotOptimize(var.data());
  }
}
BENCHMARK(BM_I4_textio);

void BM_I4_snprintf(benchmark::State& st) {
  const auto& v = ints();
  char buf[16];
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%4d", v[i++ & (kValues - 1)]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_I4_snprintf);

void BM_5A4_2X_textio(benchmark::State& st) {
  static const textio::Format f("(5(A4,2X))");
  std::string var(30, ' ');
  for (auto _ : st) {
    textio::write_formatted(var, f, {"C ", "Mo", "S ", "W ", "Se"});
    benchmark::DoNotOptimize(var.data());
  }
}
BENCHMARK(BM_5A4_2X_textio);

void BM_5A4_2X_snprintf(benchmark::State& st) {
  char buf[64];
  for (auto _ : st) {
    // Five fields of 4 and four gaps of 2 make 28 characters; the textio format also has a 2X
    // after the last field, hence its variable of 30.
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%4s  %4s  %4s  %4s  %4s", "C ", "Mo", "S ", "W ", "Se"));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_5A4_2X_snprintf);

void BM_Read3_textio(benchmark::State& st) {
  const auto& r = records();
  double x, y, z;
  std::size_t i = 0;
  for (auto _ : st) {
    textio::read_list(std::string_view(r[i++ & (kValues - 1)]), {x, y, z});
    // The sum uses all three results, so the compiler cannot drop one of the conversions; the
    // strtod variant pays for the same two additions.
    benchmark::DoNotOptimize(x + y + z);
  }
}
BENCHMARK(BM_Read3_textio);

void BM_Read3_strtod(benchmark::State& st) {
  const auto& r = records();
  std::size_t i = 0;
  for (auto _ : st) {
    const char* p = r[i++ & (kValues - 1)].c_str();
    char* e;
    double x = std::strtod(p, &e);
    // strtod skips the leading blanks and leaves e after the number it read, so each call starts
    // where the last one stopped.
    double y = std::strtod(e, &e);
    double z = std::strtod(e, &e);
    benchmark::DoNotOptimize(x + y + z);
  }
}
BENCHMARK(BM_Read3_strtod);

void BM_ReadDouble_to_double(benchmark::State& st) {
  const auto& d = doubles();
  // The texts are made before the loop, one number each without leading blanks, so only the
  // conversion back is timed.
  std::vector<std::string> text(kValues);
  char buf[64];
  for (std::size_t k = 0; k < kValues; ++k) {
    std::snprintf(buf, sizeof buf, "%.16f", d[k]);
    text[k] = buf;
  }
  double x;
  std::size_t i = 0;
  for (auto _ : st) {
    textio::list_read::to_double(text[i++ & (kValues - 1)], x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_ReadDouble_to_double);

void BM_ReadDouble_strtod(benchmark::State& st) {
  const auto& d = doubles();
  std::vector<std::string> text(kValues);
  char buf[64];
  for (std::size_t k = 0; k < kValues; ++k) {
    std::snprintf(buf, sizeof buf, "%.16f", d[k]);
    text[k] = buf;
  }
  std::size_t i = 0;
  for (auto _ : st) {
    double x = std::strtod(text[i++ & (kValues - 1)].c_str(), nullptr);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_ReadDouble_strtod);

// A whole position record to a file channel (the plystak output path),
// beside snprintf and write of the same text into a buffer.
void BM_PositionRecord_textio(benchmark::State& st) {
  textio::units::reset(0, 1);
  // Each call of this function opens unit 20 afresh and closes it after the loop, which keeps both
  // out of the timing; write_vector() finds the channel by this number.
  textio::open_unit(20, "/dev/null");
  const auto& d = doubles();
  std::size_t i = 0;
  for (auto _ : st) {
    std::size_t k = i++ & (kValues - 1);
    poscar::write_vector(20, {d[k], d[(k + 1) & (kValues - 1)], d[(k + 2) & (kValues - 1)]});
  }
  textio::units::close_all(true);
  // A record is 49 bytes: three fields of 16 and the newline.
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * 49);
}
BENCHMARK(BM_PositionRecord_textio);

void BM_PositionRecord_snprintf(benchmark::State& st) {
  const auto& d = doubles();
  std::string buf;
  buf.reserve(1 << 20);
  int fd = ::open("/dev/null", O_WRONLY);
  char line[128];
  std::size_t i = 0;
  for (auto _ : st) {
    std::size_t k = i++ & (kValues - 1);
    int n = std::snprintf(line, sizeof line, "%16.12f%16.12f%16.12f\n", d[k], d[(k + 1) & (kValues - 1)],
                          d[(k + 2) & (kValues - 1)]);
    buf.append(line, static_cast<std::size_t>(n));
    // Gathers records so that one write serves many: at 49 bytes each, the limit of 1048576 is
    // reached after 21400 records (1048600 bytes).
    if (buf.size() >= (1 << 20)) {
      if (::write(fd, buf.data(), buf.size()) < 0) break;
      buf.clear();
    }
  }
  ::close(fd);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * 49);
}
BENCHMARK(BM_PositionRecord_snprintf);

}  // namespace

// Defines main(), so it must stand outside the anonymous namespace.
BENCHMARK_MAIN();
