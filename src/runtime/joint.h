#pragma once
// Joints of an assembled creation. A `joint` makes one rigid body out of the group of blocks that move
// together (the blocks it collects through anchors and neighbour lists), and joins that body to the body
// of its connected joint with a physics joint shaped by its kind. Joint blocks carry one on their moving
// part; assembly adds `Root` joints that only make a body. `joint_creator` makes the physics joints.

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class ConfigurableJoint;
class RigidBody;

/// The kind of a joint block (values are stored in templates by name or number).
enum class JointType {
  Root = 0,             ///< makes a body, no physics joint
  Fixed = 1,            ///< all six degrees locked
  Linear = 2,           ///< slides along its axis, position-driven
  Ang_control = 3,      ///< turns about its axis, position-driven
  Ang_free = 4,         ///< turns freely about its axis, velocity-damped drive
  Ang_lim_control = 5,  ///< turns between two angles, position-driven
  Ang_lim_free = 6,     ///< turns about its axis, no effective drive
  Spring = 7,           ///< slides along its axis within a limit, sprung
  spring_free = 8,      ///< swings about two axes within limits, with limit springs
  hingle = 9,           ///< swings about two axes within limits, no spring
};

/// Tuning of one joint block, from its template.
struct JointParams {
  float force = 0;       ///< spring strength (Spring drive, spring_free limit springs)
  float dump = 0;        ///< damper of that spring
  float max_forse = 0;   ///< greatest force or torque of the Ang_free and Spring drives
  Vec3 axis{1, 0, 0};    ///< primary axis in the joint object's frame
  float max_value = 1;   ///< upper limit: metres (Linear, Spring) or degrees (angular kinds)
  float min_value = -1;  ///< lower angular limit in degrees; lower bound of a linear control
};

class joint : public Component {
 public:
  JointParams joint_params;
  /// 1 when made; grows by the mass of every block collected.
  float body_mass = 1;
  std::vector<Handle<Object>> checked_objects;
  Handle<joint> connected_joint;
  bool captured = false;
  Handle<joint> captured_joint;
  JointType type = JointType::Root;
  Handle<RigidBody> my_body;
  /// The parent of the joint's object when the joint was made: the joint block itself (the mechanism's
  /// base), or for a root joint added at assembly the block's parent.
  Handle<Object> root_mesh;
  /// Anchor point of the physics joint in the body object's frame (non-zero only when captured).
  Vec3 anhor_pos;
  /// The body stays kinematic.
  bool is_static = false;
  /// Log the colliders that the collection finds.
  bool debug = false;
  /// The physics joint made by CreateJoint (none for Root, for a rigid joint block, or before assembly).
  Handle<ConfigurableJoint> phys_joint;

  void Awake() override;
  void OnDestroy() override;

  /// Gathers the blocks that move with this joint's object (breadth-first over the neighbour lists)
  /// and re-parents them under it; captures joints whose moving part it reaches.
  void CollectChilds();
  void Capture(joint& g);
  /// Finds the joint whose group its base block belongs to (a query around the base); assembly asks
  /// every joint before the first body is made.
  void FindConnected();
  /// Makes (or shares) this joint's body, joined to the connected joint found by FindConnected.
  void CreateBodies();
  /// Gives `j`'s object a kinematic body of mass 1 + j's body_mass, unless it has one.
  void AddBody(joint& j);
  /// No joint holds the base: the base becomes a body of its own, with a Root joint.
  void SetRootJointAsConnected();
  /// Joins this joint's body to its connected joint's body.
  void CreateJoint();
  void AddPhysJoint(joint& b);

 private:
  /// FindConnected ran since the last CreateBodies.
  bool connected_found_ = false;
};

/// Makes the physics joint of each kind on the object of the own body `r`, connected to `c`, with its
/// anchor at `ap` (r's object frame). Returns none for Root.
class joint_creator {
 public:
  static ConfigurableJoint* CreateJoint(JointType t, RigidBody* root_boby, RigidBody* connected_body, Vec3 anhor_pos,
                                        const JointParams& jp);

  static ConfigurableJoint* CreateFixed(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp);
  static ConfigurableJoint* CreateControledLinear(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp);
  static ConfigurableJoint* CreateAngularControled(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp);
  static ConfigurableJoint* CreateAngularFree(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp);
  static ConfigurableJoint* CreateAngularLimitedControled(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp);
  static ConfigurableJoint* CreateAngularLimitedFree(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp);
  static ConfigurableJoint* CreateSpring(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp);
  static ConfigurableJoint* CreateSpringFree(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp);
  static ConfigurableJoint* CreateHinge(RigidBody* r, RigidBody* c, Vec3 ap, const JointParams& jp);
};

/// Stiff position drive of the controlled kinds.
inline constexpr float kJointStiffSpring = 1000000;
inline constexpr float kJointStiffDamper = 1000;
inline constexpr float kJointStiffForce = 1000000;
/// Radius of every attachment query of the assembly (around anchors and joint block origins).
inline constexpr float kJointReach = 0.1f;

}  // namespace bm
