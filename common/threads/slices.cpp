/*
 * Cuts rows into near-equal slices and runs them as tasks on the shared crew, whose threads draw
 * task numbers from one counter. The sort orders each slice, then merges neighbouring runs in
 * rounds between the values and a second buffer. Each round returns only when its tasks are done,
 * so the next can read its output.
 */
#include "slices.h"

#include <algorithm>  // sort, merge, copy, min
#include <atomic>     // the next task to take
#include <utility>    // swap, move
#include <vector>     // runs, the second buffer of a merge

#include "crew.h"

namespace textio {

std::size_t slice_count(std::size_t n) { return crew_size(n, kRowsPerSlice); }

namespace {

// Where slice k of n rows in `slices` slices begins (k = slices: n).
std::size_t slice_edge(std::size_t n, std::size_t slices, std::size_t k) {
  // The first n % slices slices take one extra row: 10 rows in 4 slices give edges 0, 3, 6, 8, 10.
  return n / slices * k + std::min(k, n % slices);
}

}  // namespace

void for_tasks(std::size_t tasks, const std::function<void(std::size_t)>& job) {
  if (tasks < 2) {
    if (tasks == 1) job(0);
    return;
  }
  std::atomic<std::size_t> next{0};
  shared_crew().run([&](unsigned) {
    // Relaxed order suffices to draw each number once; the crew's mutex makes the results visible
    // to the caller.
    for (std::size_t t; (t = next.fetch_add(1, std::memory_order_relaxed)) < tasks;) job(t);
  });
}

void for_slices(std::size_t n, const std::function<void(std::size_t, std::size_t, std::size_t)>& job) {
  const std::size_t slices = slice_count(n);
  for_tasks(slices, [&](std::size_t k) { job(k, slice_edge(n, slices, k), slice_edge(n, slices, k + 1)); });
}

void sort_in_slices(std::span<double> values) {
  for_slices(values.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    std::sort(values.begin() + static_cast<std::ptrdiff_t>(begin), values.begin() + static_cast<std::ptrdiff_t>(end));
  });
  const std::size_t slices = slice_count(values.size());
  std::vector<std::size_t> edges;  // runs [edges[i], edges[i + 1]) each in order
  for (std::size_t k = 0; k <= slices; ++k) edges.push_back(slice_edge(values.size(), slices, k));
  std::vector<double> other(values.size());
  std::span<double> from = values, to = other;
  while (edges.size() > 2) {
    const std::size_t runs = edges.size() - 1;
    for_tasks((runs + 1) / 2, [&](std::size_t t) {
      const auto at = [&](std::span<double> v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(edges[i]); };
      const std::size_t first = 2 * t, last = std::min(first + 2, runs);
      // A last run without a partner is still copied, since the next round reads only the other
      // buffer.
      if (last - first == 2)
        std::merge(at(from, first), at(from, first + 1), at(from, first + 1), at(from, last), at(to, first));
      else
        std::copy(at(from, first), at(from, last), at(to, first));
    });
    std::vector<std::size_t> merged;
    for (std::size_t i = 0; i < edges.size(); i += 2) merged.push_back(edges[i]);
    if (merged.back() != edges.back()) merged.push_back(edges.back());
    edges = std::move(merged);
    std::swap(from, to);
  }
  // An odd number of rounds ends in the second buffer: 2 slices take one round, 4 take two.
  if (from.data() != values.data()) std::copy(from.begin(), from.end(), values.begin());
}

}  // namespace textio
