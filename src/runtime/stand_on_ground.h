#pragma once
// Puts a world object on the ground below it when the scene starts: scene files place camps, turrets
// and holders by their x and z, and the land under them decides their height.

#include "platform/scene/component.h"

namespace bm {

class stand_on_ground : public Component {
 public:
  float offset = 0;  ///< height above the ground
  void Start() override;
};

}  // namespace bm
