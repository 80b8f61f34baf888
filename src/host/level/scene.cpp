/*
 * Keeps a level's objects in block storage together with the views over them: a flat list, an id
 * index, lists of active objects by tag, the roots and a cached component order. New objects reach
 * the roots through addRoot or hierarchyChanged. Each object records its position in the flat list
 * and in its tag list, so a removal moves the last entry into the gap. Structural changes mark the
 * component order stale, and order() rebuilds it when next asked.
 */
#include "host/level/scene.h"

#include "host/level/bookkeeping.h"
#include "host/level/object_keys.h"
#include "platform/component.h"
#include "platform/declare.h"
#include "platform/physics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cassert>
#include <map>

#include <sanitizer/asan_interface.h>

namespace mk {

Scene::~Scene() { clear(); }

// The blocks are raw bytes that know nothing of the objects in them, so each destructor is called
// by hand before places_ lets the memory go.
void Scene::clear() {
  for (SceneObject* o : objects_) o->~SceneObject();
  objects_.clear();
  places_ = {};
  roots_.clear();
  byId_.clear();
  stemOfCopy_.clear();
  activeByTag_.clear();
  lastTagList_ = nullptr;
  orderDirty_ = true;
}

// The list moves whole and in its order, so stored scene indexes stay right. Nothing is placed
// among the roots here.
void Scene::adopt(Scene& built) {
  assert(objects_.empty() && built.roots_.empty());
  objects_.swap(built.objects_);
  std::swap(places_, built.places_);  // the objects' memory goes with them
  byId_.swap(built.byId_);
  for (SceneObject* o : objects_) Bookkeeping::rehost(*o, host_, keeper_);
  orderDirty_ = true;
}

void* Scene::Places::take() {
  if (!free.empty()) {
    void* place = free.back();
    free.pop_back();
    ASAN_UNPOISON_MEMORY_REGION(place, sizeof(SceneObject));
    return place;
  }
  if (used == size) {
    // Starting from 0 the sizes run 16, 32, 64 and so on to 4096, then stay there.
    size = std::min<std::size_t>(kMostInABlock, std::max<std::size_t>(16, 2 * size));
    blocks.emplace_back(new std::byte[size * sizeof(SceneObject)]);
    ASAN_POISON_MEMORY_REGION(blocks.back().get(), size * sizeof(SceneObject));
    used = 0;
  }
  void* place = blocks.back().get() + used++ * sizeof(SceneObject);
  ASAN_UNPOISON_MEMORY_REGION(place, sizeof(SceneObject));
  return place;
}

void Scene::Places::give(SceneObject* o) {
  o->~SceneObject();
  // A place given back is out of reach until it is taken again: the address sanitizer still sees
  // a removed object used.
  ASAN_POISON_MEMORY_REGION(static_cast<void*>(o), sizeof(SceneObject));
  free.push_back(o);
}

SceneObject& Scene::createObject(std::string id, SceneObject* parent, bool* idTaken) {
  // settleIds takes the waiting objects to be the tail of objects_; an indexed object made among
  // them would shift that tail.
  assert(byId_.unsettled() == 0);
  SceneObject& made = makeObject(std::move(id), parent);
  const bool added = byId_.insert(made);
  if (idTaken) *idTaken = !added;
  return made;
}

SceneObject& Scene::createUnindexedObject(std::string id, SceneObject* parent) {
  SceneObject& made = makeObject(std::move(id), parent);
  byId_.insertLater(made);
  return made;
}

SceneObject& Scene::makeObject(std::string id, SceneObject* parent) {
  // Room first, so that the object, once made, is the scene's whatever follows.
  if (objects_.size() == objects_.capacity()) objects_.reserve(std::max<std::size_t>(16, 2 * objects_.capacity()));
  void* place = places_.take();
  SceneObject* made;
  try {
    made = &Bookkeeping::makeAt(place, host_, keeper_, std::move(id));
  } catch (...) {
    // No object was constructed here, so give, which runs the destructor, cannot be used to hand
    // the place back.
    places_.free.push_back(place);
    throw;
  }
  if (parent) made->setParent(parent, false);
  Bookkeeping::sceneIndex(*made) = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back(made);
  return *made;
}

SceneObject* Scene::settleIds() {
  const std::size_t waiting = byId_.unsettled();
  if (waiting == 0) return nullptr;
  // With 10 objects and 4 waiting, first is 6. If settle then returns 2, objects_[8] is the one
  // whose id was taken; a return of 4 means no clash.
  const std::size_t first = objects_.size() - waiting;
  const std::size_t taken = byId_.settle(std::span<SceneObject* const>(objects_).subspan(first));
  return taken == waiting ? nullptr : objects_[first + taken];
}

void Scene::addRoot(SceneObject& root) {
  if (!root.parent() && std::find(roots_.begin(), roots_.end(), &root) == roots_.end()) roots_.push_back(&root);
  orderDirty_ = true;
}

void Scene::erase(const std::vector<SceneObject*>& subtree) {
  if (subtree.empty()) return;
  std::erase(roots_, subtree.front());
  // Must run while the objects live: the keys of stemOfCopy_ are views of their ids.
  for (SceneObject* s : subtree) {
    byId_.erase(s->id());
    stemOfCopy_.erase(s->id());
  }
  // Backwards over a parents-first list, so children are destroyed before their parents.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    // The last object takes the place of the one that goes.
    const std::uint32_t at = Bookkeeping::sceneIndex(**it);
    if (at >= objects_.size() || objects_[at] != *it) continue;
    SceneObject* gone = objects_[at];
    // Removing index 2 of 6 moves the object at 5 to 2 and rewrites its index; the last object
    // just drops off.
    if (at + 1 != objects_.size()) {
      objects_[at] = objects_.back();
      Bookkeeping::sceneIndex(*objects_[at]) = at;
    }
    objects_.pop_back();
    places_.give(gone);
  }
  orderDirty_ = true;
}

