// Long runs of records cut into chunks at line feeds and converted on
// several threads: the position records of a structure file, read as
// statements of three doubles, and written as records rendered in parallel.
// Both give exactly the values, bytes and failures of the one-statement
// paths they shortcut.
#pragma once

#include <array>        // rows of three doubles
#include <cstddef>      // size_t
#include <span>         // rows
#include <string>       // rendered records
#include <string_view>  // records

#include "textio.h"  // TakeRecord


namespace textio::chunks {

// The bytes of one thread's share of a round of reading, taken in parts:
// threads take the next part as they finish one, so a thread that the
// system holds back delays no one.
inline constexpr std::size_t kShareBytes = std::size_t{1} << 19;
inline constexpr unsigned kPartsPerThread = 4;
// Rows one part of reading converts at most: all a part can hold (the
// shortest record, "1 2 3", has 6 bytes).
inline constexpr std::size_t kPartRows = kShareBytes / kPartsPerThread / 6 + 1;
// Rows one part of writing renders.
inline constexpr std::size_t kWriteRows = 1024;
// Fewer records than this per thread stay on one thread.
inline constexpr std::size_t kRecordsPerThread = std::size_t{1} << 13;

// How a run of records is shared out: threads, the bytes one thread takes
// in a round of reading, the rows a part of reading converts at most, the
// rows a part of writing renders.
struct Plan {
  unsigned threads;
  std::size_t share_bytes;
  std::size_t part_rows;
  std::size_t write_rows;
};

// The plan for n records: as many threads as the hardware and n allow.
Plan plan_for(std::size_t n);

// Rounds of records converted by take until rows is full, a record is left
// or the file ends: the rows taken, the channel right after them.
std::size_t take_records(int unit, std::span<std::array<double, 3>> rows, TakeRecord take, const void* context,
                         const Plan& plan);

// read_rows and read_triples of textio.h with a given plan (tests use tiny
// shares to put chunk boundaries everywhere).
std::size_t read_rows(int unit, std::span<std::array<double, 3>> rows, TakeRecord take, const void* context,
                      const LeaveRecord& leave, const Plan& plan);
RowsRead read_triples(int unit, std::span<std::array<double, 3>> rows, const Plan& plan);

// Records i = 0 .. n-1 on a channel, record i being the text and line feed
// that render(context, i, out) appends to out: the same bytes and failures
// as one put_record per record. With several threads records are rendered
// at once, so render must be a pure function of i.
using RenderRecord = void (*)(const void* context, std::size_t i, std::string& out);
void write_records(int unit, std::size_t n, RenderRecord render, const void* context, const Plan& plan);

// The common record: three plain numbers, each after blanks and ending with
// a blank or the record, then anything, which the statement skips. Gives
// the values and true; false for any other record (a comma, slash, quote,
// repeat count, fewer than three values, a value that is no number), which
// the general reader takes over.
bool plain_record(std::string_view record, double* row);

// The length of the first `count` records of text (each up to and with its
// line feed; the last may lack one).
std::size_t records_length(std::string_view text, std::size_t count);

}  // namespace textio::chunks
