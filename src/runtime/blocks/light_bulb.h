#pragma once
// A lamp: its light volume (child "volume"), lit bulb (child "bulb") and glow (child "light", where the
// scene's point light sits) are shown while it is on. It follows its control's level, so a lamp with a
// control is dark until the control is pressed; one without keeps its template look.

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class light_bulb : public Component {
 public:
  bool is_on = true;
  Handle<Object> volume_lit, bulb, light;

  void Awake() override;
  /// On above 0.1, off at or below; missing children are skipped.
  void SetLit(float i);
};

}  // namespace bm
