#pragma once
// The seeker of a homing rocket rack: when the weapon starts firing, and every second while it fires,
// it picks the nearest receiver ahead of the block that is not part of its own creation and hands it to
// the block's weapons with "SetTarget" (the cannon passes it on to every rocket it launches).

#include "platform/scene/component.h"

namespace bm {

class target_finder : public Component {
 public:
  float radius = 80;     ///< how far it looks
  float max_angle = 60;  ///< degrees off the block's forward axis
  float scan_time = 1;   ///< s between two looks while firing

  void Fire();
  void StopFire() { firing_ = false; }
  void Update(float dt) override;
  /// The receiver it would pick now, or none.
  Object* Scan() const;

 private:
  bool firing_ = false;
  float timer_ = 0;
  void Look();
};

}  // namespace bm
