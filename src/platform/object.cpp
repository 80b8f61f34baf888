#include "platform/object.h"

#include "platform/component.h"
#include "platform/host.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace mk {
namespace {

// Slot table behind ObjectRef: a removed object's slot gets a new generation, so old handles miss.
struct Slots {
  std::vector<SceneObject*> objects{nullptr};
  std::vector<std::uint32_t> generations{0};
  std::vector<std::uint32_t> free;
};
Slots& slots() {
  static Slots s;
  return s;
}

}  // namespace

ObjectRef::ObjectRef(const SceneObject* o) {
  if (o) {
    slot_ = o->slot_;
    generation_ = o->generation_;
  }
}

SceneObject* ObjectRef::get() const {
  auto& s = slots();
  if (slot_ == 0 || slot_ >= s.objects.size() || s.generations[slot_] != generation_) return nullptr;
  return s.objects[slot_];
}

SceneObject::SceneObject(Host& host, SceneKeeper& keeper, std::string id) : host_(&host), keeper_(&keeper), id_(std::move(id)) {
  auto& s = slots();
  if (!s.free.empty()) {
    slot_ = s.free.back();
    s.free.pop_back();
    s.objects[slot_] = this;
  } else {
    slot_ = static_cast<std::uint32_t>(s.objects.size());
    s.objects.push_back(this);
    s.generations.push_back(0);
  }
  generation_ = ++s.generations[slot_];
}

SceneObject::~SceneObject() {
  auto& s = slots();
  s.objects[slot_] = nullptr;
  ++s.generations[slot_];
  s.free.push_back(slot_);
}

void SceneObject::setTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::exchange(tag_, std::move(tag));
  keeper_->tagChanged(*this, old);
}

void SceneObject::setLayer(Layer l) {
  if (l == layer_) return;
  layer_ = l;
  colliderChanged();
}

void SceneObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  if (on) host_->report(Activated{id_});
  else host_->report(Deactivated{id_});
  refreshActive();
}

void SceneObject::refreshActive() {
  const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  colliderChanged();
  keeper_->activationChanged(*this, !now);
  // Children may be removed by what the change started; walk a copy.
  auto kids = children_;
  for (auto* c : kids) c->refreshActive();
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  // Under itself or one of its own descendants the hierarchy would become a loop.
  for (const SceneObject* a = parent; a; a = a->parent_)
    if (a == this) {
      host_->log(LogLevel::Warning,
                 fmt::format("'{}' is not put under '{}': that would make it its own ancestor", id_, parent->id_));
      return;
    }
  // Worked out only to be kept: a loaded object is put under its parent as it is.
  const Vec3 worldPos = keepWorld ? position() : Vec3{0};
  const Quat worldRot = keepWorld ? rotation() : Quat{1, 0, 0, 0};
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    setPosition(worldPos);
    setRotation(worldRot);
  }
  transformChanged();
  keeper_->hierarchyChanged(*this);
  refreshActive();
}

void SceneObject::transformChanged() {
  if (moved_) return;
  moved_ = true;
  colliderChanged();
  for (auto* c : children_) c->transformChanged();
}

void SceneObject::colliderChanged() {
  if (marked_) return;
  marked_ = true;
  keeper_->moved(*this);
}

namespace {
// A transform set to what it holds, bit for bit, is no change: nothing is marked "moved" (a door
// held shut, a body asleep written back each step).
template <class T>
bool setBits(T& to, const T& value) {
  if (std::memcmp(&to, &value, sizeof(T)) == 0) return false;
  to = value;
  return true;
}
}  // namespace

void SceneObject::setLocalPosition(Vec3 p) {
  if (setBits(localPosition_, p)) transformChanged();
}

void SceneObject::setLocalRotation(Quat q) {
  if (setBits(localRotation_, glm::normalize(q))) transformChanged();
}

Vec3 SceneObject::position() const {
  return parent_ ? parent_->position() + parent_->rotation() * localPosition_ : localPosition_;
}

Quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void SceneObject::setPosition(Vec3 world) {
  if (setBits(localPosition_, parent_ ? glm::inverse(parent_->rotation()) * (world - parent_->position()) : world))
    transformChanged();
}

void SceneObject::setRotation(Quat world) {
  if (setBits(localRotation_, glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world))) transformChanged();
}

Component& SceneObject::addComponent(std::unique_ptr<Component> c) {
  components_.push_back(std::move(c));
  return *components_.back();
}

void SceneObject::setCollider(std::unique_ptr<Collider> c) {
  collider_ = std::move(c);
  if (collider_) collider_->owner = this;
  colliderChanged();
}

void SceneObject::setBody(std::unique_ptr<Body> b) {
  body_ = std::move(b);
  if (body_) body_->owner = this;
  transformChanged();
}

SceneObject* SceneObject::bodyOwner() {
  for (SceneObject* o = this; o; o = o->parent_)
    if (o->body_) return o;
  return nullptr;
}

}  // namespace mk
