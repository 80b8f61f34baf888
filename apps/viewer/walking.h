#pragma once
// The player's feet in the viewer: a walk step stops short of static colliders, one axis at a time
// so that the player slides along a wall. Read from the scene only: the physics world is untouched.
#include "platform/types.h"

namespace mk {
class World;
class SceneObject;
}  // namespace mk

namespace mk::viewer {

// Where `player` ends when it tries to move by `step` (y is kept as given).
Vec3 walkTo(World& world, const SceneObject& player, Vec3 step);

}  // namespace mk::viewer
