/*
 * Groups the blocks of a creation into rigid bodies and links those bodies with physics joints.
 * The work runs in passes that build on each other: collection re-parents blocks and marks
 * captured joints, body making decides which body a moving part uses, and joint making links two
 * bodies once both exist. Results pass between them through the joint's own fields and through the
 * `parent` field of a block's neighbour record, which FindConnected reads to find the group
 * holding a base. The factory at the end turns a kind and its tuning into motions, limits and
 * drives.
 */
#include "runtime/joint.h"

#include <algorithm>
#include <cstdint>

#include "model/creation.h"
#include "model/object_nebrhods.h"
#include "platform/io/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/object_control.h"

namespace bm {

namespace {

/// The objects that one collection has listed, marked by their handle slots with a stamp that is new
/// for each collection: nothing is hashed, and nothing is cleared between collections.
class Listed {
 public:
  // The stamp and marks belong to the thread, not to the instance, so two collections must not
  // overlap on one thread: a second Listed would make the first forget what it had listed.
  Listed() {
    if (++stamp_ == 0) {  // the stamps went round: start the marks afresh
      std::fill(marks_.begin(), marks_.end(), 0);
      stamp_ = 1;
    }
  }
  /// False when `o` was listed already.
  bool Insert(const Object* o) {
    uint32_t slot = o->slot();
    // Doubling keeps resizes rare: with 4 marks, slot 4 gives max(5, 8) = 8 entries and slot 20
    // gives 21. New entries are 0, which no current stamp equals, so they read as unlisted.
    if (slot >= marks_.size()) marks_.resize(std::max<size_t>(slot + 1, marks_.size() * 2), 0);
    if (marks_[slot] == stamp_) return false;
    marks_[slot] = stamp_;
    return true;
  }

