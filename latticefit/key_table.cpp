#include "key_table.h"

namespace latticefit {
namespace {

// The index's first size: a small run touches a page of it, not dozens.
constexpr std::size_t kFirstSlots = 256;

}  // namespace

std::uint64_t KeyTable::hash(const Key& key) {
  // The entries weighted by odd constants and summed (keys of small
  // integers that differ give different sums but by a rare chance), then
  // spread over all bits by the splitmix64 finaliser.
  constexpr std::uint64_t kWeights[8] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                                         0xd6e8feb86659fd93ull, 0xff51afd7ed558ccdull, 0xc4ceb9fe1a85ec53ull,
                                         0x27d4eb2f165667c5ull, 0x85ebca77c2b2ae63ull};
  std::uint64_t z = 0;
  for (std::size_t k = 0; k < 8; ++k) z += static_cast<std::uint64_t>(key[k]) * kWeights[k];
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

const std::uint32_t* KeyTable::find(const Key& key) const {
  if (slots_.empty()) return nullptr;
  const std::uint64_t h = hash(key);
  const auto tag = static_cast<std::uint32_t>(h >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.place == 0) return nullptr;
    if (s.tag == tag && keys_[s.place - 1] == key) return &ids_[s.place - 1];
  }
}

bool KeyTable::insert(const Key& key, std::uint32_t id) {
  if (2 * (keys_.size() + 1) > slots_.size()) grow();
  const std::uint64_t h = hash(key);
  const auto tag = static_cast<std::uint32_t>(h >> 32);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(h) & mask;
  for (; slots_[i].place != 0; i = (i + 1) & mask)
    if (slots_[i].tag == tag && keys_[slots_[i].place - 1] == key) return false;
  keys_.push_back(key);
  ids_.push_back(id);
  slots_[i] = {tag, static_cast<std::uint32_t>(keys_.size())};
  return true;
}

void KeyTable::grow() {
  slots_.assign(slots_.empty() ? kFirstSlots : 2 * slots_.size(), Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    const std::uint64_t h = hash(keys_[k]);
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots_[i].place != 0) i = (i + 1) & mask;
    slots_[i] = {static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(k + 1)};
  }
}

}  // namespace latticefit
