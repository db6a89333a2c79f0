// Combat per frame: 200 cannon balls in flight with their hit tests (trigger contacts with the walls
// they pass, proximity searches), and 50 burning receivers with their flames, each beside an idle frame
// of the same scene (the same walls and receivers, nothing flying or burning).

#include <benchmark/benchmark.h>

#include <vector>

#include "combat/damage.h"
#include "combat/weapons.h"
#include "platform/app/app.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "ratio.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kBalls = 200;
constexpr int kBurning = 50;

/// A range: a floor, walls every 8 units across the balls' way (no receivers: balls touch them,
/// search around and fly on), and a row of 50 receivers to the side, each with its flames.
struct Range {
  bm::App app;
  std::vector<bm::creation_damage*> receivers;
  std::vector<bm::Handle<bm::Object>> balls;

  Range() {
    bm::Scene& s = app.scene();
    auto box = [&](bm::Vec3 at, bm::Vec3 size) {
      bm::Object* o = s.CreateObject("box");
      o->SetPosition(at);
      o->AddComponent<bm::BoxCollider>()->size = size;
      return o;
    };
    box({0, -0.5f, 0}, {400, 1, 400});
    for (int i = 1; i <= 5; ++i) box({0, 5, i * 8.0f}, {60, 10, 1});
    for (int i = 0; i < kBurning; ++i) {
      bm::Object* o = box({40, 0.5f, i * 2.0f - 50}, {1.5f, 1, 1.5f});
      bm::Object* fire = s.CreateObject("fire", o);
      fire->SetActive(false);
      auto* flames = fire->AddComponent<bm::ParticleSystem>();
      flames->play_on_awake = false;
      flames->emission_rate = 40;
      auto* r = o->AddComponent<bm::creation_damage>();
      r->Init(false);
      r->health = 1 << 30;
      r->flame_damage = 1;
      r->can_fired = true;
      r->flames_parts = flames;
      receivers.push_back(r);
    }
    app.RunFrames(2, kFrame);
  }

  void Fire() {
    bm::Object* ball = bm::Prefab("combat_cannon_ball");
    for (int i = 0; i < kBalls; ++i) {
      bm::Vec3 at{float(i % 20) * 2.5f - 25, 1 + float(i / 20) * 0.8f, 0};
      balls.emplace_back(app.scene().Instantiate(*ball, at, bm::Quat::Identity()));
    }
    for (auto& b : balls) b->GetComponent<bm::bullet_damage>()->destroy = false;
  }
  /// The balls back at the start line (they have crossed the walls by then).
  void Rewind() {
    for (auto& b : balls) {
      bm::Vec3 p = b->position();
      b->SetPosition({p.x, p.y, 0});
    }
  }
  void Ignite() {
    for (auto* r : receivers) r->AddDamage(bm::Damage(0, true));
  }
};

void BM_CombatIdleFrame(benchmark::State& state) {
  Range range;
  for (auto _ : state) range.app.RunFrames(1, kFrame);
}
BENCHMARK(BM_CombatIdleFrame)->Unit(benchmark::kMicrosecond);

void BM_Combat200ProjectilesInFlight(benchmark::State& state) {
  Range range;
  range.Fire();
  int frames = 0;
  for (auto _ : state) {
    range.app.RunFrames(1, kFrame);
    if (++frames % 80 == 0) {  // 40 units: past the last wall
      state.PauseTiming();
      range.Rewind();
      state.ResumeTiming();
    }
  }
  int alive = 0, touched = 0;
  for (auto& b : range.balls) {
    alive += static_cast<bool>(b);
    touched += b && !b->GetComponent<bm::bullet_damage>()->can_damage;
  }
  if (alive != kBalls) state.SkipWithError("a ball was lost");
  state.counters["balls_that_touched_a_wall"] = touched;
}
BENCHMARK(BM_Combat200ProjectilesInFlight)->Unit(benchmark::kMicrosecond);

void BM_Combat50ReceiversBurning(benchmark::State& state) {
  Range range;
  range.Ignite();
  range.app.RunFrames(60, kFrame);  // flames at their full size
  for (auto _ : state) range.app.RunFrames(1, kFrame);
  if (!range.receivers[0]->is_in_fire) state.SkipWithError("not burning");
}
BENCHMARK(BM_Combat50ReceiversBurning)->Unit(benchmark::kMicrosecond);

BM_RATIO(BM_Combat200ProjectilesInFlight, BM_CombatIdleFrame);
BM_RATIO(BM_Combat50ReceiversBurning, BM_CombatIdleFrame);

}  // namespace
