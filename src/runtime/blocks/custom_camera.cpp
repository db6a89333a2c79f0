/*
 * Switches the view between a block's own camera and the main one by enabling and disabling
 * cameras across the scene. Awake finds the camera and underwater effect below the block and turns
 * both off; ActivateCamera then turns command levels into single switches. Update notices when
 * something else has disabled the camera and clears the block's state to match.
 */
#include "runtime/blocks/custom_camera.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {
Component* UnderwaterEffectBelow(const Object& o) {
  for (const auto& c : o.components())
    if (c && c->type() && c->type()->name == "underwater_effect") return c.get();
  for (size_t i = 0; i < o.child_count(); ++i)
    if (Component* c = UnderwaterEffectBelow(*o.child(i))) return c;
  return nullptr;
}
}  // namespace

void custom_camera::Awake() {
  self_camera = object()->GetComponentInChildren<Camera>(true);
  // The block's camera draws only once it is switched to.
  if (Camera* c = self_camera.Get()) c->set_enabled(false);
  ue = UnderwaterEffectBelow(*object());
  if (Component* u = ue.Get()) u->set_enabled(false);
}

void custom_camera::SetEnable(bool b) {
  active_camera = b;
  if (Component* u = ue.Get()) u->set_enabled(b);
}

void custom_camera::Update(float /*dt*/) {
  // Whatever switched its camera off (leaving play, another camera block) ended its view.
  Camera* c = self_camera.Get();
  if (active_camera && (!c || !c->enabled())) SetEnable(false);
}

void custom_camera::ActivateCamera(float d) {
  float m = std::fabs(d);
  // `can` stays true while a press is held, so a press switches once: levels 0, 1, 1, 0, 1 switch
  // on the second and fifth calls. A level of exactly 0.1 leaves it as it was.
  if (can && m < 0.1f) {
    can = false;
    return;
  }
  if (can || m <= 0.1f) return;
  can = true;
  Scene& s = *scene();
  if (active_camera) {
    ActivateMainCameraView(s);
    return;
  }
  for (Camera* c : s.FindObjectsOfType<Camera>(true)) c->set_enabled(false);
  for (custom_camera* b : s.FindObjectsOfType<custom_camera>(true)) b->SetEnable(false);
  // Must follow both loops, which switch off this block's camera and clear its active_camera too.
  if (Camera* c = self_camera.Get()) c->set_enabled(true);
  active_camera = true;
  // Its underwater effect stays off.
  if (Component* u = ue.Get()) u->set_enabled(false);
}

void ActivateMainCameraView(Scene& s) {
  for (Camera* c : s.FindObjectsOfType<Camera>(true)) c->set_enabled(false);
  for (custom_camera* b : s.FindObjectsOfType<custom_camera>(true)) b->SetEnable(false);
  if (Object* main = s.FindWithTag("MainCamera"))
    for (Camera* c : main->GetComponentsInChildren<Camera>(true)) c->set_enabled(true);
}

BM_REGISTER(runtime_custom_camera) {
  RegisterComponent<custom_camera>("custom_camera")
      .Operation("ActivateCamera", &custom_camera::ActivateCamera)
      .Operation("SetEnable", &custom_camera::SetEnable);
}

}  // namespace bm
