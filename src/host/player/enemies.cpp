// Enemies that come for the player: each that has noticed the player walks toward them along the
// level's navigation mesh as the player walks (walking.h: stopped by walls, closed doors and the
// player), and once within its reach stands and hits them at its interval.
#include "host/frame/world.h"
#include "host/player/framework.h"

#include <cmath>

namespace mk {

namespace {

// A way is looked for again every this many physics steps (a fifth of a second), the enemies of a
// scene spread over them, so that a step asks for a few ways, not one per enemy.
constexpr int kReplanSteps = 10;
// How near a corner of its way an enemy is when it turns for the next: there, so that its side clears
// what the way turns around.
constexpr float kCornerReached = 0.01f;

Vec3 across(Vec3 v) { return {v.x, 0, v.z}; }

// How much wider than the mesh's agent the enemy's box is, corner to corner, with a little to spare.
float clearance(const SceneObject& o) {
  const Collider* c = o.collider();
  const float half = !c ? 0.3f : c->shape() == Shape::Box ? std::max(c->size().x, c->size().z) / 2 : c->radius();
  return std::max(0.0f, half * 1.15f - NavAgent{}.radius + 0.05f);
}

void face(SceneObject& o, Vec3 toward) {
  const Vec3 d = across(toward);
  if (glm::length(d) < 1e-4f) return;
  const Quat yaw = glm::angleAxis(std::atan2(d.x, d.z), Vec3{0, 1, 0});
  if (o.rotation() != yaw) o.setRotation(yaw);
}

// Walks `o` toward `aim` (across the ground) by at most `most`; returns how far it went.
float walkToward(World& world, SceneObject& o, Vec3 aim, float most, bool& standing) {
  const Vec3 d = across(aim - o.position());
  const float length = glm::length(d);
  if (length < 1e-6f || most <= 0) return 0;
  const Vec3 step = length <= most ? d : d * (most / length);
  const WalkStep to = walkStep(world, o, step);
  standing = to.standing;
  const float went = glm::length(across(to.to - o.position()));
  if (to.to != o.position()) o.setPosition(to.to);
  return went;
}

}  // namespace

void chaseStep(World& world, PlayerFramework& f, SceneObject* player, float dt) {
  Player* target = player ? player->get<Player>() : nullptr;
  const bool alive = player && !(target && target->dead());
  std::size_t index = 0;
  for (Enemy* e : f.enemies) {
    SceneObject& o = e->object();
    if (!o.active() || e->sightRange <= 0 || e->hitPoints <= 0) continue;
    PlayerFramework::Chase& c = f.chases[e];
    if (c.enemy != ObjectRef(&o)) c = {ObjectRef(&o), false, {}, 0, static_cast<int>(index % kReplanSteps), 0, 0, false};
    ++index;
    // Gravity only for one that its last walk left off the ground (or that never walked).
    if (!c.standing || c.fallSpeed > 0) {
      settle(world, o, c.fallSpeed, dt);
      c.standing = c.fallSpeed == 0;
    }
    if (!alive) continue;
    const Vec3 me = o.position(), them = player->position();
    if (!c.noticed) {
      if (glm::length(them - me) > e->sightRange) continue;
      c.noticed = true;
    }
    if (glm::length(across(them - me)) <= e->attackRange) {
      face(o, them - me);
      c.inReach += dt;
      if (c.inReach + 1e-6 >= e->attackInterval) {
        c.inReach = 0;
        if (target) target->hurt(e->attackDamage, &o);
      }
      continue;
    }
    c.inReach = 0;
    // Again on its turn, or once it has walked the whole way (a way it has not is looked for on its turn only).
    if (--c.replanIn < 0 || (!c.way.empty() && c.next >= c.way.size())) {
      c.replanIn = kReplanSteps - 1;
      c.way.clear();
      c.next = 0;
      if (f.navigation && !f.navigation->mesh().way(feetOf(o), feetOf(*player), c.way, clearance(o))) c.way.clear();
    }
    // Without a way (no mesh under it), straight at the player: walls still stop it.
    float left = e->speed * dt;
    Vec3 heading = them - me;
    for (int tries = 0; tries < 4 && left > 1e-6f; ++tries) {
      const Vec3 aim = c.next < c.way.size() ? c.way[c.next] : them;
      const Vec3 towardAim = across(aim - o.position());
      if (c.next < c.way.size() && glm::length(towardAim) <= kCornerReached) {
        ++c.next;
        continue;
      }
      heading = towardAim;
      const float went = walkToward(world, o, aim, std::min(left, glm::length(towardAim)), c.standing);
      if (went < 1e-6f) break;  // held
      left -= went;
      if (c.next >= c.way.size()) break;
    }
    face(o, heading);
  }
}

}  // namespace mk
