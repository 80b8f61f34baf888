#pragma once
// The player framework's feet: how a walker (the player's capsule, an enemy) moves in play, for the
// runner's `walk`, the viewer's keys and the enemies alike. It walks on the ground: it moves along
// x, then along z, each as far as it goes before it meets a solid collider (static, or of a kinematic
// body: walls, closed doors, enemies), so that it slides along a wall and stops at it, and it steps
// up onto what is no higher than kStepHeight above its feet. Triggers, dynamic bodies (physics pushes
// those), colliders set to ignore the walker's and what it stands in already never stop it, so that
// it can walk out. Gravity and solids that move into a walker are the physics step's (settle,
// keepOut). Read from the scene only.
#include "host/physics/navigation.h"
#include "platform/types.h"

#include <vector>

namespace mk {

class World;
class SceneObject;

// How high a ledge a walker steps onto, and how far above the ground its feet may be and still stand.
inline constexpr float kStepHeight = 0.25f;
inline constexpr float kStandingGap = 0.12f;
inline constexpr float kGravity = 9.81f;

struct WalkStep {
  Vec3 to{0};
  const SceneObject* stoppedBy = nullptr;  // the nearest collider that cut the step short, if any
  bool standing = false;                   // on the ground where it ends (else gravity has work to do)
};

// Where `walker` ends when it tries to move by `step` across the ground (its y is not used: a walker
// does not fly toward a target above it; its feet go up a step and down by gravity).
WalkStep walkStep(World& world, SceneObject& walker, Vec3 step);

// One physics step of gravity: a walker whose feet are more than kStandingGap above the ground falls
// (`fallSpeed` is its speed down, kept from step to step) and lands on it; one sunk into what is under
// it stands as it is. Where nothing at all lies below, it keeps its height: a level without a floor
// walks on the plane it stands on.
void settle(World& world, SceneObject& walker, float& fallSpeed, float dt);

// A solid that moved into the walker since the last physics step is held where it was (set back to
// its place then, and its ancestors to theirs; pushed out the shortest way across the ground if that
// is not enough). One it stood in already, or was put in, it walks out of. `clear` is what was near
// and clear of the walker at the last step, as this step leaves it for the next.
struct ClearSolid {
  struct Pose {
    ObjectRef object;
    Vec3 position;
    Quat rotation;
  };
  ObjectRef object;         // the collider's object
  std::vector<Pose> chain;  // its local poses, and its ancestors', from it up
};
void keepOut(World& world, SceneObject& walker, std::vector<ClearSolid>& clear);

// The walker's feet: the bottom of its collider, or its position without one.
Vec3 feetOf(const SceneObject& walker);

}  // namespace mk