SceneObject* Scene::findById(std::string_view id) const { return byId_.find(id); }

int Scene::countWithTag(std::string_view tag) const {
  auto it = activeByTag_.find(tag);
  return it == activeByTag_.end() ? 0 : static_cast<int>(it->second.size());
}

std::vector<SceneObject*> Scene::findWithTag(std::string_view tag) const {
  auto it = activeByTag_.find(tag);
  return it == activeByTag_.end() ? std::vector<SceneObject*>{} : it->second;
}

void Scene::indexAdd(SceneObject& o) {
  int& index = Bookkeeping::tagIndex(o);
  if (index >= 0) return;
  // Objects indexed one after another mostly share a tag (a load indexes every object): the list
  // of the last tag is kept at hand. The table's entries stay where they are until it is cleared.
  if (!lastTagList_ || lastTag_ != o.tag()) {
    auto& entry = *activeByTag_.try_emplace(o.tag()).first;
    // A view of the table's key, not of o.tag(), which can change or go with its object.
    lastTag_ = entry.first;
    lastTagList_ = &entry.second;
  }
  auto& list = *lastTagList_;
  index = static_cast<int>(list.size());
  list.push_back(&o);
}

void Scene::indexRemove(SceneObject& o, const std::string& tag) {
  int& index = Bookkeeping::tagIndex(o);
  if (index < 0) return;
  auto it = activeByTag_.find(tag);
  assert(it != activeByTag_.end());
  auto& list = it->second;
  SceneObject* last = list.back();
  // Removing B from A, B, C, D leaves A, D, C, with D's index now 1. If o is itself the last, it
  // is written over itself and popped.
  list[index] = last;
  Bookkeeping::tagIndex(*last) = index;
  list.pop_back();
  // Left until now because index is a reference to o's own field, which the steps above still
  // read.
  index = -1;
}

void Scene::tagChanged(SceneObject& o, const std::string& oldTag) {
  if (Bookkeeping::tagIndex(o) < 0) return;
  indexRemove(o, oldTag);
  indexAdd(o);
}

