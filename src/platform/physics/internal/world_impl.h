#pragma once
// Inside the physics world: the Bullet objects behind colliders, bodies and joints, and the bookkeeping
// that keeps them in step with the scene. Only the physics folder includes this.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/internal/fixed_tree.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace bm::physics {

struct BodyState;

constexpr size_t kNotActive = static_cast<size_t>(-1);

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
/// The rigid pose (no scale) of an object.
inline btTransform PoseOf(const Object& o) { return btTransform(ToBt(o.rotation()), ToBt(o.position())); }

/// What a collider's shape was made from; a new shape is made when it changes.
struct ShapeKey {
  int kind = -1;
  float p[7] = {};
  Vec3 scale;
  uint32_t mesh_revision = 0;
  size_t mesh_size = 0;
  const void* mesh_data = nullptr;
  bool hull = false;
  bool operator==(const ShapeKey&) const = default;
};

/// The shape of a collider in its object's rigid frame, with its centre offset.
struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  btVector3 offset{0, 0, 0};
  float volume = 0;
};

/// The kind of shape a collider makes (0 box, 1 sphere, 2 capsule, 3 mesh, 4 height field, −1 none).
int ShapeKindOf(const Collider& c);
ShapeKey KeyOf(const Collider& c, Vec3 scale, bool in_body);
/// KeyOf for a collider whose kind is already known.
ShapeKey KeyOf(const Collider& c, int kind, Vec3 scale, bool in_body);
/// Makes the shape; false (with a log line) when the collider's data cannot make one.
bool MakeShape(const Collider& c, const ShapeKey& key, BuiltShape& out);

/// What a Bullet object's user index says it is; Leaving: a collider's object waiting to leave.
enum class Kind { Collider = 1, Body = 2, Leaving = 3 };

struct ColliderState {
  // What every sync reads first, kept together.
  Collider* collider = nullptr;
  BodyState* body = nullptr;
  uint32_t seen_pose = 0;
  /// ShapeKindOf(*collider), found once.
  int kind = -1;
  int layer = 0;
  bool placed = false;
  bool trigger = false;
  /// Sits on the object of its body.
  bool on_body_object = false;
  bool has_shape = false;
  bool object_in_world = false;
  /// A placed static collider that was up to date at the last sync: steps leave it alone until its
  /// object moves or changes layer (or SyncTransforms looks at everything).
  bool settled = false;
  /// A body was added above it since the last sync: the next one looks for its owner again.
  bool owner_stale = false;
  ShapeKey key;
  /// Where it sits in the world's list of colliders, and in the list a step looks at (kNotActive when
  /// settled), so that it leaves both at once.
  size_t slot = 0;
  size_t active_slot = static_cast<size_t>(-1);
  /// The step whose trigger overlaps it was last part of.
  uint64_t trigger_step = 0;

  WorldImpl* world = nullptr;
  uint64_t order = 0;
  BuiltShape built;
  /// Pose relative to the body object's rigid frame (parts of bodies), shape offset included.
  btTransform local = btTransform::getIdentity();
  /// Own collision object: static solids and every trigger.
  std::unique_ptr<btCollisionObject> object;
};

struct alignas(64) BodyState {
  // What every step reads of every body (its sync, the drag before it, the write-back after it) is kept
  // together at the front, in the first cache line; what changes only with the body's make-up follows.
  RigidBody* body = nullptr;
  // (Declared in this order so that the Bullet body goes before its shape and motion state.)
  std::unique_ptr<btDefaultMotionState> motion;
  /// The shape of a body of several parts (or none); a body of one part uses that part's shape itself.
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;
  bool in_world = false;
  bool dirty = true;
  // Settings the Bullet body was made with.
  bool kinematic = false;
  bool use_gravity = true;
  /// The principal frame is exactly the object's (a single part centred on the body's object).
  bool principal_identity = true;
  bool has_written = false;
  // Kinematic moves asked for by MovePosition/MoveRotation.
  bool has_move_position = false, has_move_rotation = false;
  float mass = -1;
  uint32_t seen_pose = 0;
  /// The step at which the pose was last written to the object, and the Bullet pose it came from.
  uint64_t written_step = 0;
  btTransform written = btTransform::getIdentity();
  // Velocities before the step, for collision reports.
  btVector3 pre_linear{0, 0, 0}, pre_angular{0, 0, 0};

