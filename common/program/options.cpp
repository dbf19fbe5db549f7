#include "options.h"

#include <algorithm>  // min
#include <cmath>      // isfinite

#include "textio.h"  // the number grammar

namespace program {

namespace {

// The rows every table has after its own.
const Option kHelp{"-h, --help", Kind::Flag, {}, {"print this help and exit"}};
const Option kVersion{"--version", Kind::Flag, {}, {"print the version and exit"}};

// The names of a row: "-o, --out" is -o and --out.
std::vector<std::string_view> names_of(const Option& o) {
  std::vector<std::string_view> names;
  std::string_view rest = o.names;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(", ");
    names.push_back(rest.substr(0, comma));
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 2);
  }
  return names;
}

// The name an option's values are kept under: its last, long, one.
std::string key_of(const Option& o) { return std::string(names_of(o).back()); }

// Every row, the table's and the two of every table.
std::vector<const Option*> rows_of(const Table& t) {
  std::vector<const Option*> rows;
  for (const Option& o : t.options) rows.push_back(&o);
  rows.push_back(&kHelp);
  rows.push_back(&kVersion);
  return rows;
}

// The words of a list as prose: "A, B or both".
std::string listed(const std::vector<std::string_view>& words) {
  std::string s;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k > 0) s += k + 1 == words.size() ? " or " : ", ";
    s += words[k];
  }
  return s;
}

std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l;
}

// The edits (insert, remove, change, swap two neighbours) from a to b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

[[noreturn]] void refuse(const std::string& why) { throw BadArgument(why); }

std::string missing_value(const Option& o, std::string_view option) {
  if (o.kind == Kind::Word) return std::string(option) + " expects " + listed(o.words);
  if (o.kind == Kind::Texts && o.count > 1)
    return std::string(option) + " expects " + std::to_string(o.count) + " values (" + std::string(o.value) + ")";
  return std::string(option) + " expects a value";
}

// The value as kept: checked against its kind, a word as the table spells it.
std::string checked(const Option& o, std::string_view option, const std::string& v) {
  switch (o.kind) {
    case Kind::Number:
      number_value(option, v);
      break;
    case Kind::Integer:
      integer_value(option, v, o.least);
      break;
    case Kind::Word:
      for (std::string_view w : o.words)
        if (w == v || (o.any_case && lower(w) == lower(v))) return std::string(w);
      refuse_value(option, listed(o.words), v);
    case Kind::Flag:
    case Kind::Text:
    case Kind::Texts:
      break;
  }
  return v;
}

}  // namespace

// The walk over argv.
struct Parser {
  const Table& table;
  int argc;
  const char* const* argv;
  Parsed out;

  const Option* row_named(std::string_view name) const {
    for (const Option* o : rows_of(table))
      for (std::string_view n : names_of(*o))
        if (n == name) return o;
    return nullptr;
  }

  [[noreturn]] void unknown(std::string_view option) const {
    const std::string near = nearest_option(table, option);
    if (!near.empty()) throw MistypedOption("unknown option " + std::string(option) + "; did you mean " + near + "?");
    refuse("unknown option " + std::string(option));
  }

  // Option argv[i] (whose value may follow "="); i moves past its values.
  // False when it asks for the help or the version.
  bool take(int& i) {
    const std::string_view a = argv[i];
    const std::size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string_view::npos;
    const std::string_view name = a.substr(0, eq);
    const Option* o = row_named(name);
    if (o == nullptr) unknown(name);
    if (o == &kHelp) out.asked = Asked::Help;
    if (o == &kVersion) out.asked = Asked::Version;
    if (out.asked != Asked::Run) return false;
    std::vector<std::string> values;
    if (eq != std::string_view::npos) {
      if (o->kind == Kind::Flag) refuse(std::string(name) + " expects no value, not '" + std::string(a.substr(eq + 1)) + "'");
      if (o->kind == Kind::Texts && o->count > 1) refuse(missing_value(*o, name));
      values.push_back(checked(*o, name, std::string(a.substr(eq + 1))));
    } else if (o->kind != Kind::Flag) {
      const int count = o->kind == Kind::Texts ? o->count : 1;
      if (i + count >= argc) refuse(missing_value(*o, name));
      for (int k = 0; k < count; ++k) values.push_back(checked(*o, name, argv[++i]));
    }
    auto& times = out.arguments.given_[key_of(*o)];
    if (!o->repeated) times.clear();
    times.push_back(std::move(values));
    return true;
  }

