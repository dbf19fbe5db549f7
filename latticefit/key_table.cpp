#include "key_table.h"

namespace latticefit {
namespace {

// The index's first size: a small run touches a page of it, not dozens.
constexpr unsigned kFirstBits = 8;

}  // namespace

std::uint32_t KeyTable::tag_of(const Key& key) {
  // The entries weighted by odd constants and summed (keys of small
  // integers that differ give different sums but by a rare chance), then
  // spread over all bits by the splitmix64 finaliser; the leading 32 bits.
  constexpr std::uint64_t kWeights[8] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                                         0xd6e8feb86659fd93ull, 0xff51afd7ed558ccdull, 0xc4ceb9fe1a85ec53ull,
                                         0x27d4eb2f165667c5ull, 0x85ebca77c2b2ae63ull};
  std::uint64_t z = 0;
  for (std::size_t k = 0; k < 8; ++k) z += static_cast<std::uint64_t>(key[k]) * kWeights[k];
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

const std::uint32_t* KeyTable::find(const Key& key) const {
  if (slots_.empty()) return nullptr;
  const std::uint32_t tag = tag_of(key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(tag);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.place == 0) return nullptr;
    if (s.tag == tag && entry(s.place - 1).key == key) return &entry(s.place - 1).id;
  }
}

bool KeyTable::insert(const Key& key, std::uint32_t id) {
  if (2 * (size_ + 1) > slots_.size()) grow();
  const std::uint32_t tag = tag_of(key);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(tag);
  for (; slots_[i].place != 0; i = (i + 1) & mask)
    if (slots_[i].tag == tag && entry(slots_[i].place - 1).key == key) return false;
  if ((size_ >> kBlockBits) == blocks_.size())
    blocks_.push_back(std::make_unique_for_overwrite<Entry[]>(std::size_t{1} << kBlockBits));
  blocks_[size_ >> kBlockBits][size_ & ((1u << kBlockBits) - 1)] = {key, id};
  ++size_;
  slots_[i] = {tag, static_cast<std::uint32_t>(size_)};
  return true;
}

void KeyTable::grow() {
  std::vector<Slot> old(slots_.empty() ? std::size_t{1} << kFirstBits : 2 * slots_.size());
  old.swap(slots_);
  bits_ = old.empty() ? kFirstBits : bits_ + 1;
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.place == 0) continue;
    std::size_t i = home(s.tag);
    while (slots_[i].place != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace latticefit
