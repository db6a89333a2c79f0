#pragma once
// A block that floats (hulls, floats, water propellers and jets). Once its creation is assembled and
// while it is inside the water's trigger, every physics step it pushes its body up with the weight of
// the water it displaces — its mass over its density, times the water's density — shared out over
// small cubes (voxels) of its collider, each counting as far as it is under the surface; and it
// thickens its body's drags with how much of it is under water.

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class water_volume;
class object_nebrhods;

class floating_object : public Component {
 public:
  bool inited = false;
  /// Set and cleared by the water's trigger.
  bool in_water = false;
  /// Derive `density` at assembly from the body's mass and the block's mesh volume.
  bool calculateDensity = false;
  /// Against the water's; a block of density 0 or below does not float (with a log line).
  float density = 0.75f;
  /// Voxel edge as a fraction of the block's bounds (0.5: two voxels along each axis; at most
  /// kMostVoxelsPerAxis along each axis, a value of 0 or below gets that many, with a log line).
  float normalizedVoxelSize = 0.5f;
  /// The body's drags when the block is fully under water.
  float dragInWater = 1;
  float angularDragInWater = 1;
  Handle<water_volume> water;
  Handle<Collider> collider;
  Handle<RigidBody> body;
  float initialDrag = 0;
  float initialAngularDrag = 0;
  /// Voxel size in the world at assembly.
  Vec3 voxelSize;
  /// Voxel centres in the block's frame.
  std::vector<Vec3> voxels;
  /// The block's neighbours component, whose `mass` is the block's mass.
  Handle<object_nebrhods> on;
  bool need_floating = true;

  void Awake() override;
  void FixedUpdate(float dt) override;
  /// Assembly: finds the collider, body, drags, water and voxels.
  void InitFloattingObject();
  void SetInWater(bool b) { in_water = b; }

  /// The block's mass (its neighbours' `mass`, 1 without them).
  float BlockMass() const;
  /// How much of the block was under water at the last step, 0..1.
  float immersion() const { return immersion_; }

 private:
  void MakeVoxels();
  int VoxelsPerAxis() const;
  float VoxelHeight() const;

  Vec3 gravity_{0, -9.81f, 0};
  Vec3 local_half_;  ///< half-size of the collider's bounds in the block's (scaled) frame
  float immersion_ = 0;
};

inline constexpr int kMostVoxelsPerAxis = 16;

/// The volume of a closed mesh: the absolute sum of the signed volumes of the tetrahedra that each
/// triangle makes with the origin, in the mesh's own units.
float MeshVolume(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices);

}  // namespace bm
