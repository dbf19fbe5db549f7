// Work on the rows of a long table shared out among threads: each thread
// takes whole slices of consecutive rows.
#pragma once

#include <cstddef>     // size_t
#include <functional>  // the job
#include <span>        // values to sort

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

// Calls job(t) for t = 0 .. tasks - 1, each on one of the crew's threads
// as they come free (on the caller's alone for a single task). job must not
// throw and the tasks must not touch the same data.
void for_tasks(std::size_t tasks, const std::function<void(std::size_t)>& job);

// Sorts values in increasing order: slices sorted at once, then merged in
// pairs, the pairs of a round at once.
void sort_in_slices(std::span<double> values);

// Fewer rows than this in a slice are not worth a thread of their own.
inline constexpr std::size_t kRowsPerSlice = std::size_t{1} << 14;

}  // namespace textio
