#pragma once
// An entry of paint mode's used-colours list: tapping it makes its colour the paint colour.

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class used_colors_button : public Component {
 public:
  Color used_color{1, 1, 1, 1};
  /// Stores the colour and tints the entry's "ico" image with it.
  void Init(Color c);
  void Click();
};

}  // namespace bm
