// Position records read through the chunked parallel path and through one
// statement per row must give the same bits, the same failure report and
// leave the channel at the same record; records written through the
// parallel writer must be the bytes of one put per record.
#include <gtest/gtest.h>

#include <fcntl.h>     // open
#include <sched.h>     // sched_getaffinity, sched_setaffinity
#include <sys/stat.h>  // mkfifo
#include <unistd.h>    // write, close

#include <algorithm>  // mismatch, sort
#include <array>
#include <atomic>   // the reader is done
#include <chrono>   // the writer's patience
#include <cstring>  // memcmp
#include <optional>
#include <random>  // lists to sort
#include <thread>   // a FIFO's writer
#include <string>
#include <vector>

#include "crew.h"
#include "record_chunks.h"
#include "slices.h"
#include "support.h"
#include "textio.h"

namespace {

using Row = std::array<double, 3>;
using textio::chunks::Plan;

constexpr double kKeep = -7.0;  // what a row holds before its statement

// Everything a run of position statements leaves behind: the rows, the
// failure (if one stopped it), the rows given all three values and what the
// statement that stopped short gave, the line the channel stands at, and
// the record that a statement after them reads (or the failure that
// statement meets).
struct Outcome {
  std::vector<Row> rows;
  std::optional<textio::Failure> failure;
  std::size_t set = 0;
  std::size_t given = 3;
  std::size_t line = 0;
  std::string next;
  std::optional<textio::Failure> next_failure;
};

bool same_bits(const std::vector<Row>& a, const std::vector<Row>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Row)) == 0);
}

std::string describe(const std::optional<textio::Failure>& f) {
  return f ? std::to_string(f->message) + " unit " + std::to_string(f->unit) + " " + f->file + " line " +
                 std::to_string(f->line)
           : "none";
}

class Chunks : public unit_support::TextLayer {
 protected:
  // Reads n rows from content, either one statement per row or with a plan.
  // The first `skip` records are read one by one before (a header).
  Outcome run(const std::string& content, std::size_t n, const Plan* plan, std::size_t skip = 0) {
    open_with(17, "cell", content);
    Outcome out;
    std::string header(40, ' ');
    for (std::size_t i = 0; i < skip; ++i) textio::read_record(17, header);
    out.rows.assign(n, Row{kKeep, kKeep, kKeep});
    try {
      if (plan == nullptr) {  // one statement a row, up to one that leaves a value unset
        std::size_t i = 0, given = 3;
        for (; i < n && given == 3; ++i) given = textio::read_list(17, {out.rows[i][0], out.rows[i][1], out.rows[i][2]});
        out.set = given == 3 ? i : i - 1;
        out.given = given;
      } else {
        const textio::RowsRead got = textio::chunks::read_triples(17, out.rows, *plan);
        out.set = got.rows;
        out.given = got.given;
      }
    } catch (const textio::Failure& f) {
      out.failure = f;
      return out;
    }
    out.line = textio::record_number(17);
    std::string line(40, ' ');
    try {
      textio::read_record(17, line);
      out.next = line;
    } catch (const textio::Failure& f) {
      out.next_failure = f;
    }
    return out;
  }

  void expect_same(const std::string& content, std::size_t n, const Plan& plan, const std::string& what,
                   std::size_t skip = 0) {
    const Outcome seq = run(content, n, nullptr, skip);
    const Outcome par = run(content, n, &plan, skip);
    expect_same_outcome(seq, run(content, n, &plan, skip), what);
  }

  static void expect_same_outcome(const Outcome& seq, const Outcome& par, const std::string& what) {
    EXPECT_TRUE(same_bits(seq.rows, par.rows)) << what;
    EXPECT_EQ(describe(seq.failure), describe(par.failure)) << what;
    EXPECT_EQ(seq.set, par.set) << what;
    EXPECT_EQ(seq.given, par.given) << what;
    EXPECT_EQ(seq.line, par.line) << what;
    EXPECT_EQ(seq.next, par.next) << what;
    EXPECT_EQ(describe(seq.next_failure), describe(par.next_failure)) << what;
  }
};

// A plain record whose values differ from row to row.
std::string plain(std::size_t i) {
  return "  0." + std::to_string(100000 + i * 7919 % 90000) + "  0.25" + std::to_string(i % 10) + "  " +
         std::to_string(i % 3) + ".5\n";
}

