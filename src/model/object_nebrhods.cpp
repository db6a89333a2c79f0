#include "model/object_nebrhods.h"

#include <algorithm>

#include "model/creation.h"
#include "platform/app/scheduler.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {
constexpr float kScanRadius = 0.1f;
}

void object_nebrhods::Start() {
  // A block made this frame looks for its neighbours once every block of the frame exists.
  Scheduler::Current().EndOfFrame([this] { GetNebrhoods(); }, this);
}

void object_nebrhods::OnDestroy() {
  if (creation* c = creation::Of(object()->parent())) c->RemoveCreationBlock(*object());
}

std::function<bool(Object&, Object&)> object_nebrhods::on_moving_part;

void object_nebrhods::GetNebrhoods() {
  if (marked_for_destroy()) return;  // a preview's copy, removed in the frame it was made
  Object* self = object();
  creation* myc = creation::Of(self);
  PhysicsWorld& world = scene()->Service<PhysicsWorld>();
  // (new blocks join the physics before the next query at their current pose)
  std::vector<Collider*> found;
  for (anhor* a : self->GetComponentsInChildren<anhor>()) {
    // Anchors of a joint block's moving part are that part's attachment points, not the block's: a
    // block standing on the moving part links to it through its own scan, as when it is placed later.
    if (on_moving_part && on_moving_part(*a->object(), *self)) continue;
    auto near = world.OverlapSphere(a->object()->position(), kScanRadius);
    found.insert(found.end(), near.begin(), near.end());
  }
  if (scan_self) {
    auto near = world.OverlapSphere(self->position(), kScanRadius);
    found.insert(found.end(), near.begin(), near.end());
  }
  for (Collider* c : found) {
    Object* o = c->object();
    if (o == self || o->GetComponent<anhor>()) continue;
    CheckColleder(*c, myc);
  }
}

void object_nebrhods::CheckColleder(Component& collider, creation* myc) {
  Object* o = collider.object();
  creation* other = creation::Of(o);
  if (auto* n = o->GetComponent<object_nebrhods>()) {
    if (!n->can_attach) return;
    AddNewNebrhood(o, myc, other);
    n->AddNewNebrhood(object(), other, myc);
  } else {
    AddNewNebrhood(o, myc, other);
  }
}

void object_nebrhods::AddNewNebrhood(Object* g, creation* my, creation* other) {
  if (!g || my != other || Has(g)) return;
  nebrhoods.emplace_back(g);
}

void object_nebrhods::RemoveNebrhood(Object* g) {
  nebrhoods.erase(
      std::remove_if(nebrhoods.begin(), nebrhoods.end(), [g](const Handle<Object>& h) { return h.Get() == g; }),
      nebrhoods.end());
}

bool object_nebrhods::Has(const Object* g) const {
  return std::any_of(nebrhoods.begin(), nebrhoods.end(), [g](const Handle<Object>& h) { return h.Get() == g; });
}

BM_REGISTER(model_object_nebrhods) {
  RegisterComponent<anhor>("anhor");
  RegisterComponent<object_nebrhods>("object_nebrhods")
      .Field("scan_self", &object_nebrhods::scan_self)
      .Field("mass", &object_nebrhods::mass)
      .Field("can_attach", &object_nebrhods::can_attach)
      .Operation("GetNebrhoods", &object_nebrhods::GetNebrhoods);
}

}  // namespace bm
