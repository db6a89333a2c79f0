#pragma once
// Buttons of the catalogue: an entry selects its block, a category button opens its list.

#include "platform/scene/component.h"

namespace bm {

class obj_select_button : public Component {
 public:
  int obj_index = 0;
  void Click();
};

class category_button : public Component {
 public:
  int category_index = 0;
  void Click();
};

}  // namespace bm
