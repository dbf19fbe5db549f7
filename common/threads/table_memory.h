// Memory for long tables whose elements the program fills itself. (Huge
// pages were tried for them: where the system must first compact memory,
// a fault waits for it, and runs took twice as long as often as not.)
#pragma once

#include <cstddef>      // size_t
#include <memory>       // allocator
#include <new>          // placement new
#include <type_traits>  // is_nothrow_default_constructible
#include <utility>      // forward

namespace table_memory {

// Has the system map the whole pages inside [block, block + bytes) for
// writing at once, as a first write to each would one by one (a hint: where
// the system cannot, the writes do it). Threads that are about to fill
// disjoint parts of a long block each map their own part first, so their
// page faults do not queue on the locks of the page tables they share.
void map_for_writing(void* block, std::size_t bytes) noexcept;

// The allocator of a long table: an element added by resize is left unset
// (default-initialised: the reader fills it), so no thread zeroes memory
// that others are about to write.
template <class T>
struct Unset : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = Unset<U>;
  };
  Unset() = default;
  template <class U>
  Unset(const Unset<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace table_memory
