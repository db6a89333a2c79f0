/*
 * Turns collider components into Bullet shapes and answers geometric questions about a single
 * collider. KeyOf condenses a collider and its scale into a ShapeKey, and MakeShape builds from
 * that key a BuiltShape, which owns the Bullet shape together with the arrays the shape points
 * into. The queries for bounds, rays and contained points build such a shape afresh at the
 * object's current pose, so they do not depend on the collider being in a world. Enabling a
 * collider adds it to the scene's PhysicsWorld; disabling or destroying it takes it out again.
 */
#include "platform/physics/collider.h"

#include <LinearMath/btConvexHullComputer.h>

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cmath>

#include "platform/io/log.h"
#include "platform/physics/internal/world_impl.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace bm {

namespace physics {

namespace {
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Largest(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }
// Floor for half extents and radii, so that a size or scale of zero still gives a shape with some
// thickness.
constexpr float kSmallest = 1e-3f;
}  // namespace

namespace {

// Builds the terrain from scaled copies of the heights. Bullet reads them through the pointer it
// is given, so `out.vertices` must live as long as the shape and not be resized.
bool MakeHeightField(const HeightFieldCollider& h, const ShapeKey& k, BuiltShape& out) {
  std::string where = h.object() ? h.object()->Path() : std::string("?");
  if (k.hull) {
    Log("physics: height field on " + where + " is under a body; it is left out");
    return false;
  }
  // Written as a negation so that a NaN cell is refused too. The counts are widened before
  // multiplying, which keeps large fields from overflowing int; 3 x 4 samples need exactly 12
  // heights.
  if (h.columns < 2 || h.rows < 2 || !(h.cell > 0) ||
      h.heights.size() != static_cast<size_t>(h.columns) * static_cast<size_t>(h.rows)) {
    Log("physics: height field on " + where + " has " + std::to_string(h.heights.size()) + " heights for " +
        std::to_string(h.columns) + " x " + std::to_string(h.rows) + " samples; it is left out");
    return false;
  }
  Vec3 s = k.scale;
  out.vertices.resize(h.heights.size());
  float lo = BT_LARGE_FLOAT, hi = -BT_LARGE_FLOAT;
  for (size_t i = 0; i < h.heights.size(); ++i) {
    // The vertical scale goes into the samples here, which is why the local scaling below leaves y
    // at 1. Heights from 2 to 10 then give an offset of 6.
    out.vertices[i] = h.heights[i] * s.y;
    lo = std::min(lo, out.vertices[i]);
    hi = std::max(hi, out.vertices[i]);
  }
  auto shape = std::make_unique<btHeightfieldTerrainShape>(h.columns, h.rows, out.vertices.data(), 1.0f, lo, hi, 1,
                                                           PHY_FLOAT, false);
  shape->setLocalScaling(btVector3(h.cell * s.x, 1, h.cell * s.z));
  // Bullet centres the field between its lowest and highest points.
  out.offset = btVector3(0, (lo + hi) * 0.5f, 0);
  out.shape = std::move(shape);
  return true;
}

}  // namespace

// These numbers are the cases of KeyOf and MakeShape, so all three must change together. Any other
// collider gives -1, for which KeyOf fills in nothing but the scale.
int ShapeKindOf(const Collider& c) {
  Component* any = const_cast<Collider*>(&c);  // only looked at
  if (ComponentCast<BoxCollider>(any)) return 0;
  if (ComponentCast<SphereCollider>(any)) return 1;
  if (ComponentCast<CapsuleCollider>(any)) return 2;
  if (ComponentCast<MeshCollider>(any)) return 3;
  if (ComponentCast<HeightFieldCollider>(any)) return 4;
  return -1;
}

ShapeKey KeyOf(const Collider& c, Vec3 scale, bool in_body) { return KeyOf(c, ShapeKindOf(c), scale, in_body); }

// `kind` must be what ShapeKindOf gives for `c`, since the casts are unchecked. Sizes go in
// unscaled, as MakeShape applies the scale; its sign is dropped, so a mirrored object gets the
// same shape as an unmirrored one.
ShapeKey KeyOf(const Collider& c, int kind, Vec3 scale, bool in_body) {
  ShapeKey k;
  k.scale = Abs(scale);
  switch (kind) {
    case 0: {
      auto& b = static_cast<const BoxCollider&>(c);
      k.kind = 0;
      k.p[0] = b.center.x, k.p[1] = b.center.y, k.p[2] = b.center.z;
      k.p[3] = b.size.x, k.p[4] = b.size.y, k.p[5] = b.size.z;
      break;
    }
    case 1: {
      auto& s = static_cast<const SphereCollider&>(c);
      k.kind = 1;
      k.p[0] = s.center.x, k.p[1] = s.center.y, k.p[2] = s.center.z, k.p[3] = s.radius;
      break;
    }
    case 2: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      k.kind = 2;
      k.p[0] = cap.center.x, k.p[1] = cap.center.y, k.p[2] = cap.center.z;
      k.p[3] = cap.radius, k.p[4] = cap.height, k.p[5] = static_cast<float>(cap.direction);
      break;
    }
    case 3: {
      auto& m = static_cast<const MeshCollider&>(c);
      k.kind = 3;
      // Vertices rewritten in place keep their count and their address, so only the revision can
      // tell the new mesh from the old.
      k.mesh_revision = m.mesh_revision();
      // Folds both counts into one number: 4 vertices and 6 indices give 4000018.
      k.mesh_size = m.vertices.size() * 1000003u + m.indices.size();
      k.mesh_data = m.vertices.data();
      // Inside a body even a mesh not marked convex is replaced by its hull.
      k.hull = m.convex || in_body;
      break;
    }
    case 4: {
      auto& h = static_cast<const HeightFieldCollider&>(c);
      k.kind = 4;
      // The slots that hold the centre for the simple shapes carry the grid here; MakeShape does
      // not use them as a centre for this kind.
      k.p[0] = static_cast<float>(h.columns), k.p[1] = static_cast<float>(h.rows), k.p[2] = h.cell;
      k.mesh_revision = h.revision();
      k.mesh_size = h.heights.size();
      k.mesh_data = h.heights.data();
      k.hull = in_body;
      break;
    }
    default: break;
  }
  return k;
}

