// List-directed input statements into every target kind (double, integer,
// text of 2, 8 and 16 characters) from a file channel and from a text
// variable used as a record.
//
// Input layout: byte 0 = number of statements (1 to 4); then per statement
// one byte whose low 3 bits give its number of targets (0 to 7), followed by
// one byte per target choosing its kind; the rest is the record text.
//
// Properties: a statement either completes or fails with message 24 or 59
// of its own channel; text targets keep their lengths; a source of one
// record (no line feed in it) read from a file and from a variable gives the
// same values and the same failure, message for message, the file's record
// losing the CR of a CR LF line ending.
#include <cstdint>
#include <cstring>  // memcmp
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

enum Kind : std::uint8_t { kDouble, kInteger, kText2, kText8, kText16, kKinds };

struct Values {
  std::vector<double> d;
  std::vector<std::int32_t> i;
  std::vector<std::string> t;
};

struct Statement {
  std::vector<Kind> kinds;
};

struct Outcome {
  int message = 0;  // of the statement that failed, 0 when all completed
  int unit = 0;
  std::vector<int> messages;  // per statement run, 0 for one that completed
  std::vector<Values> values;
};

// Runs the statements on a source; read(targets) performs one statement.
template <class Read>
Outcome run(const std::vector<Statement>& program, Read read) {
  Outcome out;
  for (const auto& st : program) {
    Values v;
    // Distinct starting values show which targets a statement left alone.
    for (std::size_t k = 0; k < st.kinds.size(); ++k) {
      v.d.push_back(-7.5 - static_cast<double>(k));
      v.i.push_back(-7 - static_cast<std::int32_t>(k));
      std::size_t len = st.kinds[k] == kText2 ? 2 : st.kinds[k] == kText8 ? 8 : 16;
      v.t.push_back(std::string(len, static_cast<char>('a' + k)));
    }
    std::vector<textio::Target> targets;
    for (std::size_t k = 0; k < st.kinds.size(); ++k) {
      switch (st.kinds[k]) {
        case kDouble: targets.emplace_back(v.d[k]); break;
        case kInteger: targets.emplace_back(v.i[k]); break;
        default: targets.emplace_back(v.t[k]); break;
      }
    }
    try {
      read(targets);
    } catch (const textio::Failure& f) {
      out.message = f.message;
      out.unit = f.unit;
    }
    out.messages.push_back(out.message);
    for (std::size_t k = 0; k < st.kinds.size(); ++k) {
      std::size_t len = st.kinds[k] == kText2 ? 2 : st.kinds[k] == kText8 ? 8 : 16;
      FUZZ_CHECK(v.t[k].size() == len);
    }
    out.values.push_back(std::move(v));
    if (out.message != 0) break;
  }
  return out;
}

bool same_values(const Values& a, const Values& b) {
  if (a.i != b.i || a.t != b.t || a.d.size() != b.d.size()) return false;
  for (std::size_t k = 0; k < a.d.size(); ++k) {
    // Compare bits: NaN never comes out of a read, but negative zero does.
    if (std::memcmp(&a.d[k], &b.d[k], sizeof(double)) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  std::vector<Statement> program(1 + in.byte() % 4);
  for (auto& st : program) {
    std::size_t n = in.byte() % 8;
    for (std::size_t k = 0; k < n; ++k) st.kinds.push_back(static_cast<Kind>(in.byte() % kKinds));
  }
  std::string_view text = in.rest();

  fuzz::fresh_text_layer(fuzz::dev_null(), fuzz::dev_null());
  std::string path = fuzz::put_file("list_input", text);
  textio::open_unit(17, path);
  textio::rewind_unit(17);
  Outcome file = run(program, [](std::span<const textio::Target> t) { textio::read_list(17, t); });
  FUZZ_CHECK(file.message == 0 || file.message == 24 || file.message == 59);
  if (file.message != 0) FUZZ_CHECK(file.unit == 17);

  // The variable holds one record: only its first statement reads it. A
  // file record may end in CR LF, and its CR is part of the line ending, not
  // of the record; the variable holds the record alone.
  std::string_view record = text;
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  bool used = false;
  std::vector<Statement> first(program.begin(), program.begin() + 1);
  Outcome var = run(first, [&](std::span<const textio::Target> t) {
    used = true;
    textio::read_list(record, t);
  });
  FUZZ_CHECK(used);
  FUZZ_CHECK(var.message == 0 || var.message == 24 || var.message == 59);
  if (var.message != 0) FUZZ_CHECK(var.unit == textio::kInternal);

  // One record on both sources: the same statement, the same result. (An
  // empty file has no record at all, while a variable always holds one.)
  if (!text.empty() && text.find('\n') == std::string_view::npos) {
    FUZZ_CHECK(var.messages[0] == file.messages[0]);
    FUZZ_CHECK(same_values(var.values[0], file.values[0]));
  }
  textio::units::reset(fuzz::dev_null(), fuzz::dev_null());
  return 0;
}
