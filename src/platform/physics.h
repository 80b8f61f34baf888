#pragma once
// Colliders, bodies and ray hits: what the components see of the physics world.
#include "platform/enum_names.h"
#include "platform/types.h"

#include <optional>

namespace mk {

class SceneObject;

enum class Shape { Box, Sphere, Capsule };

// A collider's fields are written through its setters, which tell the scene that keeps its object
// what changed: the physics world then looks again at this collider only.
class Collider {
 public:
  SceneObject* owner = nullptr;  // the object that carries it

  Shape shape() const { return shape_; }
  Vec3 size() const { return size_; }       // box
  float radius() const { return radius_; }  // sphere, capsule
  float height() const { return height_; }  // capsule, end to end along the object's y axis
  Vec3 center() const { return center_; }
  bool trigger() const { return trigger_; }
  bool enabled() const { return enabled_; }

  void setShape(Shape s) { set(shape_, s); }
  void setSize(Vec3 s) { set(size_, s); }
  void setRadius(float r) { set(radius_, r); }
  void setHeight(float h) { set(height_, h); }
  void setCenter(Vec3 c) { set(center_, c); }
  void setTrigger(bool on) { set(trigger_, on); }
  void setEnabled(bool on) { set(enabled_, on); }

  SceneObject& object() const { return *owner; }

 private:
  template <class T>
  void set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    changed();
  }
  void changed();  // marks the owner's collider as changed

  Shape shape_ = Shape::Box;
  Vec3 size_{1, 1, 1};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Vec3 center_{0, 0, 0};
  bool trigger_ = false;
  bool enabled_ = true;
};

class Body {
 public:
  enum class Kind { Kinematic, Dynamic };
  static constexpr auto kKindNames = enumNames<Kind>("kinematic", "dynamic");  // a level's "body"
  Kind kind() const { return kind_; }
  bool kinematic() const { return kind_ == Kind::Kinematic; }
  void setKind(Kind k);  // the colliders of its object and below it take part anew
  void setKinematic(bool on) { setKind(on ? Kind::Kinematic : Kind::Dynamic); }
  Vec3 velocity{0, 0, 0};
  SceneObject* owner = nullptr;  // the object that carries it

 private:
  Kind kind_ = Kind::Kinematic;
};

// An axis-aligned box in world space.
struct Bounds {
  Vec3 center{0};
  Vec3 size{0};
};
// The world-space bounding box of a collider, after its object's position and rotation.
Bounds worldBounds(const Collider& c);

struct RayHit {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;  // the collider's body's object, or the collider's own object
  Vec3 point{0};
  float distance = 0;
};

}  // namespace mk