// Boxes, spheres and capsules are built from the key alone, while meshes and height fields also
// read their arrays from `c`, which must therefore be the collider the key was made from. On false
// `out.shape` is empty, though its arrays may be partly filled.
bool MakeShape(const Collider& c, const ShapeKey& k, BuiltShape& out) {
  out = BuiltShape{};
  Vec3 s = k.scale;
  Vec3 center{k.p[0], k.p[1], k.p[2]};
  switch (k.kind) {
    case 0: {
      Vec3 half = Scale(Abs(Vec3{k.p[3], k.p[4], k.p[5]}), s) * 0.5f;
      half = {std::max(half.x, kSmallest), std::max(half.y, kSmallest), std::max(half.z, kSmallest)};
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet keeps the margin inside the box; keep it smaller than thin plates.
      float least = std::min(half.x, std::min(half.y, half.z));
      // A half thickness of 0.02 gets a margin of 0.01; from 0.08 upwards the margin stays at
      // 0.04.
      box->setMargin(std::min(0.04f, least * 0.5f));
      // Bullet stores the extents less the margin, so writing them this way makes
      // getHalfExtentsWithMargin return `half` again, which ShapeContains relies on.
      box->setImplicitShapeDimensions(ToBt(half) - btVector3(box->getMargin(), box->getMargin(), box->getMargin()));
      out.volume = 8 * half.x * half.y * half.z;
      out.shape = std::move(box);
      out.offset = ToBt(Scale(center, s));
      return true;
    }
    case 1: {
      // A sphere cannot be stretched, so the largest axis decides: radius 0.5 under scale (1, 2,
      // 3) becomes 1.5.
      float r = std::max(std::fabs(k.p[3]) * Largest(s), kSmallest);
      out.shape = std::make_unique<btSphereShape>(r);
      out.volume = 4.0f / 3.0f * kPi * r * r * r;
      out.offset = ToBt(Scale(center, s));
      return true;
    }
    case 2: {
      int dir = std::clamp(static_cast<int>(k.p[5]), 0, 2);
      // The radius follows the larger scale across the axis and the height follows the scale along
      // it. An upright capsule of radius 0.5 and height 4 under scale (2, 3, 1) gets radius 1 and
      // height 12.
      float across = dir == 0 ? std::max(s.y, s.z) : dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
      float r = std::max(std::fabs(k.p[3]) * across, kSmallest);
      float h = std::fabs(k.p[4]) * s[dir];
      // The height includes both round caps, while Bullet wants only the part between them: 12
      // less 2 leaves 10. A height below the diameter gives a plain ball.
      float straight = std::max(h - 2 * r, 0.0f);
      if (dir == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, straight);
      else if (dir == 1) out.shape = std::make_unique<btCapsuleShape>(r, straight);
      else out.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
      out.volume = kPi * r * r * straight + 4.0f / 3.0f * kPi * r * r * r;
      out.offset = ToBt(Scale(center, s));
      return true;
    }
    case 3: {
      auto& m = static_cast<const MeshCollider&>(c);
      std::string where = c.object() ? c.object()->Path() : std::string("?");
      if (m.vertices.empty()) {
        Log("physics: mesh collider on " + where + " has no vertices; it is left out");
        return false;
      }
      out.vertices.reserve(m.vertices.size() * 3);
      btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
      for (Vec3 v : m.vertices) {
        btVector3 p = ToBt(Scale(v, s));
        lo.setMin(p), hi.setMax(p);
        out.vertices.push_back(p.x()), out.vertices.push_back(p.y()), out.vertices.push_back(p.z());
      }
      btVector3 ext = hi - lo;
      // A rough estimate, half of the bounding box. Flat meshes count as 0.001 thick, so a 2 x 3
      // plate gives 0.003 instead of zero.
      out.volume = std::max(ext.x(), kSmallest) * std::max(ext.y(), kSmallest) * std::max(ext.z(), kSmallest) * 0.5f;
      if (k.hull) {
        auto hull = std::make_unique<btConvexHullShape>(out.vertices.data(), static_cast<int>(m.vertices.size()),
                                                        static_cast<int>(3 * sizeof(btScalar)));
        // Unlike a box, a hull carries its margin outside its points, so it is kept small.
        hull->setMargin(0.01f);
        hull->optimizeConvexHull();
        out.shape = std::move(hull);
        return true;
      }
      // Only the triangle mesh needs indices; a hull has already returned above without looking at
      // them.
      if (m.indices.empty() || m.indices.size() % 3 != 0) {
        Log("physics: mesh collider on " + where + " has " + std::to_string(m.indices.size()) +
            " indices (not a whole number of triangles); it is left out");
        return false;
      }
      // Bullet follows the indices without checking them, so a bad one would read outside the
      // vertex array.
      for (int i : m.indices) {
        if (i < 0 || static_cast<size_t>(i) >= m.vertices.size()) {
          Log("physics: mesh collider on " + where + " has an index out of range; it is left out");
          return false;
        }
      }
      // The vertex array object stores only pointers, and the shape in turn points to that object.
      // Indices, vertices and `out.mesh` must therefore outlive the shape, and the two arrays must
      // not be reallocated.
      out.indices = m.indices;
      out.mesh = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(out.indices.size() / 3), out.indices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(m.vertices.size()), out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
      return true;
    }
    case 4: return MakeHeightField(static_cast<const HeightFieldCollider&>(c), k, out);
    default: return false;
  }
}

}  // namespace physics

