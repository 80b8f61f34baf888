#pragma once
// Objects by their own id, found by a string_view: one flat table of each object and its id's hash
// (open addressing, linear probing), so that indexing an object allocates nothing of its own.
// Many objects at once (a load) are put in a few at a time by where they land in the table, so that
// each insertion finds its part of the table in cache instead of a random place in all of it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mk {

class SceneObject;

class IdIndex {
 public:
  SceneObject* find(std::string_view id) const;
  // False when an object of the same id is there already: the index keeps finding that one.
  bool insert(SceneObject& o);
  // The same for many objects, in their order (of two of one id, the first is kept): the index finds
  // them only once `settle` has put them in. Between the two, nothing else is inserted or erased.
  void insertLater(SceneObject& o);
  // Puts in the objects handed to insertLater, `objects` being those same objects in that order, and
  // returns the position among them of the first whose id was taken already (the size when none was).
  std::size_t settle(std::span<SceneObject* const> objects);
  std::size_t unsettled() const { return later_.size(); }
  // Forgets the entry of `id`, whichever object it holds.
  void erase(std::string_view id);
  // Room for `objects` in all; it only grows.
  void reserve(std::size_t objects);
  void clear();
  void swap(IdIndex& other) noexcept;
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::size_t hash;
    SceneObject* object;  // null: free
  };
  void grow(std::size_t slots);

  std::vector<Slot> slots_;  // a power of two of them, at most five eighths taken
  std::size_t size_ = 0;
  std::vector<std::size_t> later_;  // the hashes of the objects still to be put in, in their order
};

}  // namespace mk