  void walk() {
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
      const std::string_view a = argv[i];
      if (options_done || a.size() < 2 || a[0] != '-') {
        out.arguments.files.emplace_back(a);
      } else if (a == "--") {
        options_done = true;
      } else if (!take(i)) {
        return;
      }
    }
  }
};

Parsed parse(const Table& table, int argc, const char* const* argv) {
  Parser p{table, argc, argv, {}};
  p.walk();
  return std::move(p.out);
}

std::string help_text(const Table& t) {
  std::string s(t.head);
  for (const Option* o : rows_of(t)) {
    if (!o->heading.empty()) s += std::string(o->heading) + "\n";
    std::string line = "  " + std::string(o->names);
    if (!o->value.empty()) line += " " + std::string(o->value);
    for (std::size_t k = 0; k < o->help.size(); ++k) {
      if (k > 0) line = "";
      line.resize(std::max(t.column, line.size() + 1), ' ');
      s += line + std::string(o->help[k]) + "\n";
    }
    if (o->help.empty()) s += line + "\n";
  }
  return s + std::string(t.tail);
}

std::string nearest_option(const Table& t, std::string_view given) {
  if (given.rfind("--", 0) != 0) return {};
  std::string best;
  std::size_t best_distance = 0;
  for (const Option* o : rows_of(t)) {
    const std::string name = key_of(*o);
    if (name.rfind("--", 0) != 0) continue;
    const std::size_t d = edit_distance(given.substr(2), std::string_view(name).substr(2));
    const std::size_t near = name.size() - 2 >= 6 ? 2 : 1;
    if (d <= near && (best.empty() || d < best_distance)) best = name, best_distance = d;
  }
  return best;
}

void refuse_value(std::string_view option, std::string_view what, std::string_view text) {
  refuse(std::string(option) + " expects " + std::string(what) + ", not '" + std::string(text) + "'");
}

double number_value(std::string_view option, std::string_view text) {
  double v = 0.0;
  if (!textio::list_read::to_double(text, v) || !std::isfinite(v)) refuse_value(option, "a number", text);
  return v;
}

std::int64_t integer_value(std::string_view option, std::string_view text, std::int32_t least) {
  std::int32_t v = 0;
  if (!textio::list_read::to_integer(text, v) || v < least)
    refuse_value(option, "a whole number" + (least == INT32_MIN ? std::string() : " >= " + std::to_string(least)), text);
  return v;
}

bool Arguments::has(std::string_view option) const { return given_.find(option) != given_.end(); }

const std::vector<std::string>& Arguments::last(std::string_view option) const {
  static const std::vector<std::string> kNone;
  const auto it = given_.find(option);
  return it == given_.end() ? kNone : it->second.back();
}

std::vector<std::string> Arguments::every(std::string_view option) const {
  std::vector<std::string> all;
  if (const auto it = given_.find(option); it != given_.end())
    for (const auto& time : it->second) all.insert(all.end(), time.begin(), time.end());
  return all;
}

std::string Arguments::text(std::string_view option, const std::string& fallback) const {
  const auto& v = last(option);
  return v.empty() ? fallback : v.front();
}

double Arguments::number(std::string_view option, double fallback) const {
  const auto& v = last(option);
  return v.empty() ? fallback : number_value(option, v.front());
}

std::int64_t Arguments::integer(std::string_view option, std::int64_t fallback) const {
  const auto& v = last(option);
  return v.empty() ? fallback : integer_value(option, v.front());
}

}  // namespace program
