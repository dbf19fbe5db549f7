// The record reader: whole records into a fixed-length text (255 characters
// as plystak reads its species and counts records, or another length),
// over long lines, a missing final line feed, NUL bytes and CR LF endings.
//
// Input layout: byte 0 chooses the text length; byte 1 bit 0 interleaves
// list-directed statements with no targets (each passes over one record);
// bytes 2 and 3 give a number of filler characters put before the rest, so
// that records cross the reader's internal block boundaries; the rest is the
// file content.
//
// Oracle: the file split at its line feeds, a last piece without a line
// feed being a record too, and one carriage return at the end of each piece
// dropped (it belongs to the line ending). Every record read must be that record cut or
// padded to the text length, and the read after the last one must fail with
// message 24 on the file's channel.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

constexpr std::size_t kLengths[] = {255, 255, 255, 255, 1, 8, 80, 300, 0};

std::vector<std::string_view> split_records(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t nl = s.find('\n', at);
    std::string_view piece = nl == std::string_view::npos ? s.substr(at) : s.substr(at, nl - at);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    out.push_back(piece);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  std::size_t length = kLengths[in.byte() % (sizeof kLengths / sizeof kLengths[0])];
  bool interleave = in.byte() & 1;
  std::size_t filler = (static_cast<std::size_t>(in.byte()) << 8 | in.byte()) * 3;  // up to 196605
  std::string content(filler, 'x');
  content.append(in.rest());

  fuzz::fresh_text_layer(fuzz::dev_null(), fuzz::dev_null());
  std::string path = fuzz::put_file("records", content);
  textio::open_unit(18, path);
  textio::rewind_unit(18);
  auto records = split_records(content);
  std::string line(length, '?');
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (interleave && r % 2 == 1) {
      textio::read_list(18, std::span<const textio::Target>{});
      continue;
    }
    textio::read_record(18, line);
    FUZZ_CHECK(line.size() == length);
    std::string want(records[r].substr(0, length));
    want.resize(length, ' ');
    FUZZ_CHECK(line == want);
  }
  try {
    textio::read_record(18, line);
    FUZZ_CHECK(!"a record after the last one");
  } catch (const textio::Failure& f) {
    FUZZ_CHECK(f.message == 24);
    FUZZ_CHECK(f.unit == 18);
    FUZZ_CHECK(f.file == path);
  }
  FUZZ_CHECK(line.size() == length);
  textio::units::reset(fuzz::dev_null(), fuzz::dev_null());
  return 0;
}
