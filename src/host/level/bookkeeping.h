#pragma once
// The bookkeeping of objects and components that only the scene, the loader and the frame loop
// keep. It is private to SceneObject and Component, so a component that reaches for it does not
// compile (tests/platform/bookkeeping_reach_test.cpp); the host reaches it through here.
#include "platform/component.h"
#include "platform/object.h"

#include <memory>
#include <new>
#include <string>

namespace mk {

struct Bookkeeping {
  // An object with its own flag on, not yet placed, that its caller owns (an embedding engine's).
  static std::unique_ptr<SceneObject> make(Host& host, SceneKeeper& keeper, std::string id) {
    return std::unique_ptr<SceneObject>(new SceneObject(host, keeper, std::move(id)));
  }
  // The same, made at `place` (the scene's own memory).
  static SceneObject& makeAt(void* place, Host& host, SceneKeeper& keeper, std::string id) {
    return *new (place) SceneObject(host, keeper, std::move(id));
  }
  // A tree built for one host (a checked scene) joins another.
  static void rehost(SceneObject& o, Host& host, SceneKeeper& keeper) {
    o.host_ = &host;
    o.keeper_ = &keeper;
    settled(o);  // the new keeper hears of the next change
  }
  // Sets the own flag without any effect, for objects that are not in a scene yet.
  static void initActiveSelf(SceneObject& o, bool on) { o.activeSelf_ = on; }
  // For a scene being loaded: every object is active in the hierarchy before any creation hook runs.
  static void initActiveInHierarchy(SceneObject& o) {
    o.activeInHierarchy_ = o.activeSelf_ && (!o.parent_ || o.parent_->activeInHierarchy_);
  }
  // Recomputes activation for the subtree after a change above it.
  static void refreshActive(SceneObject& o) { o.refreshActive(); }
  static void markRemoval(SceneObject& o) { o.removalPending_ = true; }
  // Clears the "moved" mark once what it stood for has been seen; the next change tells the keeper.
  static void settled(SceneObject& o) { o.moved_ = o.marked_ = false; }
  static int& tagIndex(SceneObject& o) { return o.tagIndex_; }                // -1 when not indexed
  static bool& inScene(SceneObject& o) { return o.inScene_; }                 // placed, not a tree still being built
  static std::uint32_t& sceneIndex(SceneObject& o) { return o.sceneIndex_; }  // the scene's own
  static void reserveChildren(SceneObject& o, std::size_t n) { o.children_.reserve(o.children_.size() + n); }

  static void attach(Component& c, SceneObject& o, const ClassInfo& info) {
    c.object_ = &o;
    c.info_ = &info;
  }
  static bool& created(Component& c) { return c.created_; }
  static bool& firstFrameDone(Component& c) { return c.firstFrameDone_; }
};

}  // namespace mk
