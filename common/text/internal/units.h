// The channel table: file connections, the console, record reading and
// record writing, closing everything at the end. Used by the readers and
// writers of the text layer; programs use the entries of textio.h.
#pragma once

#include <cstddef>      // size_t
#include <span>         // texts of records
#include <string>       // paths
#include <string_view>  // records

namespace textio {
class Crew;
}

namespace textio::units {

// The next record of a channel (file or standard input), without its line
// ending (a line feed, a carriage return and line feed, or a carriage return
// as the last byte); valid until the next call for that channel. False at
// end of file.
// A read error stops with message 39.
bool next_record(int unit, std::string_view& record);

// The same with a record limit of the caller's: a record longer than
// `limit` sets too_long and returns true with record empty, as soon as that
// many characters have been seen (the rest of the record is not read).
bool next_record(int unit, std::string_view& record, std::size_t limit, bool& too_long);

// The text of a record from its bytes before the line feed: a carriage
// return that ends them belongs to the line ending (a line feed after it,
// or the end of the file). Carriage returns elsewhere are ordinary.
std::string_view without_return(std::string_view record);

// The bytes of a file channel not yet read by a statement, from its current
// position: at least `want` of them, read as needed, unless the file ends
// first (then to_end is set and the view runs to the end). A FIFO or device
// is read only until the bytes hold a whole record. Valid until the next
// call for that channel. Empty for the console. With a crew, a regular file
// is read by its threads at once, each a slice of the bytes wanted.
std::string_view buffered(int unit, std::size_t want, bool& to_end, Crew* crew = nullptr);

// Moves a channel's position over `bytes` bytes of what buffered gave,
// which hold `records` whole records.
void advance(int unit, std::size_t bytes, std::size_t records);

// The records taken from a channel since it was connected or rewound (by
// next_record and advance); 0 for a channel not connected.
std::size_t records_taken(int unit);

// Hands one record (its line feed added here) to a channel: the console
// (gathered into blocks once set_console_blocks is on), a file through its
// buffer. A refused write stops with message 38.
void put_record(int unit, std::string_view record);

// Hands whole records (each ending with its line feed) to a channel: the
// same bytes, the same failures as one put_record call per record.
void put_records(int unit, std::string_view text);

// The same for several texts of whole records, one after the other.
void put_records(int unit, std::span<const std::string_view> texts);

// Console records are gathered and written in blocks: before every read of
// standard input, before a failure report, at the end, and when a block is
// full. Off (one write per record) until turned on; off again by reset.
void set_console_blocks(bool on);

// Writes the gathered console records; a refused write stops with message
// 38 when report is set, otherwise the records are dropped.
void flush_console(bool report);

// Writes the gathered console records from a fatal-signal handler, as much
// of them as standard output takes without waiting (the rest is dropped).
void write_console_for_signal();

// The write buffer of a file channel whose next record is buffered (not the
// console, not the first record after connecting or rewinding), for the
// next record to be built at its end in place; nullptr otherwise. The
// record is finished by end_record, before any other call for the channel.
std::string* record_buffer(int unit);

// Ends the record built in the buffer of record_buffer: its line feed, and
// the block handed to the system when full (message 38 when refused).
void end_record(int unit);

// The name a failure report shows for a channel.
std::string file_name(int unit);

// Writes every buffered record and closes every channel. With report set, a
// refused write stops with message 38; otherwise errors are ignored.
void close_all(bool report);

// Connects the console to other descriptors (tests) and forgets every
// file connection without writing anything.
void reset(int in_fd, int out_fd);

}  // namespace textio::units
