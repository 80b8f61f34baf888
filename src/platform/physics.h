#pragma once
// Colliders, bodies and ray hits: what the components see of the physics world.
#include "platform/enum_names.h"
#include "platform/types.h"

#include <optional>

namespace mk {

class SceneObject;

enum class Shape { Box, Sphere, Capsule };

struct Collider {
  SceneObject* owner = nullptr;  // the object that carries it
  Shape shape = Shape::Box;
  Vec3 size{1, 1, 1};            // box
  float radius = 0.5f;           // sphere, capsule
  float height = 2.0f;           // capsule, end to end along the object's y axis
  Vec3 center{0, 0, 0};
  bool trigger = false;
  bool enabled = true;

  SceneObject& object() const { return *owner; }
};

struct Body {
  enum class Kind { Kinematic, Dynamic };
  static constexpr auto kKindNames = enumNames<Kind>("kinematic", "dynamic");  // a level's "body"
  Kind kind = Kind::Kinematic;
  bool kinematic() const { return kind == Kind::Kinematic; }
  void setKinematic(bool on) { kind = on ? Kind::Kinematic : Kind::Dynamic; }
  Vec3 velocity{0, 0, 0};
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
