// Meshes without a GPU: primitives, merging, materials shared and copied, camera projections, template
// fields, particles.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "platform/app/app.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/scene/object.h"
#include "platform/scene/template.h"

namespace bm {
namespace {

// Adds up the signed tetrahedra spanned by the origin and each triangle. On a closed surface the
// parts outside cancel, so the sum is the enclosed volume wherever the origin lies. It is positive
// when Cross(b - a, c - a) points outwards and negative when the winding is reversed. With a gap
// in the surface the number means nothing, so check OpenEdges first.
float SignedVolume(const Mesh& m) {
  float v = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
    v += Dot(a, Cross(b, c)) / 6;
  }
  return v;
}

// Every edge between welded positions used once in each direction: a closed, consistently wound surface.
int OpenEdges(const Mesh& m) {
  // Welds vertices by rounding positions to steps of 1e-4, so 0.5 becomes 5000. Corners duplicated
  // for separate normals or uvs then count as one point; compared by index, they would all look
  // like open edges.
  auto key = [&](uint32_t i) {
    Vec3 p = m.positions[i];
    return std::tuple{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
  };
  using K = decltype(key(0));
  std::map<std::pair<K, K>, int> edges;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
    for (int k = 0; k < 3; ++k) {
      K a = key(m.indices[i + k]), b = key(m.indices[i + (k + 1) % 3]);
      if (a == b) continue;  // a pole's degenerate edge
      edges[{a, b}] += 1;
    }
  int open = 0;
  for (auto& [e, n] : edges) {
    // Counts directed edges whose reverse is missing or used a different number of times. A lone
    // triangle gives 3; an edge used twice one way and once the other gives 2, one for each
    // direction.
    auto back = edges.find({e.second, e.first});
    if (back == edges.end() || back->second != n) ++open;
  }
  return open;
}

struct PrimitiveCase {
  const char* name;
  float volume;  // of the default parameters, smooth shape
  // Absolute, not relative. Flat facets only approximate a curved surface, so the round shapes get
  // 0.01 to 0.04 where box and wedge get 1e-4.
  float tolerance;
};

TEST(Primitives, ClosedOutwardUnitNormalsAndUvsInRange) {
  const float pi = 3.14159265f;
  // The volumes assume radius 0.5 and height 1. The torus is 2 * pi^2 * R * r^2 with R = 0.5 and r
  // = 0.15, about 0.222.
  const PrimitiveCase cases[] = {
      {"box", 1.0f, 1e-4f},
      {"wedge", 0.5f, 1e-4f},
      {"cylinder", pi * 0.25f, 0.02f},
      {"sphere", 4.0f / 3 * pi * 0.125f, 0.04f},
      {"capsule", 4.0f / 3 * pi * 0.125f, 0.04f},  // height 1 = two radii: a sphere
      {"cone", pi * 0.25f / 3, 0.01f},
      {"torus", 2 * pi * pi * 0.5f * 0.15f * 0.15f, 0.02f},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = MakePrimitive(c.name);
    ASSERT_NE(m, nullptr);
    ASSERT_GT(m->triangle_count(), 0u);
    // These sizes are asserted rather than expected because the loops below index the arrays by
    // vertex number.
    ASSERT_EQ(m->normals.size(), m->vertex_count());
    ASSERT_EQ(m->uvs.size(), m->vertex_count());
    ASSERT_EQ(m->tangents.size(), m->vertex_count());
    for (size_t i = 0; i < m->vertex_count(); ++i) {
      EXPECT_NEAR(m->normals[i].Length(), 1.0f, 1e-4f);
      EXPECT_GE(m->uvs[i].x, 0.0f);
      EXPECT_LE(m->uvs[i].x, 1.0f);
      EXPECT_GE(m->uvs[i].y, 0.0f);
      EXPECT_LE(m->uvs[i].y, 1.0f);
    }
    // Must come before OpenEdges and SignedVolume, which look up positions by index without a
    // range check.
    for (uint32_t i : m->indices) ASSERT_LT(i, m->vertex_count());
    EXPECT_EQ(OpenEdges(*m), 0);
    EXPECT_NEAR(SignedVolume(*m), c.volume, c.tolerance);  // positive: faces point outwards
    // Every face's winding agrees with its vertex normals.
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      uint32_t a = m->indices[i], b = m->indices[i + 1], cc = m->indices[i + 2];
      // Left unnormalised, since only the sign of the dot product matters. Its length is twice the
      // triangle's area, so a triangle collapsed at a pole gives nearly zero and no usable
      // direction, and is skipped.
      Vec3 face = Cross(m->positions[b] - m->positions[a], m->positions[cc] - m->positions[a]);
      if (face.SqrLength() < 1e-12f) continue;
      EXPECT_GE(Dot(face, m->normals[a] + m->normals[b] + m->normals[cc]), 0.0f);
    }
  }
}

TEST(Primitives, CountsBoundsParametersAndSharing) {
  auto box = MakePrimitive("box", {.size = {2, 1, 4}});
  // Six faces with four corners each: corners are not shared between faces, so each face keeps its
  // own flat normal.
  EXPECT_EQ(box->vertex_count(), 24u);
  EXPECT_EQ(box->triangle_count(), 12u);
  // Extents are half sizes: a width of 2 gives 1, a depth of 4 gives 2.
  EXPECT_NEAR(box->bounds().extents.x, 1, 1e-5f);
  EXPECT_NEAR(box->bounds().extents.z, 2, 1e-5f);
  EXPECT_EQ(MakePrimitive("plane")->triangle_count(), 2u);
  EXPECT_EQ(MakePrimitive("dodecahedron"), nullptr);
  auto tall = MakePrimitive("cylinder", {.radius = 0.25f, .height = 3});
  EXPECT_NEAR(tall->bounds().extents.y, 1.5f, 1e-5f);
  EXPECT_NEAR(tall->bounds().extents.x, 0.25f, 1e-3f);
  // Equal parameters share one mesh (one instanced batch); different ones do not.
  EXPECT_EQ(SharedPrimitive("box"), SharedPrimitive("box"));
  // The comparison is by pointer, so equal-looking meshes held in separate objects would not pass
  // for shared.
  EXPECT_NE(SharedPrimitive("box"), SharedPrimitive("box", {.size = {1, 2, 1}}));
  EXPECT_EQ(SharedPrimitive("nothing"), nullptr);
}

TEST(MeshMerging, AppendsTransformedPiecesAndKeepsMirroredFacesOutward) {
  auto box = SharedPrimitive("box");
  const MeshPiece pieces[] = {
      {box, Mat4::TRS({0, 0, 0}, Quat::Identity(), {1, 1, 1})},
      {box, Mat4::TRS({3, 0, 0}, Quat::Euler(0, 90, 0), {1, 2, 1})},
      {box, Mat4::TRS({-3, 0, 0}, Quat::Identity(), {-1, 1, 1})},  // mirrored
  };
  auto merged = MergeMeshes(pieces);
  EXPECT_EQ(merged->vertex_count(), 3 * box->vertex_count());
  EXPECT_EQ(merged->triangle_count(), 3 * box->triangle_count());
  EXPECT_EQ(merged->normals.size(), merged->vertex_count());
  EXPECT_EQ(merged->uvs.size(), merged->vertex_count());
  // The second piece is stretched to twice the height and adds 2. Mirroring flips the winding, so
  // unless the merge turns those triangles round the third piece would add -1 and the total would
  // be 2.
  EXPECT_NEAR(SignedVolume(*merged), 1 + 2 + 1, 1e-3f);
  EXPECT_NEAR(merged->bounds().min().x, -3.5f, 1e-5f);
  EXPECT_NEAR(merged->bounds().max().x, 3.5f, 1e-5f);
  EXPECT_NEAR(merged->bounds().max().y, 1.0f, 1e-5f);
  for (const Vec3& n : merged->normals) EXPECT_NEAR(n.Length(), 1, 1e-4f);
  // The mirrored piece's +X face normal now points to −X, out of that box.
  size_t first = 2 * box->vertex_count();
  // Pieces are appended in order, so the third starts at vertex 48. This relies on the box listing
  // its +X face first: x = 0.5 mirrors to -0.5 and lands at -3.5.
  EXPECT_NEAR(merged->normals[first].x, -1, 1e-4f);
  EXPECT_LT(merged->positions[first].x, -3.0f);
}

TEST(Materials, SharedByReferenceCopiedOnWrite) {
  App app;
  auto metal = FindMaterial("metal");
  ASSERT_NE(metal, nullptr);
  Color original = metal->color;
  auto* a = app.scene().CreateObject("a")->AddComponent<MeshRenderer>();
  auto* b = app.scene().CreateObject("b")->AddComponent<MeshRenderer>();
  a->shared_material = b->shared_material = metal;
  EXPECT_FALSE(a->has_own_material());

  // The first call replaces shared_material with a private copy and later calls return that same
  // copy, so the reference stays good until shared_material is assigned again.
  Material& own = a->material();
  own.color = {1, 0, 0, 1};
  EXPECT_TRUE(a->has_own_material());
  EXPECT_EQ(&a->material(), &own);  // the same copy from then on
  EXPECT_EQ(a->shared_material.get(), &own);
  EXPECT_EQ(b->shared_material, metal);
  EXPECT_EQ(metal->color.r, original.r);
  EXPECT_EQ(FindMaterial("metal")->color.g, original.g);

  // Writing the shared one reaches every holder.
  a->shared_material = metal;
  EXPECT_FALSE(a->has_own_material());
  metal->smoothness = 0.33f;
  EXPECT_EQ(b->shared_material->smoothness, 0.33f);
  // The write above went to the very object the other renderer holds, not to a copy, so smoothness
  // is set again before the test goes on.
  metal->smoothness = 0.75f;
  EXPECT_EQ(FindMaterial("no such material"), nullptr);
  EXPECT_NE(FindTexture("checker"), nullptr);
  EXPECT_EQ(FindTexture("../secret"), nullptr);
}

TEST(Templates, MeshAndMaterialFields) {
  App app;
  std::string error;
  auto o = ParseTemplate(R"({"name": "t", "components": [
      {"type": "MeshRenderer", "mesh": {"primitive": "cylinder", "radius": 0.25, "height": 2}, "material": "wood"},
      {"type": "MeshRenderer", "mesh": "box", "material": {"base": "metal", "color": [1, 0, 0]}},
      {"type": "MeshRenderer", "mesh": "box", "material": {"base": "metal", "color": [1, 0, 0]}}]})",
                         "t.json", error);
  ASSERT_NE(o, nullptr) << error;
  auto rs = o->GetComponents<MeshRenderer>();
  ASSERT_EQ(rs.size(), 3u);
  // Extents are half sizes, so the template's height of 2 gives 1.
  EXPECT_NEAR(rs[0]->mesh->bounds().extents.y, 1, 1e-4f);
  EXPECT_EQ(rs[0]->shared_material, FindMaterial("wood"));
  EXPECT_EQ(rs[1]->mesh, SharedPrimitive("box"));
  EXPECT_EQ(rs[1]->shared_material->color.g, 0);
  // Fields the inline material does not name come from its base.
  EXPECT_EQ(rs[1]->shared_material->metallic, FindMaterial("metal")->metallic);
  EXPECT_EQ(rs[1]->shared_material, rs[2]->shared_material);  // equal inline materials are one

  // An unknown primitive, a number for size, an unknown material and a word for a colour: each
  // must fail the whole template instead of falling back to a default.
  const char* bad[] = {
      R"({"name": "t", "components": [{"type": "MeshRenderer", "mesh": "blob"}]})",
      R"({"name": "t", "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": 3}}]})",
      R"({"name": "t", "components": [{"type": "MeshRenderer", "material": "unobtainium"}]})",
      R"({"name": "t", "components": [{"type": "MeshRenderer", "material": {"base": "metal", "color": "red"}}]})",
  };
  for (const char* json : bad) EXPECT_EQ(ParseTemplate(json, "bad.json", error), nullptr) << json;
}

