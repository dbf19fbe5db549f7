// plystak's terminal dialogue from arbitrary standard input: the four
// prompts' list-directed reads on channel -4 (the vacuum, the distance, the
// off-centre triples of A and B), each followed by what plystak does with
// the values: two small fixed layers moved, stacked and written as POSCAR.
//
// Properties: a read either completes or stops with message 24 or 59 for
// channel -4, file "stdin" (standard input here is not a terminal); the
// stacking of any typed values never crashes; a POSCAR written has its 8
// head records and one record per atom. For input made only of blanks,
// tabs, line feeds and number characters, an independent model of the
// prompts' reads (each read starts on a new line, takes the next values
// over as many lines as it needs, and drops the rest of the line it ends
// on) must agree with the values read and with where a failure happens.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "poscar.h"
#include "stacking.h"

namespace {

// ---- the model ---------------------------------------------------------

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number grammar, written out here independently of the reader.
std::optional<double> model_number(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size()) {
    if (t[i] != 'e' && t[i] != 'E' && t[i] != 'd' && t[i] != 'D') return std::nullopt;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t ed = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++ed;
    if (ed == 0 || i != t.size()) return std::nullopt;
  }
  std::string s(t);
  for (char& c : s)
    if (c == 'd' || c == 'D') c = 'e';
  const char* b = s.data();
  if (*b == '+') ++b;  // from_chars takes no plus sign
  double v = 0;
  auto r = std::from_chars(b, s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) return std::nan("");  // saturates; value not compared
  return v;
}

struct ModelRead {
  int message = 0;  // 0, 24 or 59
  std::vector<double> values;
};

// The reads of the dialogue over the lines of the input.
std::vector<ModelRead> model(std::string_view text, const std::vector<int>& counts) {
  std::vector<std::vector<std::string_view>> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    std::vector<std::string_view> words;
    std::size_t k = 0;
    while (k < line.size()) {
      while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
      std::size_t b = k;
      while (k < line.size() && line[k] != ' ' && line[k] != '\t') ++k;
      if (k > b) words.push_back(line.substr(b, k - b));
    }
    lines.push_back(words);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  std::vector<ModelRead> out;
  std::size_t line = 0;
  for (int want : counts) {
    ModelRead r;
    std::size_t word = 0;
    for (;;) {
      if (static_cast<int>(r.values.size()) == want) break;
      if (line >= lines.size()) {
        r.message = 24;
        break;
      }
      if (word >= lines[line].size()) {
        ++line;
        word = 0;
        continue;
      }
      auto v = model_number(lines[line][word++]);
      if (!v) {
        r.message = 59;
        break;
      }
      r.values.push_back(*v);
    }
    ++line;  // the next read starts on the next line
    out.push_back(r);
    if (r.message != 0) break;
  }
  return out;
}

bool modelled(std::string_view text) {
  for (char c : text)
    if (!(is_digit(c) || c == ' ' || c == '\t' || c == '\n' || c == '.' || c == '+' || c == '-' || c == 'e' ||
          c == 'E' || c == 'd' || c == 'D'))
      return false;
  return true;
}

// ---- the dialogue --------------------------------------------------------

