/*
 * Ties a scene object to an agent in the Detour crowd that NavWorld holds. Start and OnEnable join
 * the world, Place adds the agent to the crowd, and index_ keeps its slot there, with −1 meaning
 * it is not in the crowd. From then on the crowd decides the movement: Update copies its position
 * onto the object and turns the object to face the way it walks. Destinations go in through
 * RequestMove, and ApplyParams passes on changes of speed and stopping.
 */
#include "platform/nav/nav_agent.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "platform/io/log.h"
#include "platform/nav/nav_world.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

void nav_agent::Start() {
  // Set even without a scene, so that a later OnEnable may join.
  started_once_ = true;
  if (!world_ && scene()) scene()->Service<NavWorld>().Join(*this);
}

void nav_agent::OnEnable() {
  // Before its first Start the agent joins there (its template fields are in by then).
  if (!world_ && scene() && started_once_) scene()->Service<NavWorld>().Join(*this);
}

void nav_agent::OnDisable() {
  if (world_) world_->Leave(*this);
}

void nav_agent::OnDestroy() {
  if (world_) world_->Leave(*this);
}

void nav_agent::Place() {
  // Cleared first, so that each early return below leaves the agent marked as outside the crowd.
  index_ = -1;
  if (!world_ || !world_->crowd()) return;
  dtCrowd* crowd = world_->crowd();
  const Vec3 p = object()->position();
  Vec3 on;
  // Off the mesh: stand on the nearest polygon, if there is one near enough.
  if (!world_->mesh().NearestPoint(p, &on, {radius * 4 + 2, height * 2 + 2, radius * 4 + 2})) {
    Log("navigation: " + object()->name() + " is not near the navigation mesh; it stays where it is");
    return;
  }
  dtCrowdAgentParams params{};
  params.radius = radius;
  params.height = height;
  params.maxAcceleration = acceleration;
  params.maxSpeed = speed;
  params.collisionQueryRange = radius * 12;
  params.pathOptimizationRange = radius * 30;
  params.separationWeight = 2;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                       DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  index_ = crowd->addAgent(&on.x, &params);
  if (index_ < 0) {
    Log("navigation: the crowd is full; " + object()->name() + " stays where it is");
    return;
  }
  // Records the speed the crowd was given, so that ApplyParams sends parameters only when it
  // differs.
  last_speed_ = speed;
  told_off_mesh_ = false;
  object()->SetPosition(on);
  // A destination that was already set is requested again, since a newly added crowd agent has no
  // target.
  if (has_target_) RequestMove();
}

void nav_agent::ApplyParams() {
  if (index_ < 0 || !world_ || !world_->crowd()) return;
  dtCrowd* crowd = world_->crowd();
  const float wanted = is_stopped ? 0.0f : speed;
  if (wanted != last_speed_) {
    dtCrowdAgentParams params = crowd->getAgent(index_)->params;
    params.maxSpeed = wanted;
    params.maxAcceleration = acceleration;
    crowd->updateAgentParameters(index_, &params);
    last_speed_ = wanted;
  }
  // Acts only when the flag flips. The zero velocity request replaces the crowd's move target, so
  // resuming has to request the destination anew.
  if (is_stopped != was_stopped_) {
    was_stopped_ = is_stopped;
    if (is_stopped) {
      const float zero[3] = {0, 0, 0};
      crowd->requestMoveVelocity(index_, zero);
    } else if (has_target_) {
      RequestMove();
    }
  }
  // Close enough: stand still, keeping the destination (a new one or a resume sends it on).
  if (has_target_ && !is_stopped && remaining_distance() <= stopping_distance) {
    const float zero[3] = {0, 0, 0};
    crowd->requestMoveVelocity(index_, zero);
  }
}

void nav_agent::RequestMove() {
  if (index_ < 0 || !world_ || !world_->crowd()) return;
  dtCrowd* crowd = world_->crowd();
  const dtNavMeshQuery* q = crowd->getNavMeshQuery();
  dtPolyRef ref = 0;
  float snapped[3];
  const float ext[3] = {40, 40, 40};
  // The search can succeed and still find no polygon in the box, in which case `ref` stays 0; both
  // cases count as unreachable.
  if (dtStatusFailed(q->findNearestPoly(&destination_.x, ext, crowd->getFilter(0), &ref, snapped)) || !ref) {
    Log("navigation: nothing walkable near the destination of " + object()->name());
    has_target_ = false;
    return;
  }
  // Keeping the snapped point makes remaining_distance measure to a place the agent can reach, not
  // to one off the mesh.
  destination_ = {snapped[0], snapped[1], snapped[2]};
  crowd->requestMoveTarget(index_, ref, snapped);
}

bool nav_agent::SetDestination(Vec3 target) {
  if (index_ < 0) {
    // Asked every frame while the mesh is still baking: said once.
    if (!told_off_mesh_) Log("navigation: " + object()->name() + " is not on the navigation mesh and cannot walk");
    told_off_mesh_ = true;
    return false;
  }
  destination_ = target;
  has_target_ = true;
  RequestMove();
  // RequestMove clears has_target_ when nothing walkable is near, so this reports whether the
  // destination was accepted.
  return has_target_;
}

void nav_agent::ResetPath() {
  has_target_ = false;
  if (index_ >= 0 && world_ && world_->crowd()) world_->crowd()->resetMoveTarget(index_);
}

float nav_agent::remaining_distance() const {
  if (!has_target_ || index_ < 0 || !world_ || !world_->crowd()) return 0;
  const dtCrowdAgent* ag = world_->crowd()->getAgent(index_);
  // Along the corridor's corners when they reach the end, else straight to the goal.
  Vec3 at{ag->npos[0], ag->npos[1], ag->npos[2]};
  // From (0,0,0) with corners (3,0,0) and (3,0,4) and the goal at the last corner, this gives 3 +
  // 4 + 0 = 7. If the corners stop short of the goal, the final straight leg covers the rest.
  float len = 0;
  for (int i = 0; i < ag->ncorners; ++i) {
    Vec3 c{ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]};
    len += (c - at).Length();
    at = c;
  }
  return len + (destination_ - at).Length();
}

Vec3 nav_agent::velocity() const {
  if (index_ < 0 || !world_ || !world_->crowd()) return {};
  const dtCrowdAgent* ag = world_->crowd()->getAgent(index_);
  return {ag->vel[0], ag->vel[1], ag->vel[2]};
}

void nav_agent::Update(float dt) {
  if (!world_ || index_ < 0) return;
  world_->TickOnce(dt);
  const dtCrowdAgent* ag = world_->crowd()->getAgent(index_);
  object()->SetPosition({ag->npos[0], ag->npos[1], ag->npos[2]});
  const Vec3 v{ag->vel[0], 0, ag->vel[2]};
  // Below 0.1 units per second the heading is kept, as the direction of so small a velocity is
  // unsteady.
  if (v.SqrLength() < 0.01f) return;
  // Turn toward the walking direction at no more than angular_speed.
  const float want = std::atan2(v.x, v.z) * 57.29578f;
  const float have = object()->euler_angles().y;
  // Takes the shorter way round: from 170 to −170 it is −340 + 540 = 200, less 180, so a turn of
  // +20 rather than −340.
  float diff = std::fmod(want - have + 540.0f, 360.0f) - 180.0f;
  const float step = angular_speed * dt;
  diff = std::clamp(diff, -step, step);
  // Pitch and roll are reset to 0, so a walking agent stays upright.
  object()->SetRotation(Quat::Euler(0, have + diff, 0));
}

}  // namespace bm