// Records that the chunks must hand to the general reader, and a few
// common ones that they take themselves; each replaces one record. given:
// the values of a record that leaves a coordinate without a value (a null,
// a slash before the third value), where the reading stops; 3 for the rest.
const struct {
  const char* name;
  const char* record;
  std::size_t given = 3;
} kRecords[] = {
    {"continued statement", "0.5 0.25\n"},
    {"value alone", "0.5\n"},
    {"empty record", "\n"},
    {"blank record", "   \t \n"},
    {"slash", "0.5 / 9 9\n", 1},
    {"slash alone", "/\n", 0},
    {"slash before the third value", "0.5 0.25 /\n", 2},
    {"slash after the third value", "0.5 0.25 0.125/\n"},
    {"null", "0.5,,0.25\n", 2},
    {"null third", "0.5,0.25,,\n", 2},
    {"empty value between blanks and commas", "0.5 , , 0.25\n", 2},
    {"leading comma", ",0.5,0.25\n", 2},
    {"comma at the end", "0.5,0.25,\n"},
    {"repeat of a null third", "0.5 0.25 1*\n", 2},
    {"commas", "0.5,0.25,0.125\n"},
    {"comma after the third value", "0.5 0.25 0.125,x\n"},
    {"repeat count", "3*0.5\n"},
    {"repeat of nulls", "2* 0.5\n", 1},
    {"zero repeat", "0*1 2 3\n"},
    {"bad number", "0.5 abc 0.25\n"},
    {"bad third number", "0.5 0.25 0.1x5\n"},
    {"quoted value", "'0.5' 1 2\n"},
    {"carriage return", "0.5 0.25 0.125\r\n"},
    {"carriage return in a tail", "0.5 0.25 0.125 T T F\r\n"},
    {"tabs", "\t0.5\t0.25\t0.125\n"},
    {"flags after the values", "0.5 0.25 0.125 T T F\n"},
    {"exponent letters", "1D-3 2d0 .5E+1\n"},
    {"signs and bare points", "-0 +.5 1.\n"},
    {"long mantissa", "0.30000000000000004441 2.4600000000000001 1e-320\n"},
    {"long tail", nullptr},
};

std::string record_of(const char* r) {
  if (r != nullptr) return r;
  return "0.5 0.25 0.125 " + std::string(3000, 'x') + "\n";  // longer than a round
}

// Tiny shares: a chunk is a few records, a round a few chunks, so the
// record replaced below falls on every place of a chunk and of a round.
constexpr Plan kTiny{4, 96, 1000, 1000};
constexpr Plan kFewRows{3, 4096, 2, 2};  // parts that stop at their row limit
constexpr Plan kAlone{1, 96, 1000, 1000};  // the caller's thread alone, as for a small cell
constexpr std::size_t kRecordsInFile = 40;  // several rounds of the tiny plan

TEST_F(Chunks, HandOverAtEveryRecordGivesTheSequentialResult) {
  for (const auto& r : kRecords) {
    for (std::size_t at = 0; at < kRecordsInFile; ++at) {
      std::string content;
      for (std::size_t i = 0; i < kRecordsInFile; ++i) content += i == at ? record_of(r.record) : plain(i);
      content += "after the positions\n";
      const std::string what = std::string(r.name) + " at record " + std::to_string(at);
      expect_same(content, kRecordsInFile, kTiny, what + " (tiny shares)");
      expect_same(content, kRecordsInFile, kFewRows, what + " (row limits)");
      expect_same(content, kRecordsInFile, kAlone, what + " (one thread)");
      // A record that leaves a value unset stops the rows right there, at
      // its own line; none after it is written.
      const Outcome par = run(content, kRecordsInFile, &kTiny);
      if (par.failure) continue;  // the statements after a continued one run out of records
      EXPECT_EQ(par.set, r.given < 3 ? at : kRecordsInFile) << what;
      EXPECT_EQ(par.given, r.given) << what;
      if (r.given < 3) {
        EXPECT_EQ(par.line, at + 1) << what;
        for (std::size_t i = at + 1; i < kRecordsInFile; ++i)
          EXPECT_TRUE(par.rows[i] == (Row{kKeep, kKeep, kKeep})) << what << ", row " << i;
      }
    }
  }
}

