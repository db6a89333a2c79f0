#pragma once
// Splashes of a floating block: a particle effect on a child of the block that, while the block is in
// the water, rides the surface under it (at the block's x and z, a little above the water level) and
// emits, with the "splash" sound of its sound source as it starts; out of the water it stops emitting
// (the drops already out fall on).

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class AudioSource;
class ParticleSystem;
class floating_object;
class water_volume;

class water_effect : public Component {
 public:
  Handle<water_volume> water;
  Handle<ParticleSystem> parts;
  Handle<floating_object> root_obj;
  /// Where it was put last.
  Vec3 pos;

  void Awake() override;
  void Update(float dt) override;

 private:
  Handle<AudioSource> sound_;
};

/// How high above the surface splashes start.
inline constexpr float kSplashHeight = 0.1f;

}  // namespace bm
