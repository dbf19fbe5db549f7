// A whole structure file read as plystak reads its supercells (names,
// counts, the species count from the counts record, positions), and records
// 1 to 5 read as the two matchers read their cells (names of 8 and of 16
// characters, the scale, three lattice vectors, the length factor).
//
// Properties: the reads either complete, fail with a message of the text
// layer for the file's channel or for the text variable, or are refused
// with a "plystak: " line (a matcher's cell with its own program's line); a
// matcher's negative scale gives a finite length factor or is refused; a
// structure read completely has consistent tables (as many names as counts,
// as the counts record has numeric fields; names of 2 characters; as many
// positions as the counts add up to).
#include <cmath>  // isfinite
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "matcher_cell.h"
#include "poscar.h"
#include "supercell_input.h"

namespace {

void expect_read_failure(const textio::Failure& f, int unit, const std::string& path) {
  if (f.unit == textio::kInternal) {
    FUZZ_CHECK(f.message == 24 || f.message == 59);
    FUZZ_CHECK(f.file == "Internal List-Directed Read");
    return;
  }
  FUZZ_CHECK(f.unit == unit);
  FUZZ_CHECK(f.message == 24 || f.message == 59);
  FUZZ_CHECK(f.file == path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::fresh_text_layer(fuzz::dev_null(), fuzz::dev_null());
  std::string path = fuzz::put_file("SUPERCELL_A.vasp", text);

  // As plystak: structure A on channel 17, then the same file as B on 18.
  for (int unit : {17, 18}) {
    try {
      stacking::SupercellRead r = stacking::read_structure(unit, path);
      const poscar::Cell& s = r.cell;
      FUZZ_CHECK(r.species_record.size() == 255 && r.counts_record.size() == 255);
      std::int32_t n = stacking::num_elements(r.counts_record);
      FUZZ_CHECK(n > 0);
      FUZZ_CHECK(s.species.size() == static_cast<std::size_t>(n));
      FUZZ_CHECK(s.counts.size() == static_cast<std::size_t>(n));
      long long sum = 0;
      for (auto c : s.counts) sum += c;
      FUZZ_CHECK(sum > 0);
      FUZZ_CHECK(s.frac.size() == static_cast<std::size_t>(sum));
      for (const auto& name : s.species) FUZZ_CHECK(name.size() == 2);
      FUZZ_CHECK(s.name.size() == 8);
    } catch (const textio::Failure& f) {
      expect_read_failure(f, unit, path);
    } catch (const std::runtime_error& e) {
      FUZZ_CHECK(std::string_view(e.what()).substr(0, 9) == "plystak: ");
    }
  }

  // As the matchers: records 1 to 5 only, names of 8 and of 16 characters.
  for (std::size_t width : {std::size_t{8}, std::size_t{16}}) {
    fuzz::fresh_text_layer(fuzz::dev_null(), fuzz::dev_null());
    int unit = width == 8 ? 17 : 18;
    textio::open_unit(unit, path);
    textio::rewind_unit(unit);
    try {
      std::string name = poscar::read_title(unit, width);
      FUZZ_CHECK(name.size() == width);
      double scale = poscar::read_scale(unit);
      poscar::LatticeMatrix al;
      for (auto& v : al.v) v = poscar::read_triple(unit);
      const char* program = width == 8 ? "cellfit" : "orthofit";
      double factor = matcher_cell::length_factor(program, path, scale, al);
      FUZZ_CHECK(!(scale < 0.0) || std::isfinite(factor));
      (void)poscar::scaled_length(al.v[0], factor);
      (void)poscar::scaled_length(al.v[1], factor);
    } catch (const textio::Failure& f) {
      expect_read_failure(f, unit, path);
    } catch (const std::runtime_error& e) {
      FUZZ_CHECK(std::string_view(e.what()).starts_with(width == 8 ? "cellfit: " : "orthofit: "));
    }
  }
  textio::units::reset(fuzz::dev_null(), fuzz::dev_null());
  return 0;
}
