#pragma once
// The player framework's feet: how a walking capsule moves in play, for the runner's `walk` and the
// viewer's keys alike. It moves along x, then along z, each as far as it goes before it meets a
// solid collider (static, or of a kinematic body: walls, closed doors, enemies), so that it slides
// along a wall and stops at it. Triggers and dynamic bodies (physics pushes those) never stop it,
// nor does what it stands in already, so that it can walk out. Read from the scene only.
#include "platform/types.h"

namespace mk {

class World;
class SceneObject;

struct WalkStep {
  Vec3 to{0};
  const SceneObject* stoppedBy = nullptr;  // the nearest collider that cut the step short, if any
};

// Where `walker` ends when it tries to move by `step` (y moves as given: the feet follow the ground).
WalkStep walkStep(World& world, SceneObject& walker, Vec3 step);

}  // namespace mk