 private:
  static thread_local std::vector<uint32_t> marks_;
  static thread_local uint32_t stamp_;
};
thread_local std::vector<uint32_t> Listed::marks_;
thread_local uint32_t Listed::stamp_ = 0;

/// Moves `entry` under `holder`, keeping world poses. When the holder hangs below the entry (a joint
/// block collected by its own moving part), the holder first steps out to the entry's parent so that
/// it stays where it is.
void Reparent(Object* entry, Object* holder) {
  if (entry == holder || entry->parent() == holder) return;
  // Without this step the holder would become both ancestor and descendant of the entry.
  if (holder->IsChildOf(entry)) holder->SetParent(entry->parent());
  entry->SetParent(holder);
}

/// Reparent for each of `entries` in order: runs of plain moves go together.
void MoveUnder(const std::vector<Object*>& entries, Object* holder) {
  std::vector<Object*> run;
  for (Object* e : entries) {
    // The run gathered so far is moved before the holder itself moves, which keeps the given
    // order. With entries A, B, C and the holder below B: A is adopted, the holder steps out and
    // takes B, then C follows in the last run.
    if (e != holder && e->parent() != holder && holder->IsChildOf(e)) {
      holder->AdoptAll(run);
      run.clear();
      Reparent(e, holder);
      continue;
    }
    run.push_back(e);
  }
  holder->AdoptAll(run);
}

}  // namespace

// Read now, because body making later moves this object away from its base and the parent would no
// longer tell which block that was.
void joint::Awake() { root_mesh = object()->parent(); }

void joint::OnDestroy() {
  creation* c = creation::Of(object()->parent());
  if (!c) return;
  if (Object* base = root_mesh.Get()) c->RemoveCreationBlock(*base);
  c->RemoveJointNebrhood(*object());
}

// ---- collection ----

void joint::CollectChilds() {
  // The captor already lists this moving part, so collecting here as well would pull blocks out of
  // the captor's group.
  if (captured_joint) return;
  Object* self = object();
  creation* myc = creation::Of(self);
  PhysicsWorld& world = scene()->Service<PhysicsWorld>();
  // Each block is listed once: the marks stand in for a search of the list.
  Listed listed;
  // Blocks already on the list count as listed, and the walk below starts from them too.
  for (const Handle<Object>& h : checked_objects)
    if (const Object* o = h.Get()) listed.Insert(o);
  for (anhor* a : self->GetComponentsInChildren<anhor>()) {
    // Anchors of a moving part nested below this object belong to that part's joint.
    if (a->object()->GetComponentInParent<joint>() != this) continue;
    for (Collider* c : world.OverlapSphere(a->object()->position(), kJointReach)) {
      Object* o = c->object();
      if (o == self || o->GetComponent<anhor>() || creation::Of(o) != myc) continue;
      if (debug) Log("joint " + self->Path() + ": found " + o->Path());
      if (!listed.Insert(o)) continue;
      checked_objects.emplace_back(o);
    }
  }
  // Breadth-first over the neighbour graph; the list grows while it is walked. The blocks move under
  // this joint together afterwards, in the order they were reached.
  std::vector<Object*> moving;
  // Walked by index because the appends below may reallocate the list.
  for (size_t i = 0; i < checked_objects.size(); ++i) {
    Object* e = checked_objects[i].Get();
    auto* n = e ? e->GetComponent<object_nebrhods>() : nullptr;
    // A listed object without a neighbour record stays on the list but is not moved, adds no mass
    // and leads no further.
    if (!n) continue;
    // FindConnected of other joints reads this to learn which group a base block belongs to.
    n->parent = this;
    moving.push_back(e);
    // Starting from 1, blocks of mass 2 and 3 bring body_mass to 6, and AddBody then makes a body
    // of mass 7.
    body_mass += n->mass;
    for (const Handle<Object>& h : n->nebrhoods)
      if (Object* nb = h.Get(); nb && listed.Insert(nb)) checked_objects.emplace_back(nb);
  }
  MoveUnder(moving, self);
  for (const Handle<Object>& h : checked_objects)
    if (Object* e = h.Get())
      if (joint* other = e->GetComponent<joint>(); other && other != this) Capture(*other);
}

// The link is stored on the captured joint and points to its captor; a later capture replaces an
// earlier one.
void joint::Capture(joint& g) {
  g.captured = true;
  g.captured_joint = this;
}

// ---- bodies ----

void joint::FindConnected() {
  connected_joint = nullptr;
  // Set before the early returns, so that a search that found nothing also counts as done and
  // CreateBodies does not repeat it.
  connected_found_ = true;
  if (type == JointType::Root) return;
  Object* base = root_mesh.Get();
  if (!base) return;
  creation* myc = creation::Of(object());
  PhysicsWorld& world = scene()->Service<PhysicsWorld>();
  for (Collider* c : world.OverlapSphere(base->position(), kJointReach)) {
    Object* o = c->object();
    if (creation::Of(o) != myc) continue;  // never joined to another creation
    // The loop runs on after a match, so the last hit decides. For a single object, the joint that
    // collected it takes precedence over a joint it carries.
    if (joint* other = o->GetComponent<joint>(); other && other != this && o != base) connected_joint = other;
    if (auto* n = o->GetComponent<object_nebrhods>(); n && n->parent) connected_joint = n->parent;
  }
}

// Chooses between three outcomes: a Root makes just its body; a captured part shares its captor's
// body; the rest get a body of their own directly under the creation. In the last two, the base
// goes under the connected joint's object.
void joint::CreateBodies() {
  if (type == JointType::Root) {
    AddBody(*this);
    return;
  }
  Object* base = root_mesh.Get();
  creation* myc = creation::Of(object());
  if (!connected_found_) FindConnected();
  // Cleared so that a later assembly searches afresh instead of using this result.
  connected_found_ = false;
  // The part's own group has collected the base. Both sides then share one body, and AddPhysJoint
  // makes no physics joint.
  if (connected_joint.Get() == this) AddBody(*this);
  if (!connected_joint) SetRootJointAsConnected();
  joint* connected = connected_joint.Get();
  joint* captor = captured_joint.Get();
  if (!connected) return;  // no base at all: nothing to hold on to

  // The captor's group also holds the base. Sharing the captor's body would put both sides in one
  // body and lock the mechanism, so the part drops its captured mark and gets its own body below.
  if (captor && connected == captor) {
    captured = false;
  } else if (captured && captor) {
    // The captor's group carries this moving part: share its body and join the base to it.
    AddBody(*captor);
    my_body = captor->my_body;
    // The captor's body was weighed without this part: a body of mass 7 and a body_mass of 4 here
    // give 11.
    if (RigidBody* b = my_body.Get()) b->mass += body_mass;
    if (base) Reparent(base, connected->object());
    // The physics joint is made on the body's object rather than on this one, so axis and anchor
    // are restated in the captor's frame. The anchor is read after the move under the captor: with
    // both unrotated and unscaled, a part at (3,0,0) and a captor at (1,0,0) give (2,0,0).
    Vec3 world_axis = object()->TransformDirection(joint_params.axis);
    object()->SetParent(captor->object());
    anhor_pos = object()->local_position();
    joint_params.axis = captor->object()->InverseTransformDirection(world_axis);
    return;
  }
  // The part leaves its base first; otherwise it would be carried along when the base moves under
  // the connected object.
  if (myc) object()->SetParent(myc->object());
  if (base) Reparent(base, connected->object());
  AddBody(*this);
}

void joint::AddBody(joint& j) {
  Object* o = j.object();
  // An existing body is adopted as it is, its mass unchanged, so repeated calls for the same joint
  // do no harm to it.
  if (auto* existing = o->GetComponent<RigidBody>()) {
    if (!j.my_body) j.my_body = existing;
    return;
  }
  auto* body = o->AddComponent<RigidBody>();
  // The body weighs what its own joint collected; a captured joint adds its share afterwards.
  body->mass = 1 + j.body_mass;
  body->is_kinematic = true;
  j.my_body = body;
}

void joint::SetRootJointAsConnected() {
  Object* base = root_mesh.Get();
  if (!base) {
    Log("joint " + object()->Path() + ": no base to hold on to");
    return;
  }
  // The new joint collects nothing, so its body_mass stays 1 and its body weighs 2. Since it sits
  // on the base itself, the later Reparent of the base has nothing to do.
  auto* root = base->AddComponent<joint>();
  root->type = JointType::Root;
  root->AddBody(*root);
  connected_joint = root;
  if (creation* c = creation::Of(base->parent())) base->SetParent(c->object());
}

// ---- physics joints ----

void joint::CreateJoint() {
  // Run this after CreateBodies has run for the joints on both sides, because each side's my_body
  // must exist by then.
  if (joint* b = connected_joint.Get()) AddPhysJoint(*b);
}

void joint::AddPhysJoint(joint& b) {
  if (type == JointType::Root) return;
  RigidBody* own = my_body.Get();
  RigidBody* other = b.my_body.Get();
  if (!own || !other) {
    Log("joint " + object()->Path() + ": a side has no body; no physics joint made");
    return;
  }
  if (own == other) return;  // both sides in one group: the block is rigid
  // The result goes to the control on the base block, not on the moving part, along with the body
  // that the physics joint sits on.
  phys_joint = joint_creator::CreateJoint(type, own, other, anhor_pos, joint_params);
  // The block's control drives the joint it now has.
  if (Object* base = root_mesh.Get())
    if (auto* control = base->GetComponent<object_control>(); control && phys_joint)
      control->InitJoint(phys_joint.Get(), own, *this);
}

// ---- joint_creator ----

namespace {

constexpr JointMotion L = JointMotion::Locked;
constexpr JointMotion Lim = JointMotion::Limited;
constexpr JointMotion F = JointMotion::Free;

// Settings shared by the kinds: the component goes on the own body's object, so anchor and axis
// are in that object's frame. The X motions and drives set later refer to `axis`.
ConfigurableJoint* Begin(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  auto* j = r->object()->AddComponent<ConfigurableJoint>();
  j->connected_body = c;
  j->anchor = ap;
  j->auto_configure_connected_anchor = true;
  j->axis = jp.axis;
  j->secondary_axis = {1, 0, 0};
  return j;
}

void Motions(ConfigurableJoint* j, JointMotion x, JointMotion y, JointMotion z, JointMotion ax, JointMotion ay,
             JointMotion az) {
  j->x_motion = x, j->y_motion = y, j->z_motion = z;
  j->angular_x_motion = ax, j->angular_y_motion = ay, j->angular_z_motion = az;
}

SoftJointLimit Limit(float v) { return SoftJointLimit{v, 0, 0}; }

constexpr JointDrive kStiff{kJointStiffSpring, kJointStiffDamper, kJointStiffForce};

}  // namespace

ConfigurableJoint* joint_creator::CreateJoint(JointType t, RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  if (!r || !c) return nullptr;
  switch (t) {
    case JointType::Root: return nullptr;
    case JointType::Fixed: return CreateFixed(r, c, ap, jp);
    case JointType::Linear: return CreateControledLinear(r, c, ap, jp);
    case JointType::Ang_control: return CreateAngularControled(r, c, ap, jp);
    case JointType::Ang_free: return CreateAngularFree(r, c, ap, jp);
    case JointType::Ang_lim_control: return CreateAngularLimitedControled(r, c, ap, jp);
    case JointType::Ang_lim_free: return CreateAngularLimitedFree(r, c, ap, jp);
    case JointType::Spring: return CreateSpring(r, c, ap, jp);
    case JointType::spring_free: return CreateSpringFree(r, c, ap, jp);
    case JointType::hingle: return CreateHinge(r, c, ap, jp);
  }
  // Reached when the value matches no enumerator, which a kind stored as a number can cause.
  Log("joint_creator: unknown joint type " + std::to_string(static_cast<int>(t)));
  return nullptr;
}

ConfigurableJoint* joint_creator::CreateFixed(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  auto* j = Begin(r, c, ap, jp);
  Motions(j, L, L, L, L, L, L);
  return j;
}

ConfigurableJoint* joint_creator::CreateControledLinear(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  auto* j = Begin(r, c, ap, jp);
  // X has no stop of its own here; a linear object_control keeps its target between min_value and
  // max_value, and the stiff drive pulls the body there.
  Motions(j, F, L, L, L, L, L);
  j->linear_limit = Limit(jp.max_value);
  j->x_drive = kStiff;
  return j;
}

ConfigurableJoint* joint_creator::CreateAngularControled(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  auto* j = Begin(r, c, ap, jp);
  Motions(j, L, L, L, F, L, L);
  j->angular_x_drive = kStiff;
  return j;
}

ConfigurableJoint* joint_creator::CreateAngularFree(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  auto* j = Begin(r, c, ap, jp);
  Motions(j, L, L, L, F, L, L);
  // With spring strength 0 no target angle pulls the joint. The damper of 1 works towards the
  // target angular velocity that a force control sets, up to max_forse.
  j->angular_x_drive = JointDrive{0, 1, jp.max_forse};
  return j;
}

ConfigurableJoint* joint_creator::CreateAngularLimitedControled(RigidBody* r, RigidBody* c, Vec3 ap,
                                                                const JointParams& jp) {
  auto* j = Begin(r, c, ap, jp);
  Motions(j, L, L, L, Lim, L, L);
  // An angle control reads these two limits back in InitJoint as the bounds of its target, so they
  // must be set before it is bound.
  j->low_angular_x_limit = Limit(jp.min_value);
  j->high_angular_x_limit = Limit(jp.max_value);
  j->angular_x_drive = kStiff;
  return j;
}

ConfigurableJoint* joint_creator::CreateAngularLimitedFree(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  auto* j = Begin(r, c, ap, jp);
  Motions(j, L, L, L, F, L, L);
  j->low_angular_x_limit = Limit(jp.min_value);
  j->high_angular_x_limit = Limit(jp.max_value);
  j->angular_x_drive = JointDrive{0, 0, kJointStiffForce};
  return j;
}

ConfigurableJoint* joint_creator::CreateSpring(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  auto* j = Begin(r, c, ap, jp);
  Motions(j, Lim, L, L, L, L, L);
  j->linear_limit = Limit(jp.max_value);
  // The pull comes wholly from the template: force 0 leaves a slide that is damped at most.
  j->x_drive = JointDrive{jp.force, jp.dump, jp.max_forse};
  return j;
}

ConfigurableJoint* joint_creator::CreateSpringFree(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  auto* j = Begin(r, c, ap, jp);
  Motions(j, L, L, L, Lim, Lim, L);
  j->angular_y_limit = Limit(jp.max_value);
  j->angular_z_limit = Limit(jp.max_value);
  j->high_angular_x_limit = Limit(jp.max_value);
  j->low_angular_x_limit = Limit(jp.min_value);
  // These springs act at the limits, making them give instead of stopping hard; CreateHinge allows
  // the same two swings without them.
  j->angular_x_limit_spring = SoftJointLimitSpring{jp.force, jp.dump};
  j->angular_yz_limit_spring = SoftJointLimitSpring{jp.force, jp.dump};
  return j;
}

ConfigurableJoint* joint_creator::CreateHinge(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp) {
  auto* j = Begin(r, c, ap, jp);
  Motions(j, L, L, L, Lim, Lim, L);
  j->angular_y_limit = Limit(jp.max_value);
  j->high_angular_x_limit = Limit(jp.max_value);
  j->low_angular_x_limit = Limit(jp.min_value);
  return j;
}

BM_REGISTER(runtime_joint) {
  // Lets the neighbour code ask about joints through a hook. True when the anchor's nearest joint
  // sits strictly below `self`, so the anchor belongs to the block's moving part and not to the
  // block body.
  object_nebrhods::on_moving_part = [](Object& anchor_object, Object& self) {
    joint* j = anchor_object.GetComponentInParent<joint>();
    return j && j->object() != &self && j->object()->IsChildOf(&self);
  };
  // Templates refer to these names, so their spelling has to stay as it is.
  RegisterEnum<JointType>("JointType", {{"Root", JointType::Root},
                                        {"Fixed", JointType::Fixed},
                                        {"Linear", JointType::Linear},
                                        {"Ang_control", JointType::Ang_control},
                                        {"Ang_free", JointType::Ang_free},
                                        {"Ang_lim_control", JointType::Ang_lim_control},
                                        {"Ang_lim_free", JointType::Ang_lim_free},
                                        {"Spring", JointType::Spring},
                                        {"spring_free", JointType::spring_free},
                                        {"hingle", JointType::hingle}});
  RegisterStruct<JointParams>("JointParams")
      .Field("force", &JointParams::force)
      .Field("dump", &JointParams::dump)
      .Field("max_forse", &JointParams::max_forse)
      .Field("axis", &JointParams::axis)
      .Field("max_value", &JointParams::max_value)
      .Field("min_value", &JointParams::min_value);
  RegisterComponent<joint>("joint")
      .Field("joint_params", &joint::joint_params)
      .Field("body_mass", &joint::body_mass)
      // "type" names the component in templates, so the kind is given as "joint_type".
      .Field("joint_type", &joint::type)
      .Field("is_static", &joint::is_static)
      .Field("debug", &joint::debug)
      .Operation("CollectChilds", &joint::CollectChilds)
      .Operation("CreateBodies", &joint::CreateBodies)
      .Operation("CreateJoint", &joint::CreateJoint);
}

}  // namespace bm
