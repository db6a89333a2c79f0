// Particles that meet the world's colliders: where they hit, what they hit, and what becomes of them.

#include <gtest/gtest.h>

#include "platform/app/app.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene.h"

namespace bm {
namespace {

// Both pointers lead into the scene, so a Stream is of use only while the App behind that scene
// lives.
struct Stream {
  ParticleSystem* p;
  Object* wall;
  int reported = 0;
};

/// A stream along +z at 10 m/s towards a wall 3 m ahead (its face at z = 2.5).
Stream MakeStream(Scene& s, bool collide, float bounce) {
  Object* wall = s.CreateObject("wall");
  wall->SetPosition({0, 0, 3});
  wall->AddComponent<BoxCollider>()->size = {4, 4, 1};
  Object* trigger = s.CreateObject("zone");  // triggers are passed through
  trigger->SetPosition({0, 0, 1.5f});
  auto* t = trigger->AddComponent<BoxCollider>();
  // The zone fills z = 1.25 to 1.75, right across the stream. A particle stopping there would fail
  // the check for hits at z = 2.5.
  t->size = {4, 4, 0.5f};
  t->is_trigger = true;
  auto* p = s.CreateObject("stream")->AddComponent<ParticleSystem>();
  p->start_speed = 10;
  p->shape = ParticleShape::Point;
  p->emission_rate = 30;
  // Longer than either test runs, so no particle is lost to old age.
  p->start_lifetime = 2;
  p->collision = collide;
  p->collision_bounce = bounce;
  return {p, wall};
}

TEST(ParticleCollision, ParticlesStopAtTheFirstSolidColliderAndSayWhatTheyHit) {
  App app;
  Stream st = MakeStream(app.scene(), true, 0);
  int reported = 0;
  Object* hit_object = nullptr;
  st.p->on_collision = [&](const ParticleHit& h) {
    ++reported;
    hit_object = h.object.Get();
    EXPECT_NEAR(h.point.z, 2.5f, 1e-3f);
    EXPECT_LT(h.normal.z, -0.99f);
  };
  app.RunSeconds(1, 1 / 60.0f);
  EXPECT_EQ(hit_object, st.wall);
  // The wall is 0.25 s away at 10 m/s, which leaves 0.75 s at 30 particles a second: about 22
  // hits.
  EXPECT_GT(reported, 15);
  for (const Particle& q : st.p->particles()) EXPECT_LT(q.position.z, 2.5f) << "none gets through";
}

TEST(ParticleCollision, BouncingParticlesComeBackAndWithoutCollisionTheyPassThrough) {
  for (bool collide : {true, false}) {
    App app;
    Stream st = MakeStream(app.scene(), collide, 0.5f);
    // Without the wall in the way the first particles get 6 m in this time, well past its far face
    // at 3.5. With it, they have turned back after 0.25 s.
    app.RunSeconds(0.6f, 1 / 60.0f);
    int back = 0, beyond = 0;
    for (const Particle& q : st.p->particles()) {
      back += q.velocity.z < 0;
      beyond += q.position.z > 3.5f;
    }
    if (collide) {
      EXPECT_GT(back, 0);
      EXPECT_EQ(beyond, 0);
      for (const Particle& q : st.p->particles()) {
        if (q.velocity.z < 0) {
          // 10 m/s times the bounce of 0.5, with the sign reversed.
          EXPECT_NEAR(q.velocity.z, -5, 0.01f) << "half its speed, back";
        }
      }
    } else {
      EXPECT_EQ(back, 0);
      EXPECT_GT(beyond, 0);
      EXPECT_TRUE(st.p->hits().empty());
    }
  }
}

}  // namespace
}  // namespace bm