TEST(CameraProjection, WorldToScreenAndBackThroughTheRay) {
  App app;
  Object* o = app.scene().CreateObject("cam");
  o->set_tag("MainCamera");
  o->SetPosition({1, 2, -3});
  o->SetRotation(Quat::Euler(15, 30, 0));
  auto* cam = o->AddComponent<Camera>();
  cam->SetTargetSize(640, 480);
  EXPECT_EQ(Camera::main(), cam);

  // The point straight ahead lands in the middle at its distance.
  Vec3 ahead = o->position() + o->forward() * 7;
  Vec3 s = cam->WorldToScreenPoint(ahead);
  EXPECT_NEAR(s.x, 320, 1e-2f);
  EXPECT_NEAR(s.y, 240, 1e-2f);
  // Screen z is the distance in front of the camera in world units, not a normalised depth, which
  // is what lets ScreenToWorldPoint undo the projection.
  EXPECT_NEAR(s.z, 7, 1e-3f);

  for (Vec3 world : {Vec3{2, 3, 5}, Vec3{-4, 0, 8}, Vec3{1, 2.5f, 0}}) {
    Vec3 screen = cam->WorldToScreenPoint(world);
    ASSERT_GT(screen.z, 0);
    Camera::Ray ray = cam->ScreenPointToRay(screen);
    EXPECT_NEAR(ray.direction.Length(), 1, 1e-4f);
    // The world point lies on the ray.
    Vec3 to = world - ray.origin;
    float along = Dot(to, ray.direction);
    EXPECT_GT(along, 0);
    // Subtracting the part along the ray leaves the perpendicular offset. This needs the
    // unit-length direction checked above.
    EXPECT_LT((to - ray.direction * along).Length(), 1e-3f);
    Vec3 back = cam->ScreenToWorldPoint(screen);
    EXPECT_LT((back - world).Length(), 1e-3f);
  }
  // Up on screen is up in the world, right is right.
  Vec3 up = cam->WorldToScreenPoint(ahead + o->up());
  Vec3 right = cam->WorldToScreenPoint(ahead + o->right());
  EXPECT_GT(up.y, 240);
  EXPECT_GT(right.x, 320);
  // A point behind the camera gets a negative z; its x and y alone do not tell it from one in
  // front.
  EXPECT_LT(cam->WorldToScreenPoint(o->position() - o->forward()).z, 0);
}

