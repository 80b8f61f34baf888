/*
 * Keeps objects findable by id in one flat table. A lookup starts at the hash masked to the
 * table's size and steps on until it meets the id or a free slot, so everything here preserves two
 * rules: the size is a power of two, and some slot is free. Single objects go in through insert; a
 * load queues hashes with insertLater, and settle places them all. Ids are read from the objects
 * themselves, so an object must outlive its entry.
 */
#include "host/level/id_index.h"

#include "platform/object.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <functional>
#include <utility>

namespace mk {

namespace {
std::size_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }
}  // namespace

SceneObject* IdIndex::find(std::string_view id) const {
  assert(later_.empty() && "the index is asked before the objects handed to insertLater are settled");
  // Also covers a table with no slots, where the mask would wrap around.
  if (size_ == 0) return nullptr;
  const std::size_t mask = slots_.size() - 1, h = hashOf(id);
  for (std::size_t i = h & mask; slots_[i].object; i = (i + 1) & mask)
    if (slots_[i].hash == h && slots_[i].object->id() == id) return slots_[i].object;
  return nullptr;
}

bool IdIndex::insert(SceneObject& o) {
  // With 16 slots, ten objects fit (80 is not above 80); the eleventh doubles the table to 32
  // first.
  if ((size_ + 1) * 8 > slots_.size() * 5) grow(std::max<std::size_t>(16, slots_.size() * 2));
  const std::string_view id = o.id();
  const std::size_t mask = slots_.size() - 1, h = hashOf(id);
  std::size_t i = h & mask;
  for (; slots_[i].object; i = (i + 1) & mask)
    if (slots_[i].hash == h && slots_[i].object->id() == id) return false;
  slots_[i] = {h, &o};
  ++size_;
  return true;
}

void IdIndex::insertLater(SceneObject& o) { later_.push_back(hashOf(o.id())); }

std::size_t IdIndex::settle(std::span<SceneObject* const> objects) {
  const std::size_t n = later_.size();
  std::size_t firstTaken = n;
  if (n == 0) return firstTaken;
  // Grown once, up front: the places worked out below depend on the final mask.
  reserve(size_ + n);
  // The table in parts of about 4,096 slots (64 KiB), and the objects put in part by part, each in
  // its order: one part's insertions (and the runs they probe, a little past its end) stay in cache.
  const std::size_t mask = slots_.size() - 1;
  const int shift = std::max(0, std::countr_zero(slots_.size()) - 12);
  const std::size_t parts = (mask >> shift) + 1;
  std::vector<std::uint32_t> start(parts + 1, 0), order(n);
  // A counting sort: the counts are kept one place up, so that the sums turn them into each part's
  // start. It is stable, so of two equal ids, which share a part, the earlier object goes in
  // first.
  for (std::size_t h : later_) ++start[((h & mask) >> shift) + 1];
  for (std::size_t p = 0; p < parts; ++p) start[p + 1] += start[p];
  for (std::size_t k = 0; k < n; ++k) order[start[(later_[k] & mask) >> shift]++] = static_cast<std::uint32_t>(k);
  for (std::uint32_t k : order) {
    const std::size_t h = later_[k];
    SceneObject* o = objects[k];  // its id is read only for an equal hash: the objects lie far apart
    std::size_t i = h & mask;
    bool taken = false;
    for (; slots_[i].object; i = (i + 1) & mask)
      if (slots_[i].hash == h && slots_[i].object->id() == o->id()) {
        taken = true;
        break;
      }
    if (taken) {
      // The smallest position, since the objects are visited by part and not in their given order.
      firstTaken = std::min<std::size_t>(firstTaken, k);
      continue;
    }
    slots_[i] = {h, o};
    ++size_;
  }
  later_.clear();
  later_.shrink_to_fit();
  return firstTaken;
}

void IdIndex::erase(std::string_view id) {
  if (size_ == 0) return;
  const std::size_t mask = slots_.size() - 1, h = hashOf(id);
  std::size_t i = h & mask;
  for (; slots_[i].object; i = (i + 1) & mask)
    if (slots_[i].hash == h && slots_[i].object->id() == id) break;
  if (!slots_[i].object) return;
  // The entries after it in its run move back where a probe from their own place still finds them.
  for (std::size_t j = (i + 1) & mask; slots_[j].object; j = (j + 1) & mask) {
    const std::size_t home = slots_[j].hash & mask;
    // Whether the entry's home lies after the hole and up to j, going round the end. With 16
    // slots, a hole at 14 and an entry at 1, home 15 stays, while home 14 moves into the hole.
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = {};
  --size_;
}

void IdIndex::reserve(std::size_t objects) {
  if (objects * 8 <= slots_.size() * 5) return;
  // Rounded up to keep the five eighths: 10 objects need 16 slots, 11 need 32.
  grow(std::bit_ceil((objects * 8 + 4) / 5));
}

void IdIndex::grow(std::size_t slots) {
  std::vector<Slot> old(slots, Slot{0, nullptr});
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  // The stored hashes are enough to place the entries again; no id is read, as they are known to
  // differ.
  for (const Slot& s : old) {
    if (!s.object) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].object) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void IdIndex::clear() {
  slots_.clear();
  later_.clear();
  size_ = 0;
}

void IdIndex::swap(IdIndex& other) noexcept {
  slots_.swap(other.slots_);
  later_.swap(other.later_);
  std::swap(size_, other.size_);
}

}  // namespace mk
