#include "runtime/blocks/sensor_button.h"

#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/io/log.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/blocks/block_body.h"
#include "runtime/custom_button.h"

namespace bm {

void sensor_button::Awake() {
  cb = object()->GetComponent<custom_button>();
  if (custom_button* c = cb.Get()) {
    c->button_data->is_sensor = true;
    c->sb = this;
  }
  if (Object* l = object()->Find("line")) line = l->GetComponent<LineRenderer>();
}

void sensor_button::Start() { TakeRecord(); }

void sensor_button::TakeRecord() {
  // Only a block of a creation owns a control (not a placement preview or a catalogue icon).
  custom_button* c = cb.Get();
  creation* cr = object()->GetComponentInParent<creation>();
  auto* ident = object()->GetComponent<obj_id>();
  if (taken_ || !c || !cr || !ident || ident->id.empty()) return;
  taken_ = true;
  for (const auto& d : cr->record().custom_buttons)
    if (d && d->is_sensor && d->sensor_obj_id.str() == ident->id) {
      c->button_data = d;  // a rebuilt sensor takes its stored control back
      return;
    }
  // A control still being made: set up before the record takes it.
  c->button_data->is_sensor = true;
  c->button_data->sensor_obj_id = NString(ident->id);
  cr->AddControl(c->button_data);
}

void sensor_button::Init(creation* root) {
  TakeRecord();
  if (custom_button* c = cb.Get()) c->Init("move", root, false);
  inited = true;
}

Object& sensor_button::Eye() const {
  if (LineRenderer* l = line.Get()) return *l->object();
  return *object();
}

void sensor_button::Update(float /*dt*/) {
  Object& eye = Eye();
  Vec3 from = eye.position();
  Vec3 dir = object()->forward();
  if (LineRenderer* l = line.Get()) {
    Vec3 ends[2] = {from, from + dir * ray_length};
    l->use_world_space = true;
    l->SetPositions(ends);
  }
  custom_button* c = cb.Get();
  if (!inited || !c) return;
  if (scene()->Service<PhysicsWorld>().Raycast(from, dir, &hit, ray_length)) {
    if (is_switch && is_on) {
      is_on = false;
      c->Stop();
    }
    if (!is_on) {
      is_on = true;
      c->Move();
    }
  } else if (!is_switch && is_on) {
    is_on = false;
    c->Stop();
  }
}

void sensor_button::OnDestroy() {
  // A removed sensor takes its control out of its creation's record; a creation going as a whole (or
  // rebuilt from its record) keeps the record as it is.
  custom_button* c = cb.Get();
  creation* cr = object()->GetComponentInParent<creation>();
  if (!c || !cr || !c->button_data || cr->object()->destroy_pending()) return;
  if (cr->HasControl(*c->button_data)) cr->RemoveControl(*c->button_data);
}

BM_REGISTER(runtime_sensor_button) {
  RegisterComponent<sensor_button>("sensor_button")
      .Field("ray_length", &sensor_button::ray_length)
      .Field("is_switch", &sensor_button::is_switch);
  RegisterBlockStep<sensor_button>(assembly_order::kSensors, "sensor_button",
                                   [](sensor_button& s, creation& c) { s.Init(&c); });
}

}  // namespace bm
