#include "units.h"

#include <fcntl.h>     // open
#include <sys/stat.h>  // fstat
#include <sys/uio.h>   // writev
#include <unistd.h>    // read, write, lseek, ftruncate, close, getcwd, isatty, ttyname

#include <algorithm>  // min, max
#include <cerrno>     // errno
#include <csignal>    // sig_atomic_t
#include <cstring>    // memchr, memcpy, memmove
#include <map>        // the channel table
#include <span>       // pieces of a gathered write
#include <vector>     // pieces of a gathered write

#include "crew.h"
#include "failure.h"
#include "signal_write.h"
#include "table_memory.h"
#include "textio.h"

namespace textio {
namespace {

// Reads start small (a few pages for the short files most runs read) and
// double while the file keeps filling them, up to 1 MiB.
constexpr std::size_t kFirstReadChunk = 1 << 14;
constexpr std::size_t kReadChunk = 1 << 20;
// Fewer bytes than this are read by one thread even when a crew is offered.
constexpr std::size_t kSlicedRead = 1 << 20;
constexpr std::size_t kWriteBlock = 1 << 20;
// The longest record read: a longer one (a file without line feeds, such as
// a device that never ends) stops the program before memory runs out.
constexpr std::size_t kRecordLimit = message::kRecordLimitBytes;

struct TextUnit {
  int fd = -1;
  bool console = false;  // output record by record, descriptor not ours
  bool special = false;  // a FIFO or device: a read may wait for its writer
  std::string path;      // absolute, as reports show it
  // A name that is not a regular file (a FIFO, a device) is opened when it
  // is first used: read-only for a read, so a FIFO ends when its writers
  // close, write-only for a write. fd stays -1 until then.
  std::string deferred;
  // reading: the bytes [rpos, rlen) of rbuf are read and not yet taken;
  // rbuf grows without zeroing its new room (reads fill it)
  std::vector<char, table_memory::Unset<char>> rbuf;
  std::size_t rpos = 0;
  std::size_t rlen = 0;
  bool eof = false;
  // The last read of a regular file gave fewer bytes than it asked for: the
  // file most likely ends there.
  bool came_short = false;
  std::size_t chunk = kFirstReadChunk;
  std::size_t records = 0;  // records taken since connecting or rewinding
  // writing: the first record after connecting or rewinding goes out at
  // once (so a refused write shows at that record); later ones in blocks
  std::string wbuf;
  bool first_write = true;
  // The first record written after a rewind ends the file: it is cut right
  // after that record, so an interrupted run never leaves older records
  // behind the new ones.
  bool truncate_next = false;
  // No read or write has moved the descriptor since it was connected or
  // rewound: its offset is 0 without asking the system.
  bool at_start = true;
  // The file's size as the open found it (0 for a file it created), while
  // nothing has been written since; -1 when not known. A first record at
  // least as long needs no cut and no question to the system.
  off_t size_at_open = -1;
};

// Console records waiting for the next block write. A fixed array whose
// length is updated after the bytes are in place, so a fatal-signal handler
// can write what is there.
constexpr std::size_t kConsoleBlock = 1 << 16;
struct ConsoleBlock {
  char data[kConsoleBlock];
  volatile std::sig_atomic_t len = 0;
};
ConsoleBlock g_console;

struct Table {
  std::map<int, TextUnit> units;
  bool console_blocks = false;  // console records gathered, not one write each
  int in_fd = 0;
  int out_fd = 1;
  // The channel of the last record read or written: records of one
  // channel usually come in long runs. Dropped whenever a connection is.
  int hot_unit = 0;
  TextUnit* hot = nullptr;
  Table() { connect_console(); }
  TextUnit* find(int unit) {
    if (hot != nullptr && hot_unit == unit) return hot;
    auto it = units.find(unit);
    if (it == units.end()) return nullptr;
    hot_unit = unit;
    hot = &it->second;
    return hot;
  }
  void connect_console() {
    TextUnit in;
    in.fd = in_fd;
    in.console = true;
    units[kConsoleIn] = std::move(in);
    TextUnit out;
    out.fd = out_fd;
    out.console = true;
    units[kConsoleOut] = std::move(out);
  }
};

Table& table() {
  static Table t;
  return t;
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// Writes the pieces in order, as few system calls as the system allows.
bool write_all(int fd, std::span<iovec> pieces) {
  constexpr std::size_t kMostPieces = 1024;  // IOV_MAX of Linux
  std::size_t at = 0;
  while (at < pieces.size()) {
    const int n = static_cast<int>(std::min(kMostPieces, pieces.size() - at));
    ssize_t k = ::writev(fd, pieces.data() + at, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto done = static_cast<std::size_t>(k);
    while (at < pieces.size() && done >= pieces[at].iov_len) done -= pieces[at++].iov_len;
    if (at < pieces.size()) {  // a piece written in part
      pieces[at].iov_base = static_cast<char*>(pieces[at].iov_base) + done;
      pieces[at].iov_len -= done;
    }
  }
  return true;
}

// Writes one record and its line feed, in one system call where the system
// takes them at once.
bool write_record(int fd, std::string_view record) {
  static const char kLineFeed = '\n';
  iovec pieces[2] = {{const_cast<char*>(record.data()), record.size()}, {const_cast<char*>(&kLineFeed), 1}};
  return write_all(fd, pieces);
}

// Writes the buffered records; false when the system refuses. The buffer is
// dropped either way, so nothing is written twice.
bool flush(TextUnit& u) {
  if (u.wbuf.empty()) return true;
  u.size_at_open = -1;
  // Gathered console records go out before any file record does: however
  // the program ends (a kill included), the console is never behind.
  units::flush_console(true);
  u.at_start = false;
  bool ok = write_all(u.fd, u.wbuf.data(), u.wbuf.size());
  u.wbuf.clear();
  return ok;
}

// Cuts a regular file off at offset `here`, when it is longer. False when
// the system refuses.
bool cut_after(const TextUnit& u, off_t here) {
  if (u.size_at_open >= 0 && here >= 0) return u.size_at_open <= here || ::ftruncate(u.fd, here) == 0;
  struct stat st {};
  if (::fstat(u.fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;  // only regular files are cut
  if (here < 0) return false;
  if (st.st_size <= here) return true;
  return ::ftruncate(u.fd, here) == 0;
}

std::string console_name(int fd, const char* fallback) {
  if (::isatty(fd)) {
    if (const char* n = ::ttyname(fd)) return n;
  }
  return fallback;
}

// The working directory, asked once: the programs never change it.
std::string& cached_dir() {
  static std::string dir;
  return dir;
}

const std::string& current_dir() {
  std::string& dir = cached_dir();
  if (dir.empty()) {
    char buf[4096];
    static const std::string kHere = ".";
    if (::getcwd(buf, sizeof buf) == nullptr) return kHere;
    dir = buf;
  }
  return dir;
}

// Opens `path` for channel `unit` with `flags`; a refusal for access rights
// or a read-only file system is retried read-only. Any other failure stops
// with the message of its cause.
// Stops with the message of an open's failure cause.
[[noreturn]] void open_failed(int err, int unit, const std::string& abs) {
  if (err == EACCES || err == EROFS || err == EPERM) fail(message::kPermissionDenied, unit, abs);
  if (err == ENOENT) fail(message::kFileNotFound, unit, abs);
  if (err == ENOTDIR || err == ENAMETOOLONG) fail(message::kFileNameError, unit, abs);
  fail(message::kOpenFailure, unit, abs);
}

// Opens `path` for channel `unit` with `flags`; a refusal for access rights
// or a read-only file system is retried read-only. Any other failure stops
// with the message of its cause.
int open_path(const std::string& path, int flags, int unit, const std::string& abs) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  int err = errno;
  if (err == EACCES || err == EROFS || err == EPERM) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(message::kPermissionDenied, unit, abs);
    return fd;
  }
  open_failed(err, unit, abs);
}

// A deferred connection opened for its first use.
void open_deferred(TextUnit& u, int flags, int unit) {
  if (u.fd >= 0 || u.deferred.empty()) return;
  u.fd = open_path(u.deferred, flags, unit, u.path);
  u.deferred.clear();
}

// Moves the bytes not yet taken to the buffer's start; returns how many.
std::size_t compact(TextUnit& u) {
  const std::size_t have = u.rlen - u.rpos;
  if (u.rpos > 0) {
    std::memmove(u.rbuf.data(), u.rbuf.data() + u.rpos, have);
    u.rpos = 0;
    u.rlen = have;
  }
  return have;
}

// Reads the next piece of a channel's file after the bytes not yet taken
// (moved to the buffer's start), with room for at least `room` bytes; sets
// eof at the end. A read error stops with message 39.
void read_more(TextUnit& u, int unit, std::size_t room) {
  const std::size_t have = compact(u);
  std::size_t chunk = std::max(u.chunk, room);
  // Finding the end of a file that came short takes no larger buffer: no
  // more than the room there is, or a read chunk.
  if (u.came_short) chunk = std::min(chunk, std::max(u.chunk, u.rbuf.size() - have));
  if (u.rbuf.size() < have + chunk) u.rbuf.resize(have + chunk);
  ssize_t k;
  do {
    k = ::read(u.fd, u.rbuf.data() + have, chunk);
  } while (k < 0 && errno == EINTR);
  u.at_start = false;
  // A closed standard input has nothing to give: its end, not an error.
  if (k < 0 && errno == EBADF && unit == kConsoleIn) k = 0;
  if (k < 0) fail(message::kReadError, unit, units::file_name(unit));
  u.rlen = have + static_cast<std::size_t>(k);
  if (k == 0) u.eof = true;
  u.came_short = !u.special && !u.console && static_cast<std::size_t>(k) < chunk;
  if (static_cast<std::size_t>(k) == chunk && u.chunk < kReadChunk) u.chunk *= 2;
}

// Reads `need` more bytes of a regular file after the bytes not yet taken
// (moved to the buffer's start), the crew's threads each a slice at its own
// offset, and moves the descriptor past them. The bytes end at the first
// slice that came back short (the end of the file, or a read the system
// refused: the next read_more meets it again and reports it). False when
// nothing was read.
bool read_in_slices(TextUnit& u, std::size_t need, Crew& crew) {
  const off_t base = u.at_start ? 0 : ::lseek(u.fd, 0, SEEK_CUR);
  if (base < 0) return false;
  const std::size_t have = compact(u);
  const bool grown = u.rbuf.size() < have + need;
  if (grown) u.rbuf.resize(have + need);
  const std::size_t slices = crew.size();
  const std::size_t slice = (need + slices - 1) / slices;
  auto length = [&](std::size_t k) { return k * slice >= need ? 0 : std::min(slice, need - k * slice); };
  std::vector<std::size_t> got(slices, 0);
  char* const room = u.rbuf.data() + have;
  crew.run([&](unsigned k) {
    const std::size_t from = k * slice, len = length(k);
    if (grown) table_memory::map_for_writing(room + from, len);  // each thread its own pages
    std::size_t done = 0;
    while (done < len) {
      const ssize_t r = ::pread(u.fd, room + from + done, len - done, base + static_cast<off_t>(from + done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += static_cast<std::size_t>(r);
    }
    got[k] = done;
  });
  std::size_t total = 0;
  for (std::size_t k = 0; k < slices; ++k) {
    total += got[k];
    if (got[k] < length(k)) break;
  }
  if (total == 0 || ::lseek(u.fd, base + static_cast<off_t>(total), SEEK_SET) < 0) return false;
  u.at_start = false;
  u.rlen = have + total;
  return true;
}

// Hands the console records gathered so far to the system; false when it
// refuses (they are dropped either way).
bool write_console_block() {
  const auto n = static_cast<std::size_t>(g_console.len);
  if (n == 0) return true;
  bool ok = write_all(table().out_fd, g_console.data, n);
  g_console.len = 0;
  return ok;
}

// A console record: gathered when blocks are on, else written at once.
bool put_console(std::string_view record) {
  const std::size_t n = record.size() + 1;
  auto have = static_cast<std::size_t>(g_console.len);
  if (!table().console_blocks || n > kConsoleBlock) {
    if (!write_console_block()) return false;
    return write_record(table().out_fd, record);
  }
  if (have + n > kConsoleBlock) {
    if (!write_console_block()) return false;
    have = 0;
  }
  std::memcpy(g_console.data + have, record.data(), record.size());
  g_console.data[have + record.size()] = '\n';
  g_console.len = static_cast<std::sig_atomic_t>(have + n);
  return true;
}

}  // namespace

namespace units {

std::string_view without_return(std::string_view record) {
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  return record;
}

bool next_record(int unit, std::string_view& record) {
  bool too_long = false;
  bool got = next_record(unit, record, kRecordLimit, too_long);
  if (too_long) fail_record_too_long(unit, file_name(unit));
  return got;
}

bool next_record(int unit, std::string_view& record, std::size_t limit, bool& too_long) {
  too_long = false;
  TextUnit* found = table().find(unit);
  if (found == nullptr) return false;
  TextUnit& u = *found;
  if (unit == kConsoleIn) flush_console(true);  // the prompt shows before the wait
  open_deferred(u, O_RDONLY, unit);
  // The end of the record is searched for once in every byte: after a
  // refill, only in the new bytes.
  std::size_t from = u.rpos;
  for (;;) {
    const char* base = u.rbuf.data();
    const void* found_nl = from < u.rlen ? std::memchr(base + from, '\n', u.rlen - from) : nullptr;
    const std::size_t nl = found_nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found_nl) - base) : u.rlen;
    // the characters of this record seen so far
    if (nl - u.rpos > limit) {
      too_long = true;
      record = {};
      return true;
    }
    if (found_nl != nullptr) {
      record = without_return(std::string_view(base + u.rpos, nl - u.rpos));
      u.rpos = nl + 1;
      ++u.records;
      return true;
    }
    if (u.eof) {
      if (u.rpos >= u.rlen) return false;
      record = without_return(std::string_view(base + u.rpos, u.rlen - u.rpos));  // a last record without its line feed
      u.rpos = u.rlen;
      ++u.records;
      return true;
    }
    from = u.rlen - u.rpos;
    read_more(u, unit, 0);
  }
}

std::string_view buffered(int unit, std::size_t want, bool& to_end, Crew* crew) {
  TextUnit* found = table().find(unit);
  to_end = true;
  if (found == nullptr || found->console) return {};
  TextUnit& u = *found;
  open_deferred(u, O_RDONLY, unit);
  // A FIFO or device is read only while what is here holds no whole
  // record: a read could wait for a writer the statements do not need.
  while (u.rlen - u.rpos < want && !u.eof) {
    if (u.special && u.rlen > u.rpos && std::memchr(u.rbuf.data() + u.rpos, '\n', u.rlen - u.rpos) != nullptr) break;
    const std::size_t need = want - (u.rlen - u.rpos);
    if (crew != nullptr && crew->size() > 1 && !u.special && need >= kSlicedRead && read_in_slices(u, need, *crew))
      continue;
    read_more(u, unit, need);
  }
  to_end = u.eof;
  return std::string_view(u.rbuf.data() + u.rpos, u.rlen - u.rpos);
}

void advance(int unit, std::size_t bytes, std::size_t records) {
  TextUnit& u = *table().find(unit);
  u.rpos = std::min(u.rlen, u.rpos + bytes);
  u.records += records;
}

std::size_t records_taken(int unit) {
  const TextUnit* u = table().find(unit);
  return u == nullptr ? 0 : u->records;
}

void flush_console(bool report) {
  if (!write_console_block() && report) fail(message::kWriteError, kConsoleOut, file_name(kConsoleOut));
}

void set_console_blocks(bool on) {
  if (!on) flush_console(false);
  table().console_blocks = on;
}

void write_console_for_signal() {
  const auto n = static_cast<std::size_t>(g_console.len);
  if (n > 0) write_without_waiting(table().out_fd, g_console.data, n);
}

void put_record(int unit, std::string_view record) {
  TextUnit* found = table().find(unit);
  if (found == nullptr) fail(message::kOpenFailure, unit, file_name(unit));
  TextUnit& u = *found;
  if (u.console) {
    if (!put_console(record)) fail(message::kWriteError, unit, file_name(unit));
    return;
  }
  if (u.first_write) {
    open_deferred(u, O_WRONLY, unit);
    units::flush_console(true);  // the console first, as in flush
    if (!write_record(u.fd, record)) fail(message::kWriteError, unit, file_name(unit));
    bool was_at_start = u.at_start;
    u.at_start = false;
    if (u.truncate_next) {
      off_t here = was_at_start ? static_cast<off_t>(record.size() + 1) : ::lseek(u.fd, 0, SEEK_CUR);
      if (!cut_after(u, here)) fail(message::kWriteError, unit, file_name(unit));
    }
    u.size_at_open = -1;
    u.truncate_next = false;
    u.first_write = false;
    return;
  }
  u.wbuf.append(record);
  u.wbuf += '\n';
  if (u.wbuf.size() >= kWriteBlock && !flush(u)) fail(message::kWriteError, unit, file_name(unit));
}

std::string* record_buffer(int unit) {
  TextUnit* u = table().find(unit);
  if (u == nullptr || u->console || u->first_write) return nullptr;
  if (u->wbuf.capacity() < kWriteBlock + 4096) u->wbuf.reserve(kWriteBlock + 4096);
  return &u->wbuf;
}

void put_records(int unit, std::string_view text) { put_records(unit, std::span<const std::string_view>(&text, 1)); }

void put_records(int unit, std::span<const std::string_view> texts) {
  TextUnit* found = table().find(unit);
  if (found == nullptr) fail(message::kOpenFailure, unit, file_name(unit));
  // The console, record by record: all of them in one gathered write when
  // each text is whole records, the bytes one write per record would give.
  if (found->console && !table().console_blocks &&
      std::all_of(texts.begin(), texts.end(), [](std::string_view t) { return t.empty() || t.back() == '\n'; })) {
    flush_console(true);
    std::vector<iovec> pieces;
    pieces.reserve(texts.size());
    for (std::string_view t : texts)
      if (!t.empty()) pieces.push_back({const_cast<char*>(t.data()), t.size()});
    if (!write_all(found->fd, pieces)) fail(message::kWriteError, unit, file_name(unit));
    return;
  }
  // Record by record while put_record would not buffer them (the console,
  // the first record after connecting or rewinding): texts[first] from `at`
  // on and the texts after it are left.
  std::size_t first = 0, at = 0;
  while (first < texts.size() && (found->console || found->first_write)) {
    const std::string_view t = texts[first].substr(at);
    if (t.empty()) {
      ++first;
      at = 0;
      continue;
    }
    const std::size_t nl = t.find('\n');
    put_record(unit, t.substr(0, nl));
    at += nl == std::string_view::npos ? t.size() : nl + 1;
    found = table().find(unit);
  }
  const auto rest = [&](std::size_t k) { return k == first ? texts[k].substr(at) : texts[k]; };
  TextUnit& u = *found;
  std::size_t total = 0;
  for (std::size_t k = first; k < texts.size(); ++k) total += rest(k).size();
  if (u.wbuf.size() + total < kWriteBlock) {
    for (std::size_t k = first; k < texts.size(); ++k) u.wbuf.append(rest(k));
    return;
  }
  // A long run of records goes out as it is, after what was waiting, in
  // one gathered write.
  flush_console(true);  // the console first, as in flush
  std::vector<iovec> pieces;
  pieces.reserve(texts.size() - first + 1);
  if (!u.wbuf.empty()) pieces.push_back({u.wbuf.data(), u.wbuf.size()});
  for (std::size_t k = first; k < texts.size(); ++k)
    if (const std::string_view t = rest(k); !t.empty()) pieces.push_back({const_cast<char*>(t.data()), t.size()});
  u.at_start = false;
  u.size_at_open = -1;
  const bool ok = write_all(u.fd, pieces);
  u.wbuf.clear();
  if (!ok) fail(message::kWriteError, unit, file_name(unit));
}

void end_record(int unit) {
  TextUnit& u = *table().find(unit);
  u.wbuf += '\n';
  if (u.wbuf.size() >= kWriteBlock && !flush(u)) fail(message::kWriteError, unit, file_name(unit));
}

std::string file_name(int unit) {
  if (unit == kConsoleIn) return console_name(table().in_fd, "stdin");
  if (unit == kConsoleOut) return console_name(table().out_fd, "stdout");
  auto& units = table().units;
  auto it = units.find(unit);
  if (it == units.end()) return "";
  return it->second.path;
}

void close_all(bool report) {
  flush_console(report);
  for (auto& [number, u] : table().units) {
    if (u.console) continue;
    if (!flush(u) && report) fail(message::kWriteError, number, u.path);
  }
  for (auto it = table().units.begin(); it != table().units.end();) {
    if (it->second.console) {
      ++it;
      continue;
    }
    if (it->second.fd >= 0) ::close(it->second.fd);
    table().hot = nullptr;
    it = table().units.erase(it);
  }
}

void reset(int in_fd, int out_fd) {
  cached_dir().clear();  // a test may have moved to another directory
  Table& t = table();
  for (auto& [number, u] : t.units)
    if (!u.console && u.fd >= 0) ::close(u.fd);
  write_console_block();
  t.console_blocks = false;
  t.hot = nullptr;
  t.units.clear();
  t.in_fd = in_fd;
  t.out_fd = out_fd;
  t.connect_console();
}

}  // namespace units

namespace {

// The name without its leading and trailing blanks, and its absolute path.
struct Name {
  std::string path;
  std::string abs;
};

Name name_of(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  Name n{std::string(name), {}};
  if (!name.empty() && name.front() == '/') {
    n.abs = n.path;
  } else {
    const std::string& dir = current_dir();
    n.abs.reserve(dir.size() + 1 + name.size());
    ((n.abs += dir) += '/') += name;
  }
  return n;
}

// Writes and closes what a channel is connected to, unless that is `abs`;
// true when the channel keeps its connection to `abs`.
bool disconnect(int unit, const std::string& abs) {
  auto& units = table().units;
  auto it = units.find(unit);
  if (it == units.end() || it->second.console) return false;
  if (it->second.path == abs) return true;
  TextUnit& old = it->second;
  bool ok = flush(old);
  if (old.fd >= 0) ::close(old.fd);
  std::string old_path = old.path;
  table().hot = nullptr;
  units.erase(it);
  if (!ok) fail(message::kWriteError, unit, old_path);
  return false;
}

}  // namespace

std::size_t record_number(int unit) { return units::records_taken(unit); }

void open_unit(int unit, std::string_view name) {
  Name n = name_of(name);
  if (disconnect(unit, n.abs)) return;  // the same file keeps its connection
  if (n.path.empty()) fail(message::kFileNameError, unit, n.abs);
  TextUnit u;
  // An existing name that is neither a regular file nor a directory waits
  // for its first use; everything else is opened for reading and writing.
  struct stat st {};
  const bool exists = ::stat(n.path.c_str(), &st) == 0;
  const bool missing = !exists && errno == ENOENT;
  if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    u.deferred = std::move(n.path);
    u.special = true;
  } else {
    u.fd = open_path(n.path, O_RDWR | O_CREAT, unit, n.abs);
    if (exists && S_ISREG(st.st_mode)) {
      u.size_at_open = st.st_size;
      // A short file is read into a buffer of its own size (one more byte
      // finds its end), not into pages it would never fill.
      if (st.st_size > 0 && st.st_size < static_cast<off_t>(kFirstReadChunk))
        u.chunk = static_cast<std::size_t>(st.st_size) + 1;
    }
    if (missing) u.size_at_open = 0;  // created by the open
  }
  u.path = std::move(n.abs);
  table().units.insert_or_assign(unit, std::move(u));
}

bool open_new_unit(int unit, std::string_view name) {
  Name n = name_of(name);
  disconnect(unit, "");
  if (n.path.empty()) fail(message::kFileNameError, unit, n.abs);
  int fd = ::open(n.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    open_failed(errno, unit, n.abs);
  }
  TextUnit u;
  u.fd = fd;
  u.path = n.abs;
  u.size_at_open = 0;  // created by the open
  table().units.insert_or_assign(unit, std::move(u));
  return true;
}

void rewind_unit(int unit) {
  auto& units = table().units;
  auto it = units.find(unit);
  if (it == units.end() || it->second.console) return;
  TextUnit& u = it->second;
  if (!flush(u)) fail(message::kWriteError, unit, u.path);
  if (!u.at_start && u.fd >= 0) ::lseek(u.fd, 0, SEEK_SET);
  u.at_start = true;
  u.rpos = 0;
  u.rlen = 0;
  u.eof = false;
  u.came_short = false;
  u.records = 0;
  u.first_write = true;
  u.truncate_next = true;
}

}  // namespace textio
