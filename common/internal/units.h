// The channel table: file connections, the console, record reading and
// record writing, closing everything at the end. Used by the readers and
// writers of the text layer; programs use the entries of textio.h.
#pragma once

#include <cstddef>      // size_t
#include <string>       // paths
#include <string_view>  // records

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

// Hands one record (its line feed added here) to a channel: the console at
// once, a file through its buffer. A refused write stops with message 38.
void put_record(int unit, std::string_view record);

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