void Scene::hierarchyChanged(SceneObject& o) {
  // An object still being built is placed with its tree later.
  if (!Bookkeeping::inScene(o)) return;
  const bool isRoot = std::find(roots_.begin(), roots_.end(), &o) != roots_.end();
  if (o.parent() && isRoot) std::erase(roots_, &o);
  if (!o.parent() && !isRoot) roots_.push_back(&o);
  orderDirty_ = true;
}

const std::shared_ptr<const Scene::Order>& Scene::order() const {
  if (orderDirty_ || !order_) {
    auto made = std::make_shared<Order>();
    auto& all = made->all;
    forEachInTrees(roots_, [&all](SceneObject& o) {
      for (auto& c : o.components()) all.push_back(c.get());
    });
    const auto n = static_cast<std::uint32_t>(all.size());
    for (auto& next : made->nextWithHook) next.assign(n, n);
    for (std::uint32_t i = n; i-- > 0;) {
      const ClassInfo& info = all[i]->classInfo();
      // In the order of Scene::Pass, whose values index nextWithHook.
      const bool has[3] = {info.hasPhysicsStep, info.hasFrame, info.hasGui};
      // Filled from the back, as an entry may copy the one after it. With 4 components and a hook
      // at 1 only, the row becomes 1, 1, 4, 4.
      for (int p = 0; p < 3; ++p) made->nextWithHook[p][i] = has[p] ? i : i + 1 < n ? made->nextWithHook[p][i + 1] : n;
    }
    order_ = std::move(made);
    orderDirty_ = false;
  }
  // This is the cached pointer by reference: a pass must copy the shared_ptr to keep its order
  // through a rebuild.
  return order_;
}

SceneObject& Scene::copy(const SceneObject& original, int& copiesMade) {
  auto stem = [this](const SceneObject& o) -> std::string_view {
    auto it = stemOfCopy_.find(o.id());
    return it == stemOfCopy_.end() ? std::string_view(o.id()) : std::string_view(it->second);
  };
  const std::vector<SceneObject*> originals = subtreeOf(const_cast<SceneObject&>(original));
  // One number serves the whole tree, so a clash for any object in it rules the number out: with
  // b#1 present, copying a and its child b goes on to a#2 and b#2.
  auto taken = [&](int n) {
    return std::any_of(originals.begin(), originals.end(),
                       [&](const SceneObject* o) { return findById(fmt::format("{}#{}", stem(*o), n)) != nullptr; });
  };
  do ++copiesMade;
  while (taken(copiesMade));
  const int number = copiesMade;
  std::map<const SceneObject*, SceneObject*> copies;
  std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;
  std::function<SceneObject&(const SceneObject&, SceneObject*)> clone = [&](const SceneObject& src,
                                                                            SceneObject* parent) -> SceneObject& {
    const std::string from(stem(src));
    SceneObject& o = createObject(fmt::format("{}#{}", from, number), parent);
    stemOfCopy_.emplace(o.id(), from);
    for (const ObjectKey& k : objectKeys())
      if (k.copy) k.copy(src, o);
    copies[&src] = &o;
    pairs.emplace_back(&src, &o);
    for (auto* ch : src.children()) clone(*ch, &o);
    return o;
  };
  SceneObject& root = clone(original, nullptr);
  // A null reference, or one to an object outside the tree, is not in copies and stays as it is.
  const Remap remap = [&copies](const ObjectRef& r) {
    auto it = copies.find(r.get());
    return it == copies.end() ? r : ObjectRef(it->second);
  };
  // A second pass, since a field may refer to an object cloned after its owner: copies has to be
  // complete first.
  for (auto& [src, dst] : pairs) {
    for (auto& c : src->components()) {
      const ClassInfo& info = c->classInfo();
      Component& made = dst->addComponent(info.make());
      Bookkeeping::attach(made, *dst, info);
      for (auto& f : info.fields) copyField(f, *c, made, remap);
    }
  }
  return root;
}

// The root comes out first, and erase takes the front entry for the one to drop from the roots.
std::vector<SceneObject*> subtreeOf(SceneObject& root) {
  std::vector<SceneObject*> out;
  forEachInTrees({&root}, [&out](SceneObject& o) { out.push_back(&o); });
  return out;
}

}  // namespace mk
