#include "units.h"

#include <fcntl.h>     // open
#include <sys/stat.h>  // fstat
#include <unistd.h>    // read, write, lseek, ftruncate, close, getcwd, isatty, ttyname

#include <cerrno>  // errno
#include <map>     // the channel table

#include "failure.h"
#include "textio.h"

namespace textio {
namespace {

// Reads start small (a few pages for the short files most runs read) and
// double while the file keeps filling them, up to 1 MiB.
constexpr std::size_t kFirstReadChunk = 1 << 14;
constexpr std::size_t kReadChunk = 1 << 20;
constexpr std::size_t kWriteBlock = 1 << 20;
// The longest record read: a longer one (a file without line feeds, such as
// a device that never ends) stops the program before memory runs out.
constexpr std::size_t kRecordLimit = message::kRecordLimitBytes;

struct TextUnit {
  int fd = -1;
  bool console = false;  // output record by record, descriptor not ours
  std::string path;      // absolute, as reports show it
  // A name that is not a regular file (a FIFO, a device) is opened when it
  // is first used: read-only for a read, so a FIFO ends when its writers
  // close, write-only for a write. fd stays -1 until then.
  std::string deferred;
  // reading
  std::string rbuf;
  std::size_t rpos = 0;
  bool eof = false;
  std::size_t chunk = kFirstReadChunk;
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
};

struct Table {
  std::map<int, TextUnit> units;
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

// Writes the buffered records; false when the system refuses. The buffer is
// dropped either way, so nothing is written twice.
bool flush(TextUnit& u) {
  if (u.wbuf.empty()) return true;
  u.at_start = false;
  bool ok = write_all(u.fd, u.wbuf.data(), u.wbuf.size());
  u.wbuf.clear();
  return ok;
}

// Cuts a regular file off at offset `here`, when it is longer. False when
// the system refuses.
bool cut_after(const TextUnit& u, off_t here) {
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

std::string current_dir() {
  if (!cached_dir().empty()) return cached_dir();
  std::string buf(4096, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  cached_dir() = buf;
  return buf;
}

// A carriage return that ends a record belongs to its line ending (a line
// feed after it, or the end of the file): it is not part of the record.
// Carriage returns elsewhere are ordinary characters.
std::string_view without_return(std::string_view record) {
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  return record;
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

}  // namespace

namespace units {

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
  open_deferred(u, O_RDONLY, unit);
  // The end of the record is searched for once in every byte: after a
  // refill, only in the new bytes.
  std::size_t from = u.rpos;
  for (;;) {
    std::size_t nl = u.rbuf.find('\n', from);
    // the characters of this record seen so far
    std::size_t seen = (nl != std::string::npos ? nl : u.rbuf.size()) - u.rpos;
    if (seen > limit) {
      too_long = true;
      record = {};
      return true;
    }
    if (nl != std::string::npos) {
      record = without_return(std::string_view(u.rbuf).substr(u.rpos, nl - u.rpos));
      u.rpos = nl + 1;
      return true;
    }
    if (u.eof) {
      if (u.rpos >= u.rbuf.size()) return false;
      record = without_return(std::string_view(u.rbuf).substr(u.rpos));  // a last record without its line feed
      u.rpos = u.rbuf.size();
      return true;
    }
    u.rbuf.erase(0, u.rpos);
    u.rpos = 0;
    std::size_t have = u.rbuf.size();
    from = have;
    const std::size_t chunk = u.chunk;
    u.rbuf.resize(have + chunk);
    ssize_t k;
    do {
      k = ::read(u.fd, u.rbuf.data() + have, chunk);
    } while (k < 0 && errno == EINTR);
    u.at_start = false;
    // A closed standard input has nothing to give: its end, not an error.
    if (k < 0 && errno == EBADF && unit == kConsoleIn) k = 0;
    if (k < 0) {
      u.rbuf.resize(have);
      fail(message::kReadError, unit, file_name(unit));
    }
    u.rbuf.resize(have + static_cast<std::size_t>(k));
    if (k == 0) u.eof = true;
    if (static_cast<std::size_t>(k) == chunk && chunk < kReadChunk) u.chunk = chunk * 2;
  }
}

void put_record(int unit, std::string_view record) {
  TextUnit* found = table().find(unit);
  if (found == nullptr) fail(message::kOpenFailure, unit, file_name(unit));
  TextUnit& u = *found;
  if (u.console || u.first_write) {
    open_deferred(u, O_WRONLY, unit);
    std::string line;
    line.reserve(record.size() + 1);
    line.append(record);
    line += '\n';
    if (!write_all(u.fd, line.data(), line.size())) fail(message::kWriteError, unit, file_name(unit));
    bool was_at_start = u.at_start;
    u.at_start = false;
    if (u.truncate_next) {
      off_t here = was_at_start ? static_cast<off_t>(line.size()) : ::lseek(u.fd, 0, SEEK_CUR);
      if (!cut_after(u, here)) fail(message::kWriteError, unit, file_name(unit));
    }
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
  std::string path(name);
  std::string abs = !path.empty() && path.front() == '/' ? path : current_dir() + "/" + path;
  return {path, abs};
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

void open_unit(int unit, std::string_view name) {
  Name n = name_of(name);
  if (disconnect(unit, n.abs)) return;  // the same file keeps its connection
  if (n.path.empty()) fail(message::kFileNameError, unit, n.abs);
  TextUnit u;
  u.path = n.abs;
  // An existing name that is neither a regular file nor a directory waits
  // for its first use; everything else is opened for reading and writing.
  struct stat st {};
  if (::stat(n.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    u.deferred = n.path;
  else
    u.fd = open_path(n.path, O_RDWR | O_CREAT, unit, n.abs);
  table().units[unit] = std::move(u);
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
  table().units[unit] = std::move(u);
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
  u.rbuf.clear();
  u.rpos = 0;
  u.eof = false;
  u.first_write = true;
  u.truncate_next = true;
}

}  // namespace textio
