// What a player hears of the weapons, rendered through the loopback output with the game loop: the
// cannon's shot when it fires (not before), the beam's hum and the flame's roar while they fire (not
// after), an explosion.

#include <gtest/gtest.h>

#include "combat/combat_fixture.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_test_util.h"
#include "platform/scene/template.h"

namespace bm::test {
namespace {

constexpr int kRate = 44100;
constexpr float kFrameTime = 0.02f;
constexpr int kFrameSamples = 882;  // kRate × kFrameTime

class WeaponSoundTest : public CombatTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Audio::OpenLoopback(kRate));
    std::string error;
    ASSERT_TRUE(blocks.LoadFolder(io::AssetsFolder() / "objs", error)) << error;
    scene().CreateObject("ears")->AddComponent<AudioListener>();
  }
  void TearDown() override { Audio::Close(); }

  void RunFor(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrameTime) {
      app.Frame(kFrameTime);
      std::vector<float> part = Audio::Render(kFrameSamples);
      mix.insert(mix.end(), part.begin(), part.end());
    }
  }
  /// Loudness of the last `seconds` rendered.
  float LastLevel(float seconds) const {
    int to = static_cast<int>(mix.size() / 2), from = std::max(0, to - static_cast<int>(seconds * kRate));
    return audio_test::Rms(mix, 0, from, to);
  }
  Object* Block(const char* name, Vec3 at) {
    Object* t = blocks.Find(name);
    return t ? scene().Instantiate(*t, at, Quat::Identity()) : nullptr;
  }

  TemplateStore blocks;
  std::vector<float> mix;
};

TEST_F(WeaponSoundTest, TheCannonIsHeardWhenItShootsAndNotBefore) {
  Object* gun = Block("cannon", {0, 0, 3});
  ASSERT_NE(gun, nullptr);
  RunFor(0.1f);
  SendMessage(*gun, "Move", 1.0f);  // as its control does
  RunFor(0.5f);                     // the first shot comes after 0.6 s
  EXPECT_LT(LastLevel(0.4f), 0.002f);
  RunFor(0.3f);
  EXPECT_GT(LastLevel(0.25f), 0.02f) << "bang";
}

TEST_F(WeaponSoundTest, TheBeamHumsWhileItFiresAndFallsSilentWhenItStops) {
  Object* beam = Block("beam_weapon", {0, 0, 3});
  ASSERT_NE(beam, nullptr);
  RunFor(0.1f);
  SendMessage(*beam, "Move", 1.0f);
  RunFor(1);
  EXPECT_GT(LastLevel(0.4f), 0.02f) << "the hum after the start";
  SendMessage(*beam, "Stop");
  RunFor(0.3f);
  EXPECT_LT(LastLevel(0.2f), 0.002f);
}

TEST_F(WeaponSoundTest, TheFlamethrowerRoarsWhileItFires) {
  Object* flame = Block("flamethrower", {0, 0, 3});
  ASSERT_NE(flame, nullptr);
  RunFor(0.2f);
  EXPECT_LT(LastLevel(0.2f), 0.002f);
  SendMessage(*flame, "Move", 1.0f);
  RunFor(0.5f);
  EXPECT_GT(LastLevel(0.4f), 0.02f);
  SendMessage(*flame, "Stop");
  RunFor(0.3f);
  EXPECT_LT(LastLevel(0.2f), 0.002f);
}

TEST_F(WeaponSoundTest, AnExplosionIsHeardWhereItAppears) {
  RunFor(0.1f);
  EXPECT_LT(LastLevel(0.1f), 0.002f);
  scene().Instantiate(*Prefab("combat_explosion"), {0, 0, 4}, Quat::Identity());
  RunFor(0.5f);
  EXPECT_GT(LastLevel(0.5f), 0.05f);
}

}  // namespace
}  // namespace bm::test