// The file ends inside the positions, with or without a last line feed,
// or with a last record that holds too few values.
TEST_F(Chunks, EndOfFileAtEveryRecordGivesTheSequentialFailure) {
  const struct {
    const char* name;
    const char* last;
  } ends[] = {
      {"cut after a line feed", ""},
      {"last record without line feed", "0.5 0.25 0.125"},
      {"short last record", "0.5 0.25\n"},
      {"short last record without line feed", "0.5 0.25"},
      {"last record with a carriage return", "0.5 0.25 0.125\r"},
  };
  for (const auto& e : ends) {
    for (std::size_t at = 0; at <= kRecordsInFile; ++at) {
      std::string content;
      for (std::size_t i = 0; i < at; ++i) content += plain(i);
      content += e.last;
      const std::string what = std::string(e.name) + " after " + std::to_string(at) + " records";
      expect_same(content, kRecordsInFile, kTiny, what);
      expect_same(content, at + 1, kTiny, what + ", one more row asked");
      expect_same(content, kRecordsInFile, kAlone, what + " (one thread)");
    }
  }
}

// The plan of the programs: enough records for every thread the hardware
// offers, a few unusual ones spread over them.
TEST_F(Chunks, ManyRecordsOnTheMachinesThreads) {
  const std::size_t n = 200000;
  const Plan plan = textio::chunks::plan_for(n);
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, n / 3, n / 2 + 1, n - 1}) {
    std::string content;
    for (std::size_t i = 0; i < n; ++i) content += i == at ? "0.5 , 0.25 0.125\n" : plain(i);
    expect_same(content, n, plan, "comma at record " + std::to_string(at));
    // a slash before the third value, and a null: the rows stop there
    for (const char* unset : {"0.5 0.25 /\n", "0.5,,0.125\n"}) {
      content.clear();
      for (std::size_t i = 0; i < n; ++i) content += i == at ? unset : plain(i);
      const std::string what = std::string(unset) + " at record " + std::to_string(at);
      expect_same(content, n, plan, what);
      const Outcome par = run(content, n, &plan);
      EXPECT_EQ(par.set, at) << what;
      EXPECT_EQ(par.line, at + 1) << what;
    }
  }
  // Runs of records for the general reader: every one, every other one, a
  // few hundred in the middle (the rows after them go back to the threads).
  const struct {
    const char* name;
    bool (*unusual)(std::size_t i);
  } runs[] = {
      {"commas in every record", [](std::size_t) { return true; }},
      {"commas in every other record", [](std::size_t i) { return i % 2 == 1; }},
      {"300 records with commas", [](std::size_t i) { return i >= 70000 && i < 70300; }},
  };
  for (const auto& r : runs) {
    std::string content;
    for (std::size_t i = 0; i < n; ++i) content += r.unusual(i) ? "0.5,0.25," + std::to_string(i) + "\n" : plain(i);
    expect_same(content, n, plan, r.name);
  }
}

// Rounds of several megabytes, which the threads read from the file at
// once, each a slice: after header records read one by one, the file's
// position is where they left it, and the rows, a hand-over in a later
// round, a file that ends inside a record and the record read next are
// those of the sequential reader.
TEST_F(Chunks, LargeRoundsReadInSlicesAfterAHeader) {
  const std::size_t n = 600000;
  const Plan plan = textio::chunks::plan_for(n);
  std::string body;
  for (std::size_t i = 0; i < n; ++i) body += plain(i);
  const std::string header = "title\n1.0\n  3 4\n";
  expect_same(header + body + "after the positions\n", n, plan, "plain", 3);
  std::string handed = body;
  handed.replace(body.size() / 3 * 2, 0, "0.5/\n");  // inside a record: the two halves are records of their own
  expect_same(header + handed, n, plan, "a slash two thirds in", 3);
  expect_same(header + body.substr(0, body.size() - 9), n, plan, "the file ends inside the last record", 3);
  expect_same(header + body, n + 5, plan, "five rows more than records", 3);
}

// A FIFO whose writer keeps it open: the records the statements need are
// read, and no read waits for bytes beyond them.
TEST_F(Chunks, AFifoIsReadNoFurtherThanItsRecords) {
  // A hand-over near the end leaves the last records in the buffer, fewer
  // bytes than a round asks for.
  std::string content;
  for (std::size_t i = 0; i < kRecordsInFile; ++i) content += i == kRecordsInFile - 3 ? "0.5,0.25,0.125\n" : plain(i);
  content += "after the positions\n";
  const Outcome expected = run(content, kRecordsInFile, nullptr);
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  std::atomic<bool> read_done{false};
  bool writer_gave_up = false;
  std::thread writer([&] {
    const int fd = ::open("pipe", O_WRONLY);
    if (fd < 0) return;
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) writer_gave_up = true;
    // Open until the reader is done; a reader that waits for more would
    // hang, so the writer closes after a long while and says so.
    for (int k = 0; k < 2000 && !read_done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    writer_gave_up = writer_gave_up || !read_done;
    ::close(fd);
  });
  textio::open_unit(17, "pipe");
  std::vector<Row> rows(kRecordsInFile, Row{kKeep, kKeep, kKeep});
  std::string line(40, ' ');
  textio::chunks::read_triples(17, rows, kTiny);
  textio::read_record(17, line);
  read_done = true;
  writer.join();
  EXPECT_FALSE(writer_gave_up);
  EXPECT_TRUE(same_bits(rows, expected.rows));
  EXPECT_EQ(line, expected.next);
}

