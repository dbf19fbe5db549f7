/*
 * Walks argv against a table of options, refusing mistakes as it meets them, and then answers
 * questions about what was given. parse runs Parser, whose walk hands each option to take; take
 * finds the row, has checked test the values against the row's kind, and stores them as text under
 * the row's long name. Arguments looks them up by that long name and converts numbers when asked.
 * The help and the search for a near name go through rows_of, so they also cover the rows shared
 * by every table.
 */
#include "options.h"

#include <algorithm>  // min, max
#include <array>      // the two parts of every table's rows
#include <cmath>      // isfinite
#include <span>       // rows

#include "textio.h"  // the number grammar

namespace program {

namespace {

// The rows every table has after its own.
constexpr Option kEveryTable[] = {
    {"-h, --help", Kind::Flag, {}, {"print this help and exit"}},
    {"--version", Kind::Flag, {}, {"print the version and exit"}},
};
// Parser::take recognises these two rows by address, which works because rows_of hands out spans
// over kEveryTable itself, not copies.
constexpr const Option* kHelp = &kEveryTable[0];
constexpr const Option* kVersion = &kEveryTable[1];

// Every row, the table's and then the two of every table.
std::array<std::span<const Option>, 2> rows_of(const Table& t) { return {t.options, kEveryTable}; }

// Whether `name` is one of a row's names: "-o, --out" is -o and --out.
bool named(const Option& o, std::string_view name) {
  std::string_view rest = o.names;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(", ");
    // With no comma left, find gives npos and substr takes all the rest, so the last or only name
    // is compared as well.
    if (rest.substr(0, comma) == name) return true;
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 2);
  }
  return false;
}

// The words of a list as prose: "A, B or both".
std::string listed(const Texts& words) {
  std::string s;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k > 0) s += k + 1 == words.size() ? " or " : ", ";
    s += words[k];
  }
  return s;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l;
}