poscar::Cell layer(double x, double z) {
  poscar::Cell s;
  s.name = "Layer   ";
  s.scale = 1.0;
  s.L.v = {{{2.46, 0, 0}, {-1.23, 2.130422493, 0}, {0, 0, 20}}};
  s.species = {"C "};
  s.counts = {2};
  s.frac = {{x, 0.25, z}, {x + 0.5, 0.75, z + 0.01}};
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemFile input;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  input.fill(text);
  fuzz::fresh_text_layer(input.fd(), fuzz::dev_null());

  const std::vector<int> counts = {1, 1, 3, 3};
  std::vector<ModelRead> got;
  double VACUUM = 0, DIST = 0;
  poscar::Vec3 OFF_A{}, OFF_B{};
  int failed = 0;
  try {
    textio::read_list(textio::kConsoleIn, {VACUUM});
    got.push_back({0, {VACUUM}});
    textio::read_list(textio::kConsoleIn, {DIST});
    got.push_back({0, {DIST}});
    textio::read_list(textio::kConsoleIn, {OFF_A[0], OFF_A[1], OFF_A[2]});
    got.push_back({0, {OFF_A[0], OFF_A[1], OFF_A[2]}});
    textio::read_list(textio::kConsoleIn, {OFF_B[0], OFF_B[1], OFF_B[2]});
    got.push_back({0, {OFF_B[0], OFF_B[1], OFF_B[2]}});
  } catch (const textio::Failure& f) {
    FUZZ_CHECK(f.message == 24 || f.message == 59);
    FUZZ_CHECK(f.unit == textio::kConsoleIn);
    FUZZ_CHECK(f.file == "stdin");
    failed = f.message;
    got.push_back({f.message, {}});
  }

  if (modelled(text)) {
    auto want = model(text, counts);
    FUZZ_CHECK(want.size() == got.size());
    for (std::size_t r = 0; r < want.size(); ++r) {
      FUZZ_CHECK(want[r].message == got[r].message);
      if (want[r].message != 0) continue;
      for (std::size_t k = 0; k < want[r].values.size(); ++k) {
        double w = want[r].values[k], g = got[r].values[k];
        if (std::isnan(w)) continue;  // beyond the range: not compared
        FUZZ_CHECK(w == g && std::signbit(w) == std::signbit(g));
      }
    }
  }

  if (failed == 0) {
    // What plystak does with the typed values.
    poscar::Cell A = layer(0.0, 0.5), B = layer(0.1, 0.4);
    stacking::process_layer(A.frac, OFF_A, A.L.v[2][2]);
    stacking::process_layer(B.frac, OFF_B, B.L.v[2][2]);
    auto st = stacking::stack_layers(VACUUM, DIST, stacking::height_range(A.frac), stacking::height_range(B.frac));
    bool finite = st.CELL_C > 0.0 && stacking::to_stacked_fractions(A.frac, B.frac, st);
    if (finite) {
      std::string path = fuzz::scratch_path("POSCAR");
      fuzz::put_file("POSCAR", "an older POSCAR\nwith more records\nthan\nthe\nnew\none\nhas\n\n\n\n\n\n\n\n\n\n");
      textio::open_unit(20, path);
      textio::rewind_unit(20);
      poscar::write_title(20, A.name.substr(0, 6), B.name.substr(0, 6));
      poscar::write_scale(20);
      poscar::write_vector(20, A.L.v[0]);
      poscar::write_vector(20, A.L.v[1]);
      poscar::write_vector(20, 0.0f, 0.0f, st.CELL_C);
      std::vector<std::string> names = {"C ", "C "};
      poscar::write_species(20, names);
      std::vector<std::int32_t> n = {2, 2};
      poscar::write_counts(20, n);
      poscar::write_mode(20);
      for (const auto& p : A.frac) poscar::write_vector(20, p);
      for (const auto& p : B.frac) poscar::write_vector(20, p);
      textio::units::close_all(true);
      std::string written;
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      char buf[4096];
      ssize_t k;
      while ((k = ::read(fd, buf, sizeof buf)) > 0) written.append(buf, static_cast<std::size_t>(k));
      ::close(fd);
      std::size_t records = 0;
      for (char c : written) records += c == '\n';
      FUZZ_CHECK(records == 8 + 4);
      FUZZ_CHECK(!written.empty() && written.back() == '\n');
      // A finite value too wide for F16.12 gets a wider field, never asterisks.
      FUZZ_CHECK(written.find('*') == std::string::npos);
    }
  }
  textio::units::reset(fuzz::dev_null(), fuzz::dev_null());
  return 0;
}
