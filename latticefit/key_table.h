// A table from keys (eight integers) to class numbers, for the many small
// lookups of merging: the keys in one array in the order entered, and an
// open-addressing index of 8-byte slots (a hash tag and the key's place)
// probed linearly.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // uint64_t, uint32_t
#include <vector>   // slots

#include "equivalence.h"  // Key

namespace latticefit {

class KeyTable {
 public:
  // The class of key, or nullptr when the key is not in the table.
  const std::uint32_t* find(const Key& key) const;

  // Enters key with class id; false (and nothing changed) when it is there.
  bool insert(const Key& key, std::uint32_t id);

  std::size_t size() const { return keys_.size(); }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t place = 0;  // 1 + index into keys_; 0 for an empty slot
  };
  static std::uint64_t hash(const Key& key);
  void grow();
  std::vector<Key> keys_;
  std::vector<std::uint32_t> ids_;
  std::vector<Slot> slots_;
};

}  // namespace latticefit
