// The memory a search may keep (--max-memory): a size as written on the
// command line, and the refusal of a search whose records would take more.
// The bound is a count of the bytes of the records the search keeps (the
// partner list, the merged classes, the key table and the ranked rows),
// worked out from their sizes, never asked of the machine: the same limits
// give the same answer everywhere.
#pragma once

#include <optional>     // a text that is not a size
#include <string>       // the text as given
#include <string_view>  // the text parsed

namespace latticefit {

// The bound when --max-memory is not given: 2 GiB.
inline constexpr double kDefaultMaxMemory = 2.0 * 1024.0 * 1024.0 * 1024.0;
inline constexpr const char* kDefaultMaxMemoryText = "2G";

// The bytes of a size: a decimal number (digits with at most one point)
// and an optional unit K, M, G or T (or k, m, g, t: powers of 1024), at
// least one byte. Nothing for any other text.
std::optional<double> size_bytes(std::string_view text);

// Thrown by the search and its collector when the records they keep would
// pass Limits::max_memory.
struct MemoryExceeded {};

// The one line of that refusal after "FILE: ": the bound as given and the
// limits to lower.
std::string memory_refusal(const std::string& bound_text);

}  // namespace latticefit
