/*
 * Asks the kernel to populate a block's pages ahead of the writes, ignoring a refusal.
 */
#include "table_memory.h"

#include <cstdint>  // uintptr_t

#include <sys/mman.h>  // madvise
#include <unistd.h>    // sysconf

namespace table_memory {

void map_for_writing(void* block, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<std::uintptr_t>(block);
  // Rounds inwards to whole pages: with 4096-byte pages, 10000 bytes from 5000 give [8192, 12288).
  const std::uintptr_t first = (from + page - 1) / page * page, last = (from + bytes) / page * page;
  if (page > 0 && last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace table_memory
