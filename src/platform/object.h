#pragma once
// Scene objects, their transforms and the handles that components keep of them.
#include "platform/enum_names.h"
#include "platform/types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

class Component;
class SceneObject;
class Host;
class Collider;
class Body;
struct Bookkeeping;

// A handle to a scene object: reads as missing once the object is removed, never dangles.
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(const SceneObject* o);
  SceneObject* get() const;
  SceneObject* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjectRef&) const = default;
  bool isSet() const { return slot_ != 0; }  // set at all, even if since removed

 private:
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

// A handle to the first component of type T on an object (an audio source, an animator, a UI text...).
struct RefBase {
  ObjectRef object;
};
template <class T>
struct Ref : RefBase {
  Ref() = default;
  explicit Ref(ObjectRef o) { object = o; }
  explicit Ref(SceneObject* o) { object = ObjectRef(o); }
  T* get() const;
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
};

enum class Layer { Default, IgnoreRaycast };
inline constexpr auto kLayerNames = enumNames<Layer>("Default", "IgnoreRaycast");

// What an object tells the scene that keeps it when its activation, tag or parent changes. The host
// implements it; no component can call it.
class SceneKeeper {
 protected:
  ~SceneKeeper() = default;

 private:
  friend class SceneObject;
  virtual void activationChanged(SceneObject& o, bool wasActive) = 0;
  virtual void tagChanged(SceneObject& o, const std::string& oldTag) = 0;
  virtual void hierarchyChanged(SceneObject& o) = 0;
  // The object's transform, collider, body or activation changed since it was last told (see
  // Bookkeeping::settled). A keeper that follows no such change leaves it alone.
  virtual void moved(SceneObject& o) { (void)o; }
};

// Objects are made by the host's scene only (host/level/bookkeeping.h).
class SceneObject {
 public:
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& id() const { return id_; }
  const std::string& name() const { return name_ ? *name_ : id_; }
  void setName(std::string n) { name_ = n == id_ ? nullptr : std::make_unique<std::string>(std::move(n)); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  Layer layer() const { return layer_; }
  void setLayer(Layer l);
  ObjectRef ref() const { return ObjectRef(this); }
  Host& host() const { return *host_; }

  // Activation: own flag, and active in the hierarchy when every ancestor's flag is set too.
  bool activeSelf() const { return activeSelf_; }
  bool active() const { return activeInHierarchy_; }
  void setActive(bool on);
  bool removalPending() const { return removalPending_; }

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  void setParent(SceneObject* parent, bool keepWorld = true);

  // Transform: local values relative to the parent; world values follow.
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  Vec3 position() const;
  Quat rotation() const;
  void setPosition(Vec3 world);
  void setRotation(Quat world);
  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }

  // Components, in file order.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Every component of type T on this object and its descendants, in scene order.
  template <class T>
  std::vector<T*> getInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  Component& addComponent(std::unique_ptr<Component> c);

  // The collider and body given by the level data, if any.
  Collider* collider() const { return collider_.get(); }
  Body* body() const { return body_.get(); }
  void setCollider(std::unique_ptr<Collider> c);
  void setBody(std::unique_ptr<Body> b);
  // The body a collider on this object belongs to: its own or its nearest ancestor's.
  SceneObject* bodyOwner();

  // The object's place in the slot table behind ObjectRef.
  std::uint32_t slot() const { return slot_; }
  std::uint32_t generation() const { return generation_; }

 private:
  // The scene's and the frame loop's own bookkeeping, reached through host/level/bookkeeping.h only.
  friend struct Bookkeeping;
  friend class Collider;
  friend class Body;
  SceneObject(Host& host, SceneKeeper& keeper, std::string id);
  void refreshActive();  // recompute activeInHierarchy for this subtree after a change above it
  // The "moved" mark: what a collider's place in the physics world (or the layer ray casts read)
  // is worked out from changed. A moved object's descendants are moved too; the keeper is told
  // once until the mark is settled.
  void transformChanged();
  void colliderChanged();

  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !active()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto* ch : children_) ch->collectInChildren<T>(out, includeInactive);
  }

  Host* host_;
  SceneKeeper* keeper_;
  int tagIndex_ = -1;     // position in the scene's tag index, -1 when not indexed
  bool inScene_ = false;  // placed in the scene (not a tree still being built)
  bool moved_ = false;    // this object and every descendant are marked
  bool marked_ = false;   // the keeper has been told
  std::string id_;
  std::unique_ptr<std::string> name_;  // null while the name is the id: most objects are never named
  std::string tag_ = "Untagged";
  Layer layer_ = Layer::Default;
  bool activeSelf_ = true, activeInHierarchy_ = false, removalPending_ = false;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  std::uint32_t sceneIndex_ = 0;  // its place in its scene's list of objects
  std::vector<std::unique_ptr<Component>> components_;
  std::unique_ptr<Collider> collider_;
  std::unique_ptr<Body> body_;
  std::uint32_t slot_ = 0, generation_ = 0;
  friend class ObjectRef;
};

template <class T>
T* Ref<T>::get() const {
  auto* o = object.get();
  return o ? o->template get<T>() : nullptr;
}

}  // namespace mk