// The edits (insert, remove, change, swap two neighbours) from a to b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // d[i][j] is the cost of turning the first i characters of a into the first j of b; row and
  // column 0 are pure removals and insertions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of neighbours counts as one edit: "wrod" to "word" costs 1, where two changes would
      // cost 2.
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
  // Numbers are converted here only to refuse bad ones early; the text is what is kept, and
  // Arguments converts it again on reading.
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
      // Does not return, so control never falls into the cases below.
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
    for (const std::span<const Option> rows : rows_of(table))
      for (const Option& o : rows)
        if (named(o, name)) return &o;
    return nullptr;
  }

  [[noreturn]] void unknown(std::string_view option) const {
    // MistypedOption is also a BadArgument, so a handler that treats the two differently must
    // catch it first.
    const std::string near = nearest_option(table, option);
    if (!near.empty()) throw MistypedOption("unknown option " + std::string(option) + "; did you mean " + near + "?");
    refuse("unknown option " + std::string(option));
  }

  // Option argv[i] (whose value may follow "="); i moves past its values.
  // False when it asks for the help or the version.
  bool take(int& i) {
    const std::string_view a = argv[i];
    // Only long options are split at "=": "--out=a=b" gives the value "a=b", while "-o=x" is
    // looked up whole as a name.
    const std::size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string_view::npos;
    const std::string_view name = a.substr(0, eq);
    const Option* o = row_named(name);
    if (o == nullptr) unknown(name);
    if (o == kHelp) out.asked = Asked::Help;
    if (o == kVersion) out.asked = Asked::Version;
    // Leaves before any value is examined and before anything is stored. Mistakes earlier on the
    // line have already thrown; later ones go unnoticed.
    if (out.asked != Asked::Run) return false;
    std::vector<std::string> values;
    if (eq != std::string_view::npos) {
      if (o->kind == Kind::Flag) refuse(std::string(name) + " expects no value, not '" + std::string(a.substr(eq + 1)) + "'");
      // One "=" can carry only one value, so an option with several texts must have them as
      // separate arguments.
      if (o->kind == Kind::Texts && o->count > 1) refuse(missing_value(*o, name));
      values.push_back(checked(*o, name, std::string(a.substr(eq + 1))));
    } else if (o->kind != Kind::Flag) {
      const int count = o->kind == Kind::Texts ? o->count : 1;
      // The last value would be argv[i + count], which must lie below argc: with argc 4 and i 2,
      // one value fits and two are refused. Values are taken whatever they look like, so "-5" can
      // follow a number option.
      if (i + count >= argc) refuse(missing_value(*o, name));
      for (int k = 0; k < count; ++k) values.push_back(checked(*o, name, argv[++i]));
    }
    std::vector<Arguments::Given>& given = out.arguments.given_;
    // A view of the table's own text, so the table must outlive the Arguments.
    const std::string_view key = long_name(*o);
    if (!o->repeated) {
      for (Arguments::Given& g : given)
        if (g.option == key) {
          // Replaced in place: the entry keeps the position of the first time the option was
          // given.
          g.values = std::move(values);
          return true;
        }
    }
    if (given.empty()) given.reserve(static_cast<std::size_t>(argc));
    given.push_back({key, std::move(values)});
    return true;
  }

  void walk() {
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
      const std::string_view a = argv[i];
      // A lone "-" and an empty argument count as files, as does everything after "--".
      if (options_done || a.size() < 2 || a[0] != '-') {
        if (out.arguments.files.empty()) out.arguments.files.reserve(static_cast<std::size_t>(argc - i));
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
  std::string s;
  s.reserve(t.head.size() + t.tail.size() + 160 * (t.options.size() + 2));  // rows of two lines or so
  s += t.head;
  // The name column of a row, then its first help line at t.column (at
  // least a blank after the names); each further line starts at t.column.
  const auto help_line = [&](std::size_t from, std::string_view text) {
    // s.size() - from is the width already used on this line. With column 20, names 12 wide get 8
    // blanks, and names 25 wide get 1.
    s.append(std::max(t.column, s.size() - from + 1) - (s.size() - from), ' ');
    s += text;
    s += '\n';
  };
  for (const std::span<const Option> rows : rows_of(t))
    for (const Option& o : rows) {
      if (!o.heading.empty()) {
        s += o.heading;
        s += '\n';
      }
      const std::size_t from = s.size();
      s += "  ";
      s += o.names;
      if (!o.value.empty()) {
        s += ' ';
        s += o.value;
      }
      if (o.help.empty()) s += '\n';
      // Lines after the first start with a width of zero, so they are padded by the whole column.
      for (std::size_t k = 0; k < o.help.size(); ++k) help_line(k == 0 ? from : s.size(), o.help[k]);
    }
  s += t.tail;
  return s;
}

std::string nearest_option(const Table& t, std::string_view given) {
  if (given.rfind("--", 0) != 0) return {};
  std::string_view best;
  std::size_t best_distance = 0;
  for (const std::span<const Option> rows : rows_of(t))
    for (const Option& o : rows) {
      const std::string_view name = long_name(o);
      if (name.rfind("--", 0) != 0) continue;
      const std::size_t d = edit_distance(given.substr(2), name.substr(2));
      // Names of six or more letters after the dashes allow two edits and shorter ones a single
      // edit, since two edits could turn one short name into another. On a tie the earlier row
      // wins.
      const std::size_t near = name.size() - 2 >= 6 ? 2 : 1;
      if (d <= near && (best.empty() || d < best_distance)) best = name, best_distance = d;
    }
  return std::string(best);
}

std::string_view long_name(const Option& row) {
  const std::size_t comma = row.names.rfind(", ");
  return comma == std::string_view::npos ? row.names : row.names.substr(comma + 2);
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
  // to_integer refuses text outside 32 bits, so v is in range before it is compared with least.
  if (!textio::list_read::to_integer(text, v) || v < least)
    refuse_value(option, "a whole number" + (least == INT32_MIN ? std::string() : " >= " + std::to_string(least)), text);
  return v;
}

// Only the long name matches: for a row "-o, --out", asking for "-o" finds nothing.
bool Arguments::has(std::string_view option) const {
  for (const Given& g : given_)
    if (g.option == option) return true;
  return false;
}

const std::vector<std::string>& Arguments::last(std::string_view option) const {
  // Static because last returns a reference, which must stay valid when the option was not given.
  static constexpr std::vector<std::string> kNone;
  for (auto g = given_.rbegin(); g != given_.rend(); ++g)
    if (g->option == option) return g->values;
  return kNone;
}

std::vector<std::string> Arguments::every(std::string_view option) const {
  std::vector<std::string> all;
  for (const Given& g : given_)
    if (g.option == option) all.insert(all.end(), g.values.begin(), g.values.end());
  return all;
}

std::string Arguments::text(std::string_view option, const std::string& fallback) const {
  const auto& v = last(option);
  // A flag is stored without values, so it yields the fallback even when given; has is the test
  // for flags. Of several texts this is the first.
  return v.empty() ? fallback : v.front();
}

double Arguments::number(std::string_view option, double fallback) const {
  const auto& v = last(option);
  return v.empty() ? fallback : number_value(option, v.front());
}

std::int64_t Arguments::integer(std::string_view option, std::int64_t fallback) const {
  const auto& v = last(option);
  // The row's least is not applied here; checked enforced it during the parse.
  return v.empty() ? fallback : integer_value(option, v.front());
}

}  // namespace program
