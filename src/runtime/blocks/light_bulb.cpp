/*
 * Shows or hides the lamp's three named children as its command level crosses 0.1.
 */
#include "runtime/blocks/light_bulb.h"

#include <cmath>

#include "platform/scene/object.h"
#include "platform/scene/registry.h"

namespace bm {

void light_bulb::Awake() {
  volume_lit = object()->Find("volume");
  bulb = object()->Find("bulb");
  light = object()->Find("light");
  // Assumes the children start out shown: a first level of 0 hides them, while a first level of 1
  // changes nothing.
  is_on = true;
}

void light_bulb::SetLit(float i) {
  bool want = std::fabs(i) > 0.1f;
  if (want == is_on) return;
  is_on = want;
  for (Object* o : {volume_lit.Get(), bulb.Get(), light.Get()})
    if (o) o->SetActive(is_on);
}

BM_REGISTER(runtime_light_bulb) {
  RegisterComponent<light_bulb>("light_bulb").Operation("SetLit", &light_bulb::SetLit);
}

}  // namespace bm