Collider::~Collider() {
  if (world_) world_->RemoveCollider(*this);
}

void Collider::OnEnable() {
  // Without a scene there is no world to join, and `world_` is tested before each removal.
  if (Scene* s = scene()) s->Service<PhysicsWorld>().impl().AddCollider(*this);
}

void Collider::OnDisable() {
  if (world_) world_->RemoveCollider(*this);
}

// In a world, the body that the physics state was assigned to is the answer. Otherwise the nearest
// active, enabled body is searched for from the collider's own object up to the root.
RigidBody* Collider::attached_rigidbody() const {
  if (state_ && world_) {
    world_->Prepare();
    // Prepare may change `state_`, so it is tested again.
    if (state_ && state_->body) return state_->body->body;
    return nullptr;
  }
  for (const Object* o = object(); o; o = o->parent())
    for (auto& c : o->components())
      if (auto* b = ComponentCast<RigidBody>(c.get()); b && b->IsActiveAndEnabled()) return b;
  return nullptr;
}

namespace {
// A fresh shape for the collider at its object's current pose.
bool CurrentShape(const Collider& c, physics::BuiltShape& built, btTransform& pose, bool in_body = false) {
  const Object* o = c.object();
  if (!o) return false;
  physics::ShapeKey key = physics::KeyOf(c, o->lossy_scale(), in_body);
  if (!physics::MakeShape(c, key, built)) return false;
  // The offset is applied in the object's turned frame: with the object at x = 10 and turned half
  // way round the y axis, an offset of 1 along x ends at x = 9. Scale is already part of the
  // shape.
  pose = physics::PoseOf(*o) * btTransform(btQuaternion::getIdentity(), built.offset);
  return true;
}
}  // namespace

