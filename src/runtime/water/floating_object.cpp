/*
 * Applies buoyancy at many points of a block instead of one, so that a block sunk deeper on one
 * side is also turned by the water. The assembly step runs InitFloattingObject, which must find
 * the collider before MakeVoxels fills it with sample points, and the body before its mass can
 * give a density. FixedUpdate then pushes at those points, and does nothing without a voxel, a
 * body or water. The drags read at assembly stay the base for each later blend.
 */
#include "runtime/water/floating_object.h"

#include <cmath>

#include "model/object_nebrhods.h"
#include "platform/io/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/assembly_steps.h"
#include "runtime/blocks/block_body.h"
#include "runtime/water/inside_collider.h"
#include "runtime/water/water_volume.h"

namespace bm {

namespace {

// The block's collider: a solid one on its own object.
Collider* SolidColliderOf(const Object& o) {
  for (Collider* c : o.GetComponents<Collider>())
    if (!c->is_trigger) return c;
  return nullptr;
}

object_nebrhods* NeighboursOf(const Object& o) { return o.GetComponentInParent<object_nebrhods>(); }

}  // namespace

float MeshVolume(const std::vector<Vec3>& p, const std::vector<uint32_t>& idx) {
  double v = 0;
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    // A triangle that names a vertex outside the list is passed over, and an incomplete last
    // triple is never read.
    if (idx[i] >= p.size() || idx[i + 1] >= p.size() || idx[i + 2] >= p.size()) continue;
    // The terms are signed, so what lies outside the mesh cancels out; a unit cube centred on the
    // origin adds 12 terms of 1/12. The winding only sets the sign of the sum, which is dropped at
    // the end.
    v += Dot(p[idx[i]], Cross(p[idx[i + 1]], p[idx[i + 2]])) / 6.0;
  }
  return static_cast<float>(std::fabs(v));
}

void floating_object::Awake() {
  // A moving part leaves its block at assembly: remember the block's neighbours while it is below it.
  on = NeighboursOf(*object());
}

float floating_object::BlockMass() const {
  const object_nebrhods* n = on.Get();
  return n ? n->mass : 1.0f;
}

void floating_object::InitFloattingObject() {
  Object& o = *object();
  collider = SolidColliderOf(o);
  body = BodyAbove(o);
  if (RigidBody* b = body.Get()) {
    initialDrag = b->drag;
    initialAngularDrag = b->angular_drag;
  }
  // Replaced only when found, so a part that has already left its block keeps the neighbours
  // remembered in Awake.
  if (object_nebrhods* n = NeighboursOf(o)) on = n;
  if (Scene* s = scene()) {
    water = water_volume::Find(*s);
    gravity_ = s->Service<PhysicsWorld>().gravity();
  }
  MakeVoxels();
  if (calculateDensity) {
    RigidBody* b = body.Get();
    // The block's mesh: the first at or below it (the look of a block may sit on a child).
    auto* r = o.GetComponentInChildren<MeshRenderer>(true);
    float volume = r && r->mesh ? MeshVolume(r->mesh->positions, r->mesh->indices) : 0;
    Vec3 s = r ? r->object()->lossy_scale() : o.local_scale();
    // From mesh units to world units: a scale of 2, 1, 1 doubles the volume, and a mirrored axis
    // must not make it negative.
    volume *= std::fabs(s.x * s.y * s.z);
    // A mass of 3 in a volume of 4 gives 0.75. Without a body or a measurable volume the density
    // field stands.
    if (b && volume > 1e-6f) density = b->mass / volume;
  }
  // Written as a negation so that NaN is turned away too.
  if (!(density > 0)) {
    Log("floating_object on " + o.Path() + ": density " + std::to_string(density) +
        " is not above 0; the block does not float");
    need_floating = false;
  }
  inited = true;
}

void floating_object::MakeVoxels() {
  voxels.clear();
  Collider* c = collider.Get();
  if (!c) return;
  Object& o = *object();
  // Voxels are laid out along the block's own axes: turn it square to the world while they are made.
  Quat turned = o.rotation();
  o.SetRotation(Quat::Identity());
  Bounds b = c->bounds();
  voxelSize = b.size() * normalizedVoxelSize;
  int n = VoxelsPerAxis();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        // The half steps give cell centres: a box from -1 to 1 with cells of 1 is sampled at -0.5
        // and 0.5.
        Vec3 p = b.min + Scale(voxelSize, Vec3{i + 0.5f, j + 0.5f, k + 0.5f});
        // The point goes into the block's frame while the block is still square to the world, so
        // this must come before the rotation is put back.
        if (PointInsideCollider(*c, p)) voxels.push_back(o.InverseTransformPoint(p));
      }
  local_half_ = b.extents();
  o.SetRotation(turned);
}

