#pragma once
// The scene: its objects and their hierarchy, the index of ids and of active objects by tag, the
// scene order of components, and copies of object trees.
#include "host/level/id_index.h"
#include "platform/object.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mk {

class Component;
class Host;

// Transparent hashing so that tag searches by string_view allocate nothing.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class Scene {
 public:
  // Its objects reach `host` and report their changes to `keeper`.
  Scene(Host& host, SceneKeeper& keeper) : host_(host), keeper_(keeper) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // An object of this scene, its own flag on, not yet placed: the loader and copies build trees with it.
  // `idTaken`, when given, says whether another object of the scene had the id already (the index
  // keeps finding that one).
  SceneObject& createObject(std::string id, SceneObject* parent = nullptr, bool* idTaken = nullptr);
  // The same for many objects in a row (a load): the index of ids takes them only at settleIds, all
  // at once, and is not asked in between. settleIds returns the first of them whose id was taken
  // already (by an object made before it), or null.
  SceneObject& createUnindexedObject(std::string id, SceneObject* parent = nullptr);
  SceneObject* settleIds();
  bool idsUnsettled() const { return byId_.unsettled() > 0; }
  // A built root takes its place among the roots (placed objects keep theirs).
  void addRoot(SceneObject& root);
  // Forgets a subtree (given parents first): its ids, its place among the roots, the objects.
  void erase(const std::vector<SceneObject*>& subtree);
  void clear();
  // Room for `objects` in all. It only grows, and geometrically: a reader may ask at each list.
  void reserve(std::size_t objects) {
    if (objects > objects_.capacity()) objects_.reserve(std::max(objects, 2 * objects_.capacity()));
    byId_.reserve(objects);
  }
  // Takes over every object of `built`, an unplaced build of another scene, into this empty one.
  void adopt(Scene& built);

  const std::vector<SceneObject*>& roots() const { return roots_; }
  std::size_t objectCount() const { return objects_.size(); }
  SceneObject* findById(std::string_view id) const;

  // Active objects by tag.
  int countWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findWithTag(std::string_view tag) const;
  void indexAdd(SceneObject& o);
  void indexRemove(SceneObject& o, const std::string& tag);
  void tagChanged(SceneObject& o, const std::string& oldTag);

  void hierarchyChanged(SceneObject& o);
  // The per-step hooks.
  enum class Pass { PhysicsStep, Frame, Gui };
  // Every component in scene order (parents before children, file order) and, for each position,
  // the first position at or after it whose class has a pass's hook of its own (the list's size
  // when none has): a pass steps over the rest at once. Made anew after a change, never changed in
  // place, so a pass that keeps it sees the order it started with, whatever its hooks do.
  struct Order {
    std::vector<Component*> all;
    std::vector<std::uint32_t> nextWithHook[3];
    const std::vector<std::uint32_t>& next(Pass p) const { return nextWithHook[static_cast<int>(p)]; }
  };
  const std::shared_ptr<const Order>& order() const;
  const std::vector<Component*>& ordered() const { return order()->all; }
  void orderChanged() { orderDirty_ = true; }

  // A copy of the tree under `original`, not yet placed. References into the copied tree point
  // into the copy. Each copied object's id is the level object's id it stems from, '#' and a number
  // (`copiesMade`, counted on past any number that would name an object of the scene), so a copy of
  // a copy is as short as the first and no id is ever taken twice.
  SceneObject& copy(const SceneObject& original, int& copiesMade);

 private:
  SceneObject& makeObject(std::string id, SceneObject* parent);

  Host& host_;
  SceneKeeper& keeper_;
  // Objects are made in blocks the scene holds (each twice the last, up to kMostInABlock objects),
  // and a removed object's place is taken again: a load of many objects allocates for few of them.
  struct Places {
    static constexpr std::size_t kMostInABlock = 4096;
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::size_t used = 0, size = 0;  // of the last block, in objects
    std::vector<void*> free;
    void* take();
    void give(SceneObject* o);  // destroys it
  };
  static_assert(alignof(SceneObject) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  std::vector<SceneObject*> objects_;  // each at its own sceneIndex, made in places_
  Places places_;
  std::vector<SceneObject*> roots_;
  IdIndex byId_;                                                  // by the object's own id, which never changes
  std::unordered_map<std::string_view, std::string> stemOfCopy_;  // a copy's id -> the level object's id it stems from
  std::unordered_map<std::string, std::vector<SceneObject*>, StringHash, std::equal_to<>> activeByTag_;
  std::string_view lastTag_;  // the tag indexAdd met last, and its list
  std::vector<SceneObject*>* lastTagList_ = nullptr;
  mutable std::shared_ptr<const Order> order_;
  mutable bool orderDirty_ = true;
};

namespace detail {
// Each object's children are those it has once `f` has visited it.
template <bool activeOnly, class F>
void walkTrees(const std::vector<SceneObject*>& roots, F& f) {
  std::vector<SceneObject*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    SceneObject* s = stack.back();
    stack.pop_back();
    if (activeOnly && !s->active()) continue;
    f(*s);
    const auto& children = s->children();
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
}
}  // namespace detail

// Pre-order over the given trees, parents before children. (A template: a walk at load visits
// every object, and a call through std::function for each was a tenth of a large level's load.)
template <class F>  // f(SceneObject&)
void forEachInTrees(const std::vector<SceneObject*>& roots, F&& f) {
  detail::walkTrees<false>(roots, f);
}
// The same over the active objects only: an inactive object's subtree is passed over.
template <class F>
void forEachActiveInTrees(const std::vector<SceneObject*>& roots, F&& f) {
  detail::walkTrees<true>(roots, f);
}
// The tree under `root`, parents first.
std::vector<SceneObject*> subtreeOf(SceneObject& root);

}  // namespace mk
