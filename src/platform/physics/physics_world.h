#pragma once
// The rigid-body world of a scene: bodies, colliders and joints register with it as they are enabled,
// it steps the simulation at the fixed step, writes body poses back to their objects and delivers the
// trigger and collision callbacks. It also answers the ray, sphere-cast and overlap queries.
//
//   PhysicsWorld& physics = scene.Service<PhysicsWorld>();
//   RaycastHit hit;
//   if (physics.Raycast(origin, dir, &hit, 1000, LayerMaskOf(anchors_layer))) ...
//
// Colliders belong to the nearest enabled RigidBody at or above their object (all of a body's solid
// colliders form one compound shape); colliders with no body above them are static. Objects may be
// moved and re-parented at any time: the world notices through the objects' pose versions at the next
// step or at SyncTransforms(). A static collider that has settled is looked at by a step only when its
// object moves or changes layer (the scene tells the world), so a scene of many still blocks costs
// nothing per step; a change of its shape fields (size, radius, trigger flag) is seen at the next
// SyncTransforms(). Colliders, bodies and joints enabled since the last step join the world
// before the next query, so an object made this frame is found by queries at once.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/scene/math.h"
#include "platform/scene/scene.h"

namespace bm {

class Collider;
class RigidBody;
namespace physics {
class WorldImpl;
}

constexpr unsigned kAllLayers = 0xFFFFFFFFu;
/// The layer of objects that rays and sphere casts pass through by default.
constexpr int kIgnoreRaycastLayer = 2;
/// Every layer but kIgnoreRaycastLayer: the default mask of rays and sphere casts.
constexpr unsigned kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
/// Queries without a distance limit reach this far (metres).
constexpr float kUnlimitedDistance = 100000.0f;
constexpr unsigned LayerMaskOf(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

/// Whether a query reports trigger colliders.
enum class QueryTriggers { UseGlobal, Collide, Ignore };

struct RaycastHit {
  Vec3 point;
  /// Surface normal at the hit, pointing out of the collider hit.
  Vec3 normal;
  /// Distance from the origin along the direction (for sphere casts: how far the sphere's centre moved).
  float distance = 0;
  Collider* collider = nullptr;

  RigidBody* rigidbody() const;
  Object* object() const;
};

/// One line segment of the physics debug view, in world space.
struct DebugLine {
  Vec3 from, to;
  Color color;
};

/// What the debug view shows (bits, combine with |).
enum DebugDraw : unsigned {
  kDebugNone = 0,
  kDebugShapes = 1,    // collider outlines: static grey, dynamic green, kinematic blue, trigger yellow
  kDebugContacts = 2,  // contact points with their normals, red
  kDebugJoints = 4,    // joint frames and limits
  kDebugAll = 7,
};

class PhysicsWorld : public SceneService {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // ---- settings ----
  /// Gravity in m/s² (default (0, −9.81, 0)).
  Vec3 gravity() const;
  void SetGravity(Vec3 g);
  /// Whether queries report trigger colliders when they do not say (default true).
  bool queries_hit_triggers() const;
  void SetQueriesHitTriggers(bool hit);
  /// The 32×32 layer collision matrix (symmetric; every pair collides by default). It also decides
  /// which trigger overlaps are reported.
  void IgnoreLayerCollision(int layer_a, int layer_b, bool ignore = true);
  bool GetIgnoreLayerCollision(int layer_a, int layer_b) const;
  /// Bits of the layers that `layer` collides with.
  unsigned LayerCollisionMask(int layer) const;
  /// Stops (or restores) contacts and trigger events between two colliders.
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool IsIgnoringCollision(const Collider& a, const Collider& b) const;

  // ---- simulation ----
  /// One fixed step of `dt` seconds: bring poses up to date, drive the joints, simulate, write body
  /// poses back to their objects, then deliver collision-enter and trigger enter/stay/exit callbacks.
  void Step(float dt);
  /// Brings the physics up to date with the scene: colliders and bodies that were moved, re-parented,
  /// resized or changed (layer, trigger flag, body settings) since the last step.
  void SyncTransforms();
  /// Number of steps taken.
  uint64_t step_count() const;

  // ---- queries ----
  // Layer masks filter by the layer of each collider's own object. Colliders whose inside holds the
  // start of a ray (or which the sphere of a sphere cast already overlaps at its start) are not hit;
  // the inside of a static triangle mesh is not defined and its faces are always hit.
  // Multi-hit results are ordered by distance, equal distances by the order in which the colliders
  // joined the world; overlap results are in the order in which the colliders joined the world.

  /// The nearest hit of a ray (direction need not be normalised).
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float max_distance = kUnlimitedDistance,
               unsigned layer_mask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
  /// Every collider the ray passes into, one hit each.
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float max_distance = kUnlimitedDistance,
                                     unsigned layer_mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);
  /// The first collider that a sphere of `radius` meets when swept from `origin` along `direction`.
  bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit, float max_distance = kUnlimitedDistance,
                  unsigned layer_mask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<RaycastHit> SphereCastAll(Vec3 origin, float radius, Vec3 direction,
                                        float max_distance = kUnlimitedDistance,
                                        unsigned layer_mask = kDefaultRaycastLayers,
                                        QueryTriggers triggers = QueryTriggers::UseGlobal);
  /// Every collider touching or inside the sphere.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, unsigned layer_mask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool CheckSphere(Vec3 center, float radius, unsigned layer_mask = kAllLayers,
                   QueryTriggers triggers = QueryTriggers::UseGlobal);

  // ---- debug view ----
  void SetDebugDraw(unsigned flags);
  unsigned debug_draw() const;
  /// The debug view's lines for the current state (empty when the view is off).
  const std::vector<DebugLine>& DebugLines();

  physics::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<physics::WorldImpl> impl_;
};

}  // namespace bm
