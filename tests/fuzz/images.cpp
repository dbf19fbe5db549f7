// cellgrow's image selection on random small matrices: entries in [-4, 4]
// (nine bytes), then one to eight positions whose coordinates are 16-bit
// integers over 1024 (within [-32, 32), faces and corners included).
//
// Properties, for every non-singular matrix M: images() gives exactly |det M|
// images of each position; each image s is an image r + n of its position r
// (s·M - r an integer vector n), and the |det M| vectors n of one position
// are all different (each image once); every image lies in [0, 1], and every
// coordinate as written (wrap_written) lies in [0, 1) and its F16.12 text
// never shows 1.
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "supercell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  cellgrow::Matrix m;
  for (auto& row : m.m)
    for (auto& v : row) v = static_cast<std::int32_t>(in.byte() % 9) - 4;
  const std::int64_t D = cellgrow::cell_count(m);
  if (D == 0) return 0;
  std::size_t n = in.byte() % 8 + 1;
  std::vector<poscar::Vec3> frac(n);
  for (auto& r : frac)
    for (double& x : r) x = static_cast<double>(in.raw<std::int16_t>()) / 1024.0;

  const poscar::Table out = cellgrow::images(frac, m);
  FUZZ_CHECK(out.size() == n * static_cast<std::size_t>(D));

  static const textio::Format f16("(F16.12)");
  std::string field(16, ' ');
  for (std::size_t i = 0; i < n; ++i) {
    std::set<std::array<std::int64_t, 3>> shifts;
    for (std::int64_t k = 0; k < D; ++k) {
      const poscar::Vec3& s = out[i * static_cast<std::size_t>(D) + static_cast<std::size_t>(k)];
      std::array<std::int64_t, 3> shift{};
      for (int j = 0; j < 3; ++j) {
        FUZZ_CHECK(s[j] >= 0.0 && s[j] <= 1.0);
        double wrapped = cellgrow::wrap_written(s[j]);
        FUZZ_CHECK(wrapped >= 0.0 && wrapped < 1.0);
        textio::write_formatted(field, f16, {wrapped});
        FUZZ_CHECK(field.find("1.000000000000") == std::string::npos);
        // component j of s·M - r: an integer, up to rounding
        long double v = static_cast<long double>(s[0]) * m.m[0][j] + static_cast<long double>(s[1]) * m.m[1][j] +
                        static_cast<long double>(s[2]) * m.m[2][j] - frac[i][j];
        long double whole = std::round(v);
        FUZZ_CHECK(std::fabs(v - whole) < 1e-9L);
        shift[static_cast<std::size_t>(j)] = static_cast<std::int64_t>(whole);
      }
      shifts.insert(shift);
    }
    FUZZ_CHECK(static_cast<std::int64_t>(shifts.size()) == D);
  }
  return 0;
}
