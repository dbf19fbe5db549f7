/*
 * Cuts rows into near-equal slices, which the threads claim from one shared counter until none is
 * left.
 */
#include "slices.h"

#include <atomic>  // the next slice to take

#include "crew.h"

namespace textio {

std::size_t slice_count(std::size_t n) { return crew_size(n, kRowsPerSlice); }

void for_slices(std::size_t n, const std::function<void(std::size_t, std::size_t, std::size_t)>& job) {
  const std::size_t slices = slice_count(n);
  // The first n % slices slices take one extra row: 50000 rows in 3 slices end at 16667, 33334,
  // 50000.
  auto one = [&](std::size_t k) { job(k, n / slices * k + std::min(k, n % slices), n / slices * (k + 1) + std::min(k + 1, n % slices)); };
  if (slices == 1) {
    one(0);
    return;
  }
  std::atomic<std::size_t> next{0};
  shared_crew().run([&](unsigned) {
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < slices;) one(k);
  });
}

}  // namespace textio
