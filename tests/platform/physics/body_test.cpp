#include <cmath>

#include "platform/physics/physics_fixture.h"

namespace bm::test {
namespace {

using BodyTest = PhysicsTest;

TEST_F(BodyTest, DroppedBoxComesToRestOnTheFloorWithoutSinkingOrJitter) {
  Floor();
  RigidBody* box = Box("box", {0, 3, 0});
  Seconds(2);
  float y = box->object()->position().y;
  EXPECT_NEAR(y, 0.5f, 0.01f);
  float lo = y, hi = y;
  for (int i = 0; i < 50; ++i) {
    Steps(1);
    lo = std::min(lo, box->object()->position().y);
    hi = std::max(hi, box->object()->position().y);
  }
  EXPECT_LT(hi - lo, 0.001f);
  EXPECT_NEAR(box->object()->position().y, 0.5f, 0.01f);
}

TEST_F(BodyTest, TheAppsFixedStepMovesBodies) {
  RigidBody* ball = Ball("ball", {0, 10, 0});
  app.RunSeconds(1, 0.02f);
  // Free fall for about one second: 4.9 m.
  EXPECT_NEAR(ball->object()->position().y, 10 - 0.5f * 9.81f, 0.25f);
  EXPECT_NEAR(ball->velocity().y, -9.81f, 0.3f);
}

}  // namespace
}  // namespace bm::test