// A collider whose shape cannot be built gives an empty box at its object's position, or at the
// origin without an object.
Bounds Collider::bounds() const {
  physics::BuiltShape built;
  btTransform pose;
  if (!CurrentShape(*this, built, pose)) {
    Vec3 p = object() ? object()->position() : Vec3{};
    return {p, p};
  }
  btVector3 lo, hi;
  built.shape->getAabb(pose, lo, hi);
  // Convex hulls pad their bounds by their margin; boxes and spheres are exact.
  return {physics::FromBt(lo), physics::FromBt(hi)};
}

// Tests the ray against this collider only. A mesh not marked convex is tested by its triangles,
// even when it belongs to a body. `hit` may be null when only the yes or no matters.
bool Collider::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float max_distance) const {
  physics::BuiltShape built;
  btTransform pose;
  Vec3 dir = direction.Normalized();
  if (dir.SqrLength() == 0 || max_distance <= 0 || !CurrentShape(*this, built, pose)) return false;
  btVector3 from = physics::ToBt(origin), to = physics::ToBt(origin + dir * max_distance);
  // A stand-alone object, added to no world, because the single ray test needs one to report
  // against.
  btCollisionObject tmp;
  tmp.setCollisionShape(built.shape.get());
  tmp.setWorldTransform(pose);
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), to), &tmp, built.shape.get(), pose, cb);
  // The fraction is relative to the whole ray: 0.25 of a ray 20 long is a hit at 5. A hit
  // practically at the origin counts as none.
  if (!cb.hasHit() || cb.m_closestHitFraction * max_distance <= 1e-6f) return false;
  if (hit) {
    hit->distance = cb.m_closestHitFraction * max_distance;
    hit->point = origin + dir * hit->distance;
    hit->normal = physics::FromBt(cb.m_hitNormalWorld.safeNormalize());
    hit->collider = const_cast<Collider*>(this);
  }
  return true;
}