TEST(Particles, EmitPlayStopAndLiveOnAfterStop) {
  App app;
  Object* o = app.scene().CreateObject("fx");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->Clear();  // it started playing when it woke
  ps->emission_rate = 100;
  ps->start_lifetime = 1;
  ps->start_speed = 2;
  // Clear has also ended the emission begun on waking, so the counts below start from zero.
  EXPECT_FALSE(ps->is_emitting());
  ps->Emit(5);
  EXPECT_EQ(ps->particle_count(), 5u);
  ps->Play();
  ps->Simulate(0.1f);
  // The burst of 5 plus 100 per second for 0.1 s, which is 10 more.
  EXPECT_EQ(ps->particle_count(), 15u);
  ps->Stop();
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particle_count(), 15u);  // stopped: no new ones, the old ones live on
  EXPECT_TRUE(ps->IsAlive());
  // They moved along the emitter's forward axis and faded toward the end colour.
  for (const Particle& p : ps->particles()) EXPECT_GT(p.position.z, 0.5f);
  EXPECT_LT(ps->ColorOf(ps->particles()[0]).a, 0.5f);
  // By now each particle is at least 1.1 s old, past its lifetime of 1. IsAlive turns false only
  // with emission stopped and no particle left.
  ps->Simulate(0.6f);
  EXPECT_EQ(ps->particle_count(), 0u);
  EXPECT_FALSE(ps->IsAlive());
  ps->max_particles = 3;
  ps->Emit(10);
  // Emit stops at max_particles: of the 10 asked for, 3 are made.
  EXPECT_EQ(ps->particle_count(), 3u);
}

}  // namespace
}  // namespace bm