int floating_object::VoxelsPerAxis() const {
  float per_axis = normalizedVoxelSize > 0 ? 1.0f / normalizedVoxelSize : 0;
  // The cap keeps the cast within int for tiny sizes. A size of 0.3 gives 3 voxels, 0.4 gives 2.
  int n = static_cast<int>(std::nearbyint(std::min(per_axis, 1e6f)));  // halves to the even neighbour
  if (n > kMostVoxelsPerAxis || !(normalizedVoxelSize > 0)) {
    Log("floating_object on " + object()->Path() + ": normalizedVoxelSize " + std::to_string(normalizedVoxelSize) +
        " asks for " + (normalizedVoxelSize > 0 ? std::to_string(n) : std::string("endless")) +
        " voxels along each axis; it gets " + std::to_string(kMostVoxelsPerAxis));
    n = kMostVoxelsPerAxis;
  }
  return n;
}

float floating_object::VoxelHeight() const {
  // The height of the collider's bounds as the block is turned now, from its bounds square to it.
  Quat r = object()->rotation();
  // Half sizes of 2, 1, 1 turned a quarter about z give a half height of 2, so voxels of 0.5 are 2
  // high instead of 1.
  Vec3 ex = r * Vec3{local_half_.x, 0, 0}, ey = r * Vec3{0, local_half_.y, 0}, ez = r * Vec3{0, 0, local_half_.z};
  float half_height = std::fabs(ex.y) + std::fabs(ey.y) + std::fabs(ez.y);
  return 2 * half_height * normalizedVoxelSize;
}

void floating_object::FixedUpdate(float /*dt*/) {
  if (!inited || !need_floating || voxels.empty() || !in_water) return;
  water_volume* w = water.Get();
  RigidBody* b = body.Get();
  if (!w || !b) return;
  const Object& o = *object();
  // Dividing by the voxels kept makes the full push independent of their number: mass 2 at density
  // 0.5 in water of density 1 displaces 4, and 8 voxels each carry half a unit's weight.
  float n = static_cast<float>(voxels.size());
  // The block's volume is its own mass over its density.
  Vec3 share = -gravity_ * (w->density * (BlockMass() / density) / n);
  // The lower bound keeps the division by h below valid for a flat collider.
  float h = std::max(VoxelHeight(), 1e-4f);
  float level = w->level();
  Vec3 up = w->up();
  bool tilted = Dot(up, Vec3::Up()) < 0.99999f;
  Quat to_world_up = tilted ? FromToRotation(up, Vec3::Up()) : Quat::Identity();
  float sum = 0;
  for (Vec3 v : voxels) {
    Vec3 p = o.TransformPoint(v);
    // A voxel counts half when its centre is at the surface, and fully from half its height below.
    float k = Clamp01((level - p.y + h * 0.5f) / h);
    if (k <= 0) continue;
    Vec3 f = share * k;
    // The turn fades with depth: nearly whole for a voxel that barely touches the water, none for
    // one fully under.
    if (tilted) f = Slerp(to_world_up, Quat::Identity(), k) * f;
    b->AddForceAtPosition(f, p);
    sum += k;
  }
  // Voxels above the surface add nothing to the sum but still count in n.
  immersion_ = Clamp01(sum / n);
  // Blended from the stored drag, not the current one, so that steps do not pile up: 0.2 toward 1
  // at half immersion gives 0.6.
  b->drag = initialDrag + (dragInWater - initialDrag) * immersion_;
  b->angular_drag = initialAngularDrag + (angularDragInWater - initialAngularDrag) * immersion_;
}

BM_REGISTER(runtime_floating_object) {
  RegisterComponent<floating_object>("floating_object")
      .Field("inited", &floating_object::inited)
      .Field("in_water", &floating_object::in_water)
      .Field("calculateDensity", &floating_object::calculateDensity)
      .Field("density", &floating_object::density)
      .Field("normalizedVoxelSize", &floating_object::normalizedVoxelSize)
      .Field("dragInWater", &floating_object::dragInWater)
      .Field("angularDragInWater", &floating_object::angularDragInWater)
      .Field("need_floating", &floating_object::need_floating)
      .Operation("SetInWater", &floating_object::SetInWater);
  RegisterBlockStep<floating_object>(assembly_order::kFloating, "floating_object",
                                     [](floating_object& f, creation&) { f.InitFloattingObject(); });
}

}  // namespace bm