namespace {

// The hull shape keeps only points, so its faces are computed again on each call. A point is
// inside if it lies beyond no face plane by more than `tolerance`.
bool HullContains(const btConvexHullShape& hull, const btVector3& p, btScalar tolerance) {
  btConvexHullComputer computer;
  computer.compute(&hull.getUnscaledPoints()->x(), sizeof(btVector3), hull.getNumPoints(), 0, 0);
  if (computer.vertices.size() == 0) return false;
  // The average of the corners cannot lie outside a convex hull, so it shows which side of each
  // face is the inner one.
  btVector3 middle(0, 0, 0);
  for (int i = 0; i < computer.vertices.size(); ++i) middle += computer.vertices[i];
  middle /= static_cast<btScalar>(computer.vertices.size());
  for (int f = 0; f < computer.faces.size(); ++f) {
    const btConvexHullComputer::Edge* e = &computer.edges[computer.faces[f]];
    const btConvexHullComputer::Edge* next = e->getNextEdgeOfFace();
    btVector3 a = computer.vertices[e->getSourceVertex()];
    btVector3 b = computer.vertices[next->getSourceVertex()];
    btVector3 c = computer.vertices[next->getNextEdgeOfFace()->getSourceVertex()];
    btVector3 n = (b - a).cross(c - a);
    // Three corners nearly in a line, or on one spot, define no plane and cannot be normalised.
    if (n.length2() < 1e-20f) continue;
    n.normalize();
    if (n.dot(middle - a) > 0) n = -n;  // outwards
    if (n.dot(p - a) > tolerance) return false;
  }
  return true;
}

// `p` in the shape's own frame.
bool ShapeContains(const btCollisionShape& shape, const btVector3& p) {
  // Lets points on the surface count as inside despite rounding.
  constexpr btScalar kTolerance = 1e-5f;
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
      return std::fabs(p.x()) <= half.x() + kTolerance && std::fabs(p.y()) <= half.y() + kTolerance &&
             std::fabs(p.z()) <= half.z() + kTolerance;
    }
    case SPHERE_SHAPE_PROXYTYPE: return p.length() <= static_cast<const btSphereShape&>(shape).getRadius() + kTolerance;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto& capsule = static_cast<const btCapsuleShape&>(shape);
      int up = capsule.getUpAxis();
      btVector3 nearest(0, 0, 0);
      // Clamps the point to the segment between the cap centres. With half height 5 and radius 1,
      // a point on the axis at 5.5 is 0.5 from the end and so inside.
      nearest[up] = btMin(btMax(p[up], -capsule.getHalfHeight()), capsule.getHalfHeight());
      return (p - nearest).length() <= capsule.getRadius() + kTolerance;
    }
    case CONVEX_HULL_SHAPE_PROXYTYPE: return HullContains(static_cast<const btConvexHullShape&>(shape), p, kTolerance);
    // Triangle meshes and height fields are surfaces without an inside, so they contain no point.
    default: return false;
  }
}

}  // namespace

bool Collider::ContainsPoint(Vec3 point) const {
  physics::BuiltShape built;
  btTransform pose;
  // A mesh that is part of a body acts as its hull there, and so it does here.
  if (!CurrentShape(*this, built, pose, attached_rigidbody() != nullptr)) return false;
  return ShapeContains(*built.shape, pose.invXform(physics::ToBt(point)));
}

// The count is not checked against the grid here; a mismatch is logged, and the field left out,
// when the shape is built. HeightsChanged comes last so that it never sees the new grid with the
// old heights.
void HeightFieldCollider::SetHeights(int c, int r, float step, std::vector<float> h) {
  columns = c;
  rows = r;
  cell = step;
  heights = std::move(h);
  HeightsChanged();
}

// Accepts any indices; MakeShape checks them when it builds a triangle mesh. Both arrays are in
// place before the change is announced.
void MeshCollider::SetMesh(std::vector<Vec3> v, std::vector<int> i) {
  vertices = std::move(v);
  indices = std::move(i);
  MeshChanged();
}

}  // namespace bm
