// Work on the rows of a long table shared out among threads: each thread
// takes whole slices of consecutive rows.
#pragma once

#include <cstddef>     // size_t
#include <functional>  // the job

namespace textio {

// How many slices for_slices cuts n rows into: one for a short table, else
// one for each thread the machine offers (at most 16), each slice at least
// kRowsPerSlice rows.
std::size_t slice_count(std::size_t n);

// Calls job(k, begin, end) for slice k = 0 .. slice_count(n) - 1, the rows
// [begin, end) with slices in order and together [0, n), on several threads
// when there is more than one slice. job must not throw and must change
// nothing but its own rows and its own results.
void for_slices(std::size_t n, const std::function<void(std::size_t, std::size_t, std::size_t)>& job);

// Fewer rows than this in a slice are not worth a thread of their own.
inline constexpr std::size_t kRowsPerSlice = std::size_t{1} << 14;

}  // namespace textio
