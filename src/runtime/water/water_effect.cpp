/*
 * Keeps a block's splash on the water surface and switches it with the block's `in_water` flag.
 * Awake gathers the handles once; Update reads them again each frame and copes with any that are
 * empty.
 */
#include "runtime/water/water_effect.h"

#include "platform/audio/audio.h"
#include "platform/render/particle_system.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/water/floating_object.h"
#include "runtime/water/water_volume.h"

namespace bm {

void water_effect::Awake() {
  root_obj = object()->GetComponentInParent<floating_object>();
  parts = object()->GetComponent<ParticleSystem>();
  sound_ = object()->GetComponent<AudioSource>();
  if (Scene* s = scene()) water = water_volume::Find(*s);
}

void water_effect::Update(float /*dt*/) {
  Object& o = *object();
  // Cancels the turn inherited from the block, so the splash stays upright while the block rolls.
  o.SetRotation(Quat::Identity());
  ParticleSystem* p = parts.Get();
  floating_object* f = root_obj.Get();
  water_volume* w = water.Get();
  if (!p) return;
  // A missing block or missing water is handled like being out of the water.
  if (!f || !w || !f->in_water) {
    if (p->is_emitting()) p->Stop();
    return;
  }
  Vec3 block = f->object()->position();
  pos = {block.x, w->level() + kSplashHeight, block.z};
  o.SetPosition(pos);
  // Checking first keeps the effect and its sound from being restarted on every frame in the
  // water.
  if (!p->is_emitting()) {
    p->Play();
    if (AudioSource* a = sound_.Get()) a->Play();
  }
}

BM_REGISTER(runtime_water_effect) { RegisterComponent<water_effect>("water_effect"); }

}  // namespace bm
