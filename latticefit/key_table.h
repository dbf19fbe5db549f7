// A table from keys (eight integers) to class numbers, for the many small
// lookups of merging: the keys in blocks in the order entered (a block
// once full never moves), and an open-addressing index of 8-byte slots (a
// hash tag and the key's place) probed linearly, each slot's place in the
// index taken from its tag's leading bits so that growing the index reads
// no key.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // uint64_t, uint32_t
#include <memory>   // the blocks
#include <vector>   // slots

#include "equivalence.h"  // Key

namespace latticefit {

class KeyTable {
 public:
  // The class of key, or nullptr when the key is not in the table.
  const std::uint32_t* find(const Key& key) const;

  // Enters key with class id; false (and nothing changed) when it is there.
  bool insert(const Key& key, std::uint32_t id);

  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t place = 0;  // 1 + the entry's number; 0 for an empty slot
  };
  struct Entry {
    Key key;
    std::uint32_t id;
  };
  static constexpr std::size_t kBlockBits = 10;  // entries of a block: 1024
  static std::uint32_t tag_of(const Key& key);
  std::size_t home(std::uint32_t tag) const { return tag >> (32 - bits_); }
  const Entry& entry(std::size_t n) const { return blocks_[n >> kBlockBits][n & ((1u << kBlockBits) - 1)]; }
  void grow();
  std::vector<std::unique_ptr<Entry[]>> blocks_;
  std::size_t size_ = 0;
  std::vector<Slot> slots_;
  unsigned bits_ = 0;  // slots_.size() is 2^bits_
};

}  // namespace latticefit
