// The parallel record paths behind read_triples and write_records.
#include "record_chunks.h"

#include <algorithm>   // min, max, copy
#include <array>       // rows
#include <atomic>      // the next part to take
#include <cstring>     // memchr
#include <functional>  // jobs
#include <string>      // rendered records
#include <vector>      // shares, parts

#include "crew.h"
#include "edit.h"
#include "fixed_record.h"
#include "list_read.h"
#include "textio.h"
#include "units.h"

namespace textio {
namespace chunks {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

using Row = std::array<double, 3>;

// What one thread made of its part of a round.
struct Share {
  std::vector<Row> rows;
  std::size_t bytes = 0;  // the whole records converted
  bool unusual = false;   // stopped at a record for the general reader
};

// What converting a text's records gave: the rows taken, the bytes of
// their records, and whether a record was left to the general reader.
struct Converted {
  std::size_t rows = 0;
  std::size_t bytes = 0;
  bool unusual = false;
};

// Converts the records of text (whole records, the last without a line
// feed only at the file's end) with take, each row handed to put, until
// `limit` rows or a record that take leaves.
template <class Put>
Converted convert(std::string_view text, std::size_t limit, TakeRecord take, const void* context, Put put) {
  Converted c;
  const char* const b = text.data();
  const char* const e = b + text.size();
  const char* p = b;
  while (p < e && c.rows < limit) {
    const auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
    const char* end = nl != nullptr ? nl : e;
    Row row;
    if (!take(context, units::without_return(std::string_view(p, static_cast<std::size_t>(end - p))), row.data())) {
      c.unusual = true;
      break;
    }
    put(row);
    ++c.rows;
    p = nl != nullptr ? nl + 1 : e;
  }
  c.bytes = static_cast<std::size_t>(p - b);
  return c;
}

// The same into a share's own rows.
void convert(std::string_view text, std::size_t limit, TakeRecord take, const void* context, Share& s) {
  s.rows.clear();
  const Converted c = convert(text, limit, take, context, [&s](const Row& row) { s.rows.push_back(row); });
  s.bytes = c.bytes;
  s.unusual = c.unusual;
}

// Cuts text into at most n parts of about equal length, each ending right
// after a line feed (the last at the end of text).
std::vector<std::string_view> cut(std::string_view text, unsigned n) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (unsigned k = 1; k <= n && from < text.size(); ++k) {
    std::size_t to = text.size();
    if (k < n) {
      const std::size_t aim = std::max(from, text.size() / n * k);
      const std::size_t nl = text.find('\n', aim);
      to = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    parts.push_back(text.substr(from, to - from));
    from = to;
  }
  return parts;
}

}  // namespace

bool plain_record(std::string_view record, double* row) {
  const char* const d = record.data();
  const std::size_t m = record.size();
  std::size_t p = 0;
  for (int t = 0; t < 3; ++t) {
    while (p < m && blank(d[p])) ++p;
    if (p >= m) return false;
    const char c = d[p];
    if (c == ',' || c == '/' || c == '\'' || c == '"') return false;
    std::size_t used = 0;
    if (!list_read::number_prefix(record.substr(p), row[t], used)) return false;
    p += used;
    if (p < m && !blank(d[p])) return false;
  }
  return true;
}

std::size_t records_length(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < count && at < text.size(); ++i) {
    const std::size_t nl = text.find('\n', at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  return at;
}

Plan plan_for(std::size_t n) { return {crew_size(n, kRecordsPerThread), kShareBytes, kPartRows, kWriteRows}; }

namespace {

// Runs job(j) for every j in [0, parts), on the crew when there is one.
void each_part(Crew* crew, std::size_t parts, const std::function<void(std::size_t)>& job) {
  if (!crew || parts < 2) {
    for (std::size_t j = 0; j < parts; ++j) job(j);
    return;
  }
  std::atomic<std::size_t> next{0};
  crew->run([&](unsigned) {
    for (std::size_t j; (j = next.fetch_add(1, std::memory_order_relaxed)) < parts;) job(j);
  });
}

}  // namespace

namespace {

// take_records on the caller's thread: the records of each round converted
// straight into rows.
std::size_t take_alone(int unit, std::span<Row> rows, TakeRecord take, const void* context, std::size_t share_bytes) {
  std::size_t done = 0;
  while (done < rows.size()) {
    bool to_end = false;
    std::string_view block = units::buffered(unit, share_bytes, to_end);
    if (!to_end) block = block.substr(0, block.rfind('\n') + 1);  // whole records only (none: empty)
    Row* const to = rows.data() + done;
    const Converted c = convert(block, rows.size() - done, take, context, [to, k = std::size_t{0}](const Row& row) mutable {
      to[k++] = row;
    });
    done += c.rows;
    units::advance(unit, c.bytes, c.rows);  // one record a row
    if (c.unusual || block.empty()) break;
  }
  return done;
}

}  // namespace

std::size_t take_records(int unit, std::span<Row> rows, TakeRecord take, const void* context, const Plan& plan) {
  const unsigned threads = std::max(1u, plan.threads);
  const std::size_t share_bytes = std::max<std::size_t>(1, plan.share_bytes);
  if (threads == 1) return take_alone(unit, rows, take, context, share_bytes);
  const std::size_t part_bytes = std::max<std::size_t>(1, share_bytes / kPartsPerThread);
  Crew* const crew = &shared_crew();
  std::vector<Share> shares;
  struct Place {
    std::size_t at, count;  // the rows of a part: first row, how many
  };
  std::vector<Place> places;
  std::size_t done = 0;
  while (done < rows.size()) {
    const std::size_t done_before = done;
    bool to_end = false;
    std::string_view block = units::buffered(unit, threads * share_bytes, to_end, crew);
    if (!to_end) block = block.substr(0, block.rfind('\n') + 1);  // whole records only (none: empty)
    const std::size_t left = rows.size() - done;
    const std::size_t most_parts = std::min<std::size_t>(std::size_t{threads} * kPartsPerThread, 1 + block.size() / part_bytes);
    const std::vector<std::string_view> parts = cut(block, static_cast<unsigned>(most_parts));
    if (shares.size() < parts.size()) shares.resize(parts.size());
    const std::size_t limit = std::min(left, std::max<std::size_t>(1, plan.part_rows));
    each_part(crew, parts.size(), [&](std::size_t j) { convert(parts[j], limit, take, context, shares[j]); });
    // The rows in record order, up to the first part that stopped short:
    // where each part's rows go and how many, then copied on the crew.
    std::size_t taken = 0;
    bool left_over = parts.empty();
    places.clear();
    for (std::size_t k = 0; k < parts.size() && done < rows.size(); ++k) {
      const Share& sh = shares[k];
      const std::size_t count = std::min(sh.rows.size(), rows.size() - done);
      places.push_back({done, count});
      done += count;
      if (count < sh.rows.size()) {
        taken += records_length(parts[k], count);
        break;
      }
      taken += sh.bytes;
      if (sh.unusual) {
        left_over = true;
        break;
      }
      if (sh.bytes < parts[k].size()) break;  // its row limit: the next round goes on from here
    }
    each_part(crew, places.size(), [&](std::size_t k) {
      const auto from = shares[k].rows.begin();
      std::copy(from, from + static_cast<std::ptrdiff_t>(places[k].count),
                rows.begin() + static_cast<std::ptrdiff_t>(places[k].at));
    });
    units::advance(unit, taken, done - done_before);  // one record a row
    if (left_over) break;
  }
  return done;
}

namespace {

bool plain(const void*, std::string_view record, double* row) { return plain_record(record, row); }

}  // namespace

std::size_t read_rows(int unit, std::span<Row> rows, TakeRecord take, const void* context, const LeaveRecord& leave,
                      const Plan& plan) {
  // After a record left to the caller, the next rows are taken a few at a
  // time on the caller's thread alone, until such a few go without one: a
  // run of unusual records costs no start of the crew per record.
  constexpr std::size_t kFewRows = 256;
  const Plan alone{1, std::min<std::size_t>(plan.share_bytes, kFewRows * 64), plan.part_rows, plan.write_rows};
  bool calm = true;
  std::size_t done = 0;
  while (done < rows.size()) {
    const std::size_t want = calm ? rows.size() - done : std::min(rows.size() - done, kFewRows);
    const std::size_t got = take_records(unit, rows.subspan(done, want), take, context, calm ? plan : alone);
    done += got;
    calm = got == want;
    if (calm) continue;
    if (!leave(done)) return done;  // the caller reads this row: set, the chunks go on; else the rows end before it
    ++done;
  }
  return done;
}

RowsRead read_triples(int unit, std::span<std::array<double, 3>> rows, const Plan& plan) {
  std::size_t given = 3;
  const std::size_t set = read_rows(unit, rows, plain, nullptr, [&](std::size_t i) {
    given = read_list(unit, {rows[i][0], rows[i][1], rows[i][2]});
    return given == 3;
  }, plan);
  return {set, given};
}

void write_records(int unit, std::size_t n, RenderRecord render, const void* context, const Plan& plan) {
  constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  const unsigned threads = std::max(1u, plan.threads);
  if (threads == 1) {
    std::string text;
    text.reserve(kBlockBytes + 4096);
    for (std::size_t i = 0; i < n; ++i) {
      render(context, i, text);
      if (text.size() >= kBlockBytes) {
        units::put_records(unit, text);
        text.clear();
      }
    }
    if (!text.empty()) units::put_records(unit, text);
    return;
  }
  // Rounds of parts rendered on the crew; while the crew renders one round
  // the caller writes the one before, then helps with what is left.
  const std::size_t part_rows = std::max<std::size_t>(1, plan.write_rows);
  const std::size_t parts = std::size_t{threads} * kPartsPerThread;
  const std::size_t round_rows = part_rows * parts;
  std::vector<std::string> texts[2] = {std::vector<std::string>(parts), std::vector<std::string>(parts)};
  Crew& crew = shared_crew();
  std::vector<std::string_view> views;
  auto write_round = [&](const std::vector<std::string>& round) {
    views.assign(round.begin(), round.end());
    units::put_records(unit, views);
  };
  std::size_t round = 0;
  for (std::size_t start = 0; start < n; start += round_rows, ++round) {
    std::vector<std::string>& mine = texts[round % 2];
    std::atomic<std::size_t> next{0};
    const std::function<void(unsigned)> job = [&](unsigned) {
      for (std::size_t j; (j = next.fetch_add(1, std::memory_order_relaxed)) < parts;) {
        std::string& t = mine[j];
        t.clear();
        const std::size_t from = std::min(n, start + j * part_rows);
        const std::size_t to = std::min(n, from + part_rows);
        for (std::size_t i = from; i < to; ++i) render(context, i, t);
      }
    };
    crew.start(job);
    try {
      if (round > 0) write_round(texts[(round - 1) % 2]);
    } catch (...) {  // a refused write when failures throw: the crew ends its job first
      crew.wait();
      throw;
    }
    job(0);
    crew.wait();
  }
  if (round > 0) write_round(texts[(round - 1) % 2]);
}

}  // namespace chunks

RowsRead read_triples(int unit, std::span<std::array<double, 3>> rows) {
  return chunks::read_triples(unit, rows, chunks::plan_for(rows.size()));
}

std::size_t read_rows(int unit, std::span<std::array<double, 3>> rows, TakeRecord take, const void* context,
                      const LeaveRecord& leave) {
  return chunks::read_rows(unit, rows, take, context, leave, chunks::plan_for(rows.size()));
}

namespace {

// What a row of write_real_rows is rendered from.
struct RealRows {
  const std::array<double, 3>* rows;
  int d;
  int (*width)(double);
};

// One record of write_real_rows with its line feed: three F16.12 fields of
// plain values straight into place, any other record field by field.
void render_real_row(const void* context, std::size_t i, std::string& out) {
  const auto& c = *static_cast<const RealRows*>(context);
  const std::array<double, 3>& v = c.rows[i];
  const int w0 = c.width(v[0]), w1 = c.width(v[1]), w2 = c.width(v[2]);
  const std::size_t at = out.size();
  if (c.d == edit::kPositionDecimals && w0 == edit::kPositionWidth && w1 == edit::kPositionWidth &&
      w2 == edit::kPositionWidth) {
    out.resize(at + edit::kPositionRecord);
    if (edit::position_record(out.data() + at, v[0], v[1], v[2])) return;
    out.resize(at);
  }
  edit::fixed(out, v[0], w0, c.d);
  edit::fixed(out, v[1], w1, c.d);
  edit::fixed(out, v[2], w2, c.d);
  out += '\n';
}

}  // namespace

void write_real_rows(int unit, std::span<const std::array<double, 3>> rows, int d, int (*width)(double)) {
  const RealRows context{rows.data(), d, width};
  chunks::write_records(unit, rows.size(), render_real_row, &context, chunks::plan_for(rows.size()));
}

}  // namespace textio
