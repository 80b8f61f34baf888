#pragma once
// Objects by their own id, found by a string_view: one flat table of each object and its id's hash
// (open addressing, linear probing), so that indexing an object allocates nothing of its own.
#include <cstddef>
#include <string_view>
#include <vector>

namespace mk {

class SceneObject;

class IdIndex {
 public:
  SceneObject* find(std::string_view id) const;
  // False when an object of the same id is there already: the index keeps finding that one.
  bool insert(SceneObject& o);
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
};

}  // namespace mk
