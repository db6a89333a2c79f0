#pragma once
// The inside of the water: on the water's trigger volume. A collider that comes in tells the
// components of its own object that they are in the water (the named message "SetInWater" with
// true: floating blocks, thrusters); one that goes out tells them false.

#include "platform/scene/component.h"

namespace bm {

class water_trigger : public Component {
 public:
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace bm
