#pragma once
// Shows or hides a set of objects; screen animations call it (the paint palette opening and closing).

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class panel_switch : public Component {
 public:
  std::vector<Handle<Object>> targets;
  void Show() { Set(true); }
  void Hide() { Set(false); }
  void Set(bool shown) {
    for (auto& t : targets)
      if (Object* o = t.Get()) o->SetActive(shown);
  }
};

}  // namespace bm