  uint64_t order = 0;
  /// The one part whose shape is the body's shape (no compound).
  ColliderState* single = nullptr;
  /// Centre-of-mass frame relative to the body object's rigid frame.
  btTransform principal = btTransform::getIdentity();
  btTransform principal_inverse = btTransform::getIdentity();
  uint32_t principal_version = 0;
  std::vector<ColliderState*> parts;
  /// The inverse of the object's rigid pose at pose version `inverse_pose`, shared by the parts that
  /// a sync places below it.
  btTransform object_inverse = btTransform::getIdentity();
  uint32_t inverse_pose = 0;
  bool has_inverse = false;
  btVector3 move_position;
  btQuaternion move_rotation;
};

/// The settings of a configurable joint that its Bullet limits and motor switches are made from.
struct JointSettings {
  JointMotion motion[6] = {};
  SoftJointLimit linear_limit, low_angular_x_limit, high_angular_x_limit, angular_y_limit, angular_z_limit;
  SoftJointLimitSpring linear_limit_spring, angular_x_limit_spring, angular_yz_limit_spring;
  JointDrive x_drive, angular_x_drive;
  float dt = 0;
  bool operator==(const JointSettings&) const = default;
};

struct JointState {
  Joint* joint = nullptr;
  /// The joint as a ConfigurableJoint (nullptr for fixed joints), found once.
  ConfigurableJoint* configurable = nullptr;
  uint64_t order = 0;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  BodyState* own = nullptr;
  BodyState* connected = nullptr;
  bool had_connected = false;
  btTransform frame_own;        // in the own body object's rigid frame
  btTransform frame_connected;  // in the connected body object's rigid frame (or the world)
  uint32_t own_principal = 0, connected_principal = 0;
  /// What the constraint's limits were last set from (applied is false until the first time).
  JointSettings applied_settings;
  bool applied = false;
  bool lin_drive = false, ang_drive = false;
  /// The drives' spring shares (β/h) for the applied settings, 0 for a pure damper.
  float lin_rate = 0, ang_rate = 0;
  /// The angular drive's goal (radians about X) and the target rotation it was worked out from.
  Quat goal_rotation;
  float goal = 0;
  bool has_goal = false;
};

/// What the drives read of a joint's pose: the values that the constraint's calculateTransforms()
/// leaves in getCalculatedTransformA/B, getRelativePivotPosition(0) and (with `angular`) getAxis(0)
/// and getAngle(0), without working out the other degrees or touching the constraint.
struct JointPoseX {
  btTransform a, b;
  float position = 0;
  btVector3 axis{0, 0, 0};
  float angle = 0;
};
JointPoseX MeasureJointX(const btGeneric6DofSpring2Constraint& c, bool angular);

