// The format interpreter and the list-directed writer over arbitrary items:
// integers, doubles and singles of any bit pattern (huge, tiny, NaN,
// infinities, negative zero, denormals) and texts; to the console, to a file
// channel and into text variables (internal writes, message 66); and the
// compilation of arbitrary format texts (std::invalid_argument rejects one).
//
// Input layout: byte 0 = length L of the format text, then L bytes of it;
// byte = length of the text variable; then items, each a kind byte followed
// by its bytes (a text has a length byte); items end with the input.
//
// Properties:
// - a single field always has its width: Iw and Fw.d w characters, the
//   list-directed double 24 and integer 12; a finite double whose Fw.d text
//   is not asterisks reads back within half a unit of its last decimal, and
//   the list-directed double reads back to within its 15 or 16 digits;
// - list-directed console records are at most 80 characters;
// - an internal write either fills its variable exactly (its length kept)
//   or stops with message 66 for channel -5;
// - a record written to a file channel is the same text as on the console.
#include <charconv>  // from_chars: the oracle reading rendered fields back
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit.h"
#include "format.h"
#include "fuzz_support.h"

namespace {

constexpr double kSpecial[] = {
    0.0,
    -0.0,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    1e15,
    999999999999999.5,
    0.1,
    0.09999999999999999,
    0.099999999999999995,
    -1e-13,
    0.125,
    0.375,
    2.46,
    -99.9999999999995,
    999.9999999999995,
};

// The work of running a format once over its edits: blanks and field
// characters produced and nodes visited, with repeat counts multiplied.
double cost(std::span<const textio::Edit> e, int from, int to) {
  double c = 0;
  for (int i = from; i < to; ++i) {
    const auto& ed = e[static_cast<std::size_t>(i)];
    if (ed.op == textio::Edit::Op::Group) {
      c += 1 + static_cast<double>(ed.w) * cost(e, i + 1, ed.match);
      i = ed.match;
    } else {
      c += 1 + ed.w + ed.d;
    }
  }
  return c;
}

// Splits console output into records (every record ends with a line feed).
std::vector<std::string_view> lines(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t nl = s.find('\n', at);
    FUZZ_CHECK(nl != std::string_view::npos);
    out.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

// The value of a rendered field; out_of_range is set when its rounded
// decimal lies beyond the largest double (16 digits of DBL_MAX round up).
double read_back(std::string_view field, bool* out_of_range = nullptr) {
  std::size_t b = field.find_first_not_of(' ');
  FUZZ_CHECK(b != std::string_view::npos);
  field.remove_prefix(b);
  std::string t(field);
  if (t[0] == '.' || (t[0] == '-' && t.size() > 1 && t[1] == '.')) t.insert(t[0] == '-' ? 1 : 0, "0");
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (out_of_range != nullptr && r.ec == std::errc::result_out_of_range) {
    *out_of_range = true;
    return 0;
  }
  FUZZ_CHECK(r.ec == std::errc() && r.ptr == t.data() + t.size());
  return v;
}

void check_fields(const textio::Item& it, fuzz::Bytes& in) {
  int w = in.byte() % 64;
  int d = in.byte() % 40;
  std::string out;
  if (it.kind == textio::Item::Kind::Integer) {
    textio::edit::int_w(out, it.i, w);
    FUZZ_CHECK(out.size() == static_cast<std::size_t>(w));
    out.clear();
    textio::edit::list_integer(out, it.i);
    FUZZ_CHECK(out.size() == 12);
    FUZZ_CHECK(std::stoll(out) == it.i);
    return;
  }
  if (it.kind == textio::Item::Kind::Text) {
    textio::edit::text_w(out, it.text, w);
    FUZZ_CHECK(out.size() == static_cast<std::size_t>(w));
    return;
  }
  double v = it.kind == textio::Item::Kind::Double ? it.d : static_cast<double>(it.f);
  textio::edit::fixed(out, v, w, d);
  FUZZ_CHECK(out.size() == static_cast<std::size_t>(w));
  if (std::isfinite(v) && w > 0 && out.find('*') == std::string::npos) {
    double back = read_back(out);
    FUZZ_CHECK(out.find('.') != std::string::npos);
    FUZZ_CHECK(out.size() - out.find('.') - 1 == static_cast<std::size_t>(d));
    // |back - v| <= half a unit of the last decimal (plus the error of
    // reading the rendered text back, one part in 2^52 of it).
    double ulp = std::pow(10.0, -d);
    FUZZ_CHECK(std::fabs(back - v) <= 0.5 * ulp * (1 + 1e-9) + std::fabs(v) * 1e-15);
    if (v < 0 && back != 0) FUZZ_CHECK(out.find('-') != std::string::npos);
    if (back == 0) FUZZ_CHECK(out.find('-') == std::string::npos);
  }
  out.clear();
  textio::edit::list_double(out, v);
  FUZZ_CHECK(out.size() == 24);
  if (std::isnan(v)) {
    FUZZ_CHECK(out == std::string(21, ' ') + "NaN");
  } else if (std::isinf(v)) {
    FUZZ_CHECK(out == (v > 0 ? std::string(16, ' ') + "Infinity" : std::string(15, ' ') + "-Infinity"));
  } else if (v == 0) {
    FUZZ_CHECK(out == "  0.000000000000000E+000");
  } else {
    bool exponent_form = out.find('E') != std::string::npos;
    std::string t = out;
    if (exponent_form) t[t.find('E')] = 'e';
    else FUZZ_CHECK(out.substr(19) == "     ");
    bool beyond = false;
    double back = read_back(exponent_form ? std::string_view(t) : std::string_view(t).substr(0, 19), &beyond);
    if (beyond)
      FUZZ_CHECK(std::fabs(v) > 1.79e308);
    else
      FUZZ_CHECK(std::fabs(back - v) <= std::fabs(v) * 1e-14);
    if (exponent_form) FUZZ_CHECK(out.size() - out.find('.') - 1 == 15 + 5);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemFile console;
  fuzz::Bytes in(data, size);
  std::string_view fmt_text = in.take(in.byte());
  std::size_t var_len = in.byte() % 100;

  std::deque<std::string> texts;
  std::vector<textio::Item> items;
  while (in.left() > 0 && items.size() < 24) {
    switch (in.byte() % 6) {
      case 0: items.emplace_back(in.raw<std::int32_t>()); break;
      case 1: items.emplace_back(in.raw<double>()); break;
      case 2: items.emplace_back(in.raw<float>()); break;
      case 3: items.emplace_back(kSpecial[in.byte() % (sizeof kSpecial / sizeof kSpecial[0])]); break;
      case 4: items.emplace_back(static_cast<float>(kSpecial[in.byte() % (sizeof kSpecial / sizeof kSpecial[0])])); break;
      default: texts.emplace_back(in.take(in.byte() % 200)); items.emplace_back(std::string_view(texts.back())); break;
    }
  }

  fuzz::fresh_text_layer(fuzz::dev_null(), console.fd());
  for (const auto& it : items) {
    fuzz::Bytes widths(data, size);  // reuse the input's first bytes as widths
    check_fields(it, widths);
  }

  // List-directed: to the console, and into a text variable.
  console.fill({});
  textio::write_list(textio::kConsoleOut, std::span<const textio::Item>(items));
  std::string list_out = console.text();
  for (auto rec : lines(list_out)) FUZZ_CHECK(rec.size() <= 80);
  FUZZ_CHECK(!list_out.empty());
  std::string var(var_len, '#');
  try {
    // The variable entry takes an initializer list: up to four items.
    switch (items.size()) {
      case 0: textio::write_list(var, {}); break;
      case 1: textio::write_list(var, {items[0]}); break;
      case 2: textio::write_list(var, {items[0], items[1]}); break;
      case 3: textio::write_list(var, {items[0], items[1], items[2]}); break;
      default: textio::write_list(var, {items[0], items[1], items[2], items[3]}); break;
    }
  } catch (const textio::Failure& f) {
    FUZZ_CHECK(f.message == 66 && f.unit == textio::kInternal);
  }
  FUZZ_CHECK(var.size() == var_len);

  // Formatted: compile the text; run what compiles when its work is bounded.
  textio::Format* fmt = nullptr;
  std::unique_ptr<textio::Format> holder;
  try {
    holder = std::make_unique<textio::Format>(fmt_text);
    fmt = holder.get();
  } catch (const std::invalid_argument&) {
  }
  if (fmt != nullptr) {
    const auto& e = fmt->edits();
    FUZZ_CHECK(fmt->reversion() >= 0 && static_cast<std::size_t>(fmt->reversion()) <= e.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
      if (e[i].op == textio::Edit::Op::Group) {
        FUZZ_CHECK(e[i].match > static_cast<int>(i) && static_cast<std::size_t>(e[i].match) < e.size());
        FUZZ_CHECK(e[static_cast<std::size_t>(e[i].match)].op == textio::Edit::Op::GroupEnd);
      }
    }
    if (cost(e, 0, static_cast<int>(e.size())) * static_cast<double>(items.size() + 1) < 2e6) {
      console.fill({});
      textio::write_formatted(textio::kConsoleOut, *fmt, std::span<const textio::Item>(items));
      std::string console_text = console.text();
      FUZZ_CHECK(!console_text.empty() && console_text.back() == '\n');

      std::string path = fuzz::scratch_path("formatted");
      fuzz::put_file("formatted", "old record 1\nold record 2\nold record 3\n");
      textio::open_unit(19, path);
      textio::rewind_unit(19);
      textio::write_formatted(19, *fmt, std::span<const textio::Item>(items));
      textio::units::close_all(true);
      {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string file_text;
        char buf[65536];
        ssize_t k;
        while ((k = ::read(fd, buf, sizeof buf)) > 0) file_text.append(buf, static_cast<std::size_t>(k));
        ::close(fd);
        FUZZ_CHECK(file_text == console_text);
      }

      std::string fvar(var_len, '#');
      try {
        if (items.size() == 1)
          textio::write_formatted(fvar, *fmt, {items[0]});
        else if (items.size() >= 2)
          textio::write_formatted(fvar, *fmt, {items[0], items[1]});
        else
          textio::write_formatted(fvar, *fmt, {});
      } catch (const textio::Failure& f) {
        FUZZ_CHECK(f.message == 66 && f.unit == textio::kInternal);
      }
      FUZZ_CHECK(fvar.size() == var_len);
    }
  }
  textio::units::reset(fuzz::dev_null(), fuzz::dev_null());
  return 0;
}