// ---- writing --------------------------------------------------------------

// Record i: a text of a length that varies with i, so shares differ.
void render_row(const void* context, std::size_t i, std::string& out) {
  out += *static_cast<const std::string*>(context);
  out.append(i % 17, static_cast<char>('a' + i % 26));
  out += std::to_string(i);
  out += '\n';
}

TEST_F(Chunks, WrittenRecordsAreThoseOfOnePutEach) {
  const std::string prefix = "rec ";
  const Plan plans[] = {{1, 0, 0, 1}, {4, 0, 0, 3}, {3, 0, 0, 1000}, textio::chunks::plan_for(50000)};
  // 200000 records are several MB: gathered writes of many parts at once
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{50000}, std::size_t{200000}}) {
    // one put per record, the first right after a rewind
    open_with(20, "one", "an older and much longer file\nwith several records\n\n\n\n");
    std::string rec;
    for (std::size_t i = 0; i < n; ++i) {
      rec.clear();
      render_row(&prefix, i, rec);
      rec.pop_back();
      textio::units::put_record(20, rec);
    }
    textio::units::close_all(true);
    const std::string expected = file_text("one");
    for (const Plan& plan : plans) {
      open_with(20, "many", "an older and much longer file\nwith several records\n\n\n\n");
      textio::chunks::write_records(20, n, render_row, &prefix, plan);
      textio::units::close_all(true);
      // Compared whole, reported by the first byte that differs (the files
      // are too long for a readable diff).
      const std::string got = file_text("many");
      const auto differ = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
      EXPECT_TRUE(got == expected) << n << " records, " << plan.threads << " threads: " << got.size() << " bytes for "
                                   << expected.size() << ", the first difference at byte "
                                   << (differ.first - got.begin());
    }
  }
}

TEST_F(Chunks, RefusedWritesStopWith38) {
  const std::string prefix = "rec ";
  for (const Plan& plan : {Plan{1, 0, 0, 1}, Plan{4, 0, 0, 2}}) {
    std::filesystem::remove("full");
    std::filesystem::create_symlink("/dev/full", "full");
    textio::open_unit(20, "full");
    textio::rewind_unit(20);
    EXPECT_FAILURE(textio::chunks::write_records(20, 40, render_row, &prefix, plan), 38, 20, path("full"));
    textio::units::reset(in_.fd(), out_.fd());
  }
}

}  // namespace

// The crew is sized from the CPUs the process may run on: pinned to one CPU
// (as under taskset) a large job stays on the caller's thread, and with the
// whole mask back it takes as many as the mask allows, up to 16.
TEST(CrewSize, FollowsTheCpusTheProcessMayUse) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const unsigned allowed = static_cast<unsigned>(CPU_COUNT(&saved));
  const unsigned expected = std::min(16u, std::min(allowed, std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_EQ(textio::crew_size(1000000, 1), expected);

  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = textio::crew_size(1000000, 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(pinned, 1u);
  EXPECT_EQ(textio::crew_size(10, 100), 1u);
}

// Long lists sorted by the crew: slices sorted at once and merged in pairs
// (an odd run out in a round included) give the order of one sort.
TEST(SortInSlices, TheOrderOfOneSort) {
  std::mt19937_64 rng(9);
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{3 * textio::kRowsPerSlice + 1},
                        std::size_t{700001}}) {
    for (const bool few : {false, true}) {
      std::vector<double> v(n);
      for (double& x : v) x = few ? static_cast<double>(rng() % 7) : static_cast<double>(rng()) / 1e10 - 9e8;
      std::vector<double> want = v;
      std::sort(want.begin(), want.end());
      textio::sort_in_slices(v);
      EXPECT_EQ(v, want) << n << " values" << (few ? ", seven distinct" : "");
    }
  }
}