class WorldImpl {
 public:
  WorldImpl();
  ~WorldImpl();

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  /// Takes the objects waiting to leave Bullet out, together (see out_).
  void DrainLeaving();
  /// Frees up to `most` of the broadphase's blocks that a batch of removals let go (see retired_nodes_).
  void ReleaseRetired(size_t most);
  void AddBody(RigidBody& b);
  void RemoveBody(RigidBody& b);
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);

  /// Brings newly added or removed parts in (queries call it).
  void Prepare() {
    if (!pending_) return;
    if (!structure_dirty_ && scene_ && !pending_other_ && SyncNew()) return;
    SyncQuery();
  }
  /// The sync a query needs: everything the first time, then only what may have changed.
  void SyncQuery() {
    if (structure_dirty_ || !scene_) Sync();
    else SyncActive(false);
  }
  /// With `drain`, the objects waiting to leave Bullet go too (a step's sync and SyncTransforms do;
  /// a query's does not need to, since nothing finds them).
  void Sync(bool drain = false);
  /// The sync of a step: colliders that may have changed (new, moved, on bodies) only.
  void SyncStep();
  /// What SyncStep does after the first full sync: the colliders that may have changed, bodies and
  /// joints; with `drain`, the objects waiting to leave go too.
  void SyncActive(bool drain);
  /// Colliders below bodies added since the last sync look for their owner again.
  void NoteNewBodies();
  void SyncCollider(ColliderState& cs);
  void SyncBodiesAndJoints();
  void Settle(ColliderState& cs);
  /// A settled collider goes back on the list a step looks at.
  void Unsettle(ColliderState& cs);
  bool SyncNew();
  void Step(float dt);
  BodyState* ReadyBody(const RigidBody& b);

  /// Wakes the bodies asleep within these bounds of a static solid's object (its place as the
  /// broadphase has it, before or after a move): Bullet wakes nothing when a static object moves or
  /// goes, so a body asleep on it would hang in the air.
  void WakeAround(const btCollisionObject& o, const btVector3& low, const btVector3& high);
  /// Whether some body may be asleep; found again after a step or a body put to sleep.
  bool AnyAsleep();

  bool MayTouch(const ColliderState& a, const ColliderState& b) const;
  bool LayersCollide(int a, int b) const;

  // Queries.
  std::vector<RaycastHit> Ray(Vec3 origin, Vec3 dir, float max_distance, unsigned mask, QueryTriggers t, bool all);
  std::vector<RaycastHit> SphereSweep(Vec3 origin, float radius, Vec3 dir, float max_distance, unsigned mask,
                                      QueryTriggers t, bool all);
  std::vector<Collider*> Overlap(Vec3 center, float radius, unsigned mask, QueryTriggers t, bool first_only);

  ColliderState* Resolve(const btCollisionObject* o, const btCollisionShape* child_shape, int child_index) const;
  bool Accepts(const ColliderState& cs, unsigned mask, QueryTriggers t) const;
  /// Whether a query with this mask could accept anything of a Bullet object, known without its shape
  /// (the broadphase's test, before the narrow phase).
  bool MayAccept(const btCollisionObject* o, unsigned mask, QueryTriggers t) const;

  const std::vector<DebugLine>& DebugLines();

  btVector3 gravity{0, -9.81f, 0};
  bool queries_hit_triggers = true;
  unsigned layer_masks[32];
  std::unordered_set<uint64_t> ignored_pairs;
  uint64_t step_count = 0;
  /// AnyAsleep's answer, while `asleep_known`.
  bool asleep_known = false, any_asleep = false;
  unsigned debug_flags = 0;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  FixedTreeKeeper fixed_tree;  // keeps the broadphase's tree of resting colliders shallow
  std::unique_ptr<btConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

 private:
  struct PairInfo {
    Handle<Collider> a, b;
  };
  struct ContactPair {
    uint64_t key;
  };
  void Place(ColliderState& cs);
  void Unplace(ColliderState& cs);
  /// A state for a new collider of shape kind `kind`: a spare one when there is one.
  std::unique_ptr<ColliderState> TakeState(int kind);
  void Recycle(std::unique_ptr<ColliderState> s);
  /// The collider's own object leaves Bullet at the next drain; until then it is inert.
  void TakeOut(ColliderState& cs);
  /// When the collider's own object is waiting to leave, it stays in the world after all: true.
  bool Reclaim(ColliderState& cs);
  /// Drops the pairs that leaving objects still have, in one pass over the pair cache.
  void ForgetLeavingPairs();
  void RemoveFromBroadphase();
  void Activate(ColliderState& cs);
  /// Takes the collider at `i` out of active_ (the last one takes its place).
  void Deactivate(size_t i);
  void RebuildBody(BodyState& b);
  void RefreshBodySettings(BodyState& b);
  void BuildJoint(JointState& j);
  void DropJoint(JointState& j);
  void ApplyJointSettings(JointState& j, float dt);
  void ApplyJointLimits(JointState& j, float dt);
  void DriveJoint(JointState& j);
  void PlaceBodyTriggers(BodyState& b);
  void WriteBack();
  void DeliverEvents();
  BodyState* FindOwner(const Collider& c) const;
  static void Deliver(Object* o, Object* also, const std::function<void(Component&)>& fn);

  uint64_t next_order_ = 1;
  bool pending_ = false;
  // What is pending: colliders added from index new_from_ on, and (pending_other_) anything else.
  static constexpr size_t kNoneNew = static_cast<size_t>(-1);
  size_t new_from_ = kNoneNew;
  bool pending_other_ = false;
  /// Colliders a step looks at: every one that is not settled.
  std::vector<ColliderState*> active_;
  /// How many colliders are settled (a moved object's settled colliders are found among its components).
  size_t settled_count_ = 0;
  Scene* scene_ = nullptr;  // learnt from the first collider
  /// Until the first full sync every collider looks for its owner; after it, only those that moved or
  /// sit below a body added since (new_bodies_).
  bool structure_dirty_ = true;
  std::vector<std::unique_ptr<ColliderState>> colliders_;
  /// Colliders' own Bullet objects waiting to leave the world (user index Kind::Leaving), taken out
  /// together at the end of the sync or before the step: a batch of removals (a creation's anchors
  /// and its blocks' static objects at assembly) makes one pass over the pair cache instead of two
  /// for each, and the broadphase's fixed tree is made again when most of it goes. Until then the
  /// objects are inert: no pairs, no query finds them. They do not wait longer, since every object
  /// in Bullet costs each step.
  std::vector<btCollisionObject*> out_;
  /// States of removed colliders whose objects are in out_, kept alive until they are out.
  std::vector<std::unique_ptr<ColliderState>> leaving_;
  bool out_pairs_ = false;  // objects in out_ may still have pairs
  /// What a batch of removals took out of the broadphase, not yet freed: the roots of a fixed tree
  /// made anew (each freed with everything below it) and the proxies of the objects that left. A
  /// creation's assembly lets go of some 40,000 of them at once; freeing them a slice a step keeps
  /// that off the frame of the assembly, and nothing refers to them any more.
  std::vector<btDbvtNode*> retired_nodes_;
  std::vector<void*> retired_proxies_;
  /// States of removed colliders kept for new ones (with their shape and Bullet object when those
  /// can serve again), so that removing and adding many colliders frees and allocates nothing.
  std::vector<std::unique_ptr<ColliderState>> spare_;
  /// Colliders that a body carries off its own object, or as triggers: the ones whose poses a step
  /// writes back. Made again from `colliders_` after any collider or body changes hands.
  std::vector<ColliderState*> followers_;
  bool followers_dirty_ = true;
  std::vector<std::unique_ptr<BodyState>> bodies_;
  /// Bodies added since the last sync: only colliders below them can have a new owner.
  std::vector<BodyState*> new_bodies_;
  std::vector<std::unique_ptr<JointState>> joints_;
  /// Triggers that are parts of bodies, found by the last sync (kept to reuse its storage).
  std::vector<ColliderState*> body_triggers_;
  std::unordered_map<uint64_t, PairInfo> triggers_;
  std::unordered_set<uint64_t> contacts_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  std::unique_ptr<btIDebugDraw> drawer_;
  std::vector<DebugLine> debug_lines_;
};

/// Whether a Bullet object waits to leave the world (see WorldImpl::out_).
inline bool IsLeaving(const btCollisionObject* o) { return o && o->getUserIndex() == static_cast<int>(Kind::Leaving); }

/// The body a Bullet object belongs to (a body's own object, or a collider that is part of it), or nullptr.
inline BodyState* BodyOf(const btCollisionObject* o) {
  if (o->getUserIndex() == static_cast<int>(Kind::Body)) return static_cast<BodyState*>(o->getUserPointer());
  if (o->getUserIndex() == static_cast<int>(Kind::Collider))
    return static_cast<ColliderState*>(o->getUserPointer())->body;
  return nullptr;
}

inline uint64_t PairKey(uint64_t a, uint64_t b) { return a < b ? (a << 32) | b : (b << 32) | a; }

}  // namespace bm::physics
