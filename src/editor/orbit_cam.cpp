#include "editor/orbit_cam.h"

#include "editor/constructor.h"
#include "editor/render_glue.h"
#include "editor/ui_glue.h"
#include "platform/input/input.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

void orbit_cam::Awake() {
  angle_vector = object()->euler_angles();
  if (angle_vector.x > 180) angle_vector.x -= 360;  // pitch is kept as a signed angle
  if (!cam) cam = object()->Find("Camera");
  if (Object* c = cam.Get()) cam_local_pos = c->local_position();
  cam_pos = object()->position();
  if (!cons) cons = scene()->FindObjectOfType<constructor>(true);
  // The accumulated angles are what speed_rotation scales.
  if (speed_rotation != 0) angle_vector = angle_vector / speed_rotation;
}

bool orbit_cam::GizmoMoved() const {
  constructor* c = cons.Get();
  return c && c->gizmo_moved;
}

void orbit_cam::Update(float dt) {
  if (GizmoMoved()) return;
  Orbit(dt);
  Zoom();
}

void orbit_cam::FixedUpdate(float dt) {
  if (GizmoMoved()) return;
  Move(dt);
}

void orbit_cam::Orbit(float dt) {
  if (Input::GetMouseButton(1)) {
    angle_vector.x -= Input::GetAxis("Mouse Y");
    angle_vector.y += Input::GetAxis("Mouse X");
  }
  int n = Input::touch_count();
  if (n == 1) {
    Touch t = Input::GetTouch(0);
    if (PointerOverUi(t.finger_id)) {
      can_root = false;
    } else if (can_root) {
      angle_vector.x -= t.delta_position.y * dt;
      angle_vector.y += t.delta_position.x * dt;
    }
  } else if (n == 0) {
    can_root = true;
  }
  angle_vector.x = Clamp(angle_vector.x, -max_x, max_x);
  object()->SetEulerAngles(angle_vector * speed_rotation);
}

void orbit_cam::Zoom() {
  Object* c = cam.Get();
  if (!c) return;
  float z = c->local_position().z;
  z += Input::mouse_scroll_delta().y;
  if (Input::touch_count() == 2) {
    Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
    if (b.phase == TouchPhase::Began) old_touch_dist = (a.position - b.position).Length();
    float dot = a.delta_position.x * b.delta_position.x + a.delta_position.y * b.delta_position.y;
    if (dot < 0) {
      float d = (a.position - b.position).Length();
      if (d > 0 && old_touch_dist > 0) z = z * old_touch_dist / d;
      old_touch_dist = d;
    }
  }
  if (z > 0) z = 0;
  c->SetLocalPosition({cam_local_pos.x, cam_local_pos.y, z});
}

void orbit_cam::Move(float dt) {
  if (Input::GetMouseButton(2)) {
    input_vector = {-Input::GetAxis("Mouse X") * input_sensetivity, -Input::GetAxis("Mouse Y") * input_sensetivity, 0};
    cam_pos += object()->TransformDirection(input_vector) * cam_move_speed * dt;
  }
  if (Input::touch_count() == 2) {
    Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
    // Fingers moving together pan (a dot product of their movements above 0.8).
    float dot = a.delta_position.x * b.delta_position.x + a.delta_position.y * b.delta_position.y;
    if (dot > 0.8f) {
      input_vector = {-a.delta_position.x * touch_sensetivity, -a.delta_position.y * touch_sensetivity, 0};
      cam_pos += object()->TransformDirection(input_vector) * cam_move_speed * dt;
    }
  }
  if (folow)
    if (Object* t = target.Get()) cam_pos = t->position();
  float t = Clamp01(cam_move_speed * dt);
  object()->SetPosition(Lerp(object()->position(), cam_pos, t));
}

void orbit_cam::SetFolow(Object* new_target, bool f) {
  target = new_target;
  folow = f;
}

bool FollowWorldPoint(Object* target, Object* root_rect, Object* self, Vec3& screen_pos, Vec2& pos_in_rect) {
  if (!target || !root_rect || !self) return false;
  if (!WorldToScreenPoint(target->position(), screen_pos)) return false;
  Vec2 local;
  if (!ScreenToRectLocal(root_rect, {screen_pos.x, screen_pos.y}, local)) return false;
  pos_in_rect = local;
  SetUiAnchoredPosition(self, local);
  return true;
}

void ui_folower::Init(Object* t, Object* rect) {
  folow_target = t;
  root_rect = rect;
  if (!self_rect) self_rect = object();
}

void ui_folower::LateUpdate(float) {
  if (!self_rect) self_rect = object();
  FollowWorldPoint(folow_target.Get(), root_rect.Get(), self_rect.Get(), screen_pos, pos_in_rect);
}

void indicator::ChangeDirection(int d) {
  if (d > 0) SetRendererMaterial(object(), right_material);
  else if (d < 0) SetRendererMaterial(object(), left_material);
}

BM_REGISTER(editor_orbit_cam) {
  RegisterComponent<orbit_cam>("orbit_cam")
      .Field("max_x", &orbit_cam::max_x)
      .Field("speed_rotation", &orbit_cam::speed_rotation)
      .Field("cam", &orbit_cam::cam)
      .Field("cam_move_speed", &orbit_cam::cam_move_speed)
      .Field("input_sensetivity", &orbit_cam::input_sensetivity)
      .Field("touch_sensetivity", &orbit_cam::touch_sensetivity)
      .Field("target", &orbit_cam::target)
      .Field("folow", &orbit_cam::folow);
  RegisterComponent<ui_folower>("ui_folower").Field("folow_target", &ui_folower::folow_target).Field("root_rect", &ui_folower::root_rect);
  RegisterComponent<indicator>("indicator")
      .Field("left_material", &indicator::left_material)
      .Field("right_material", &indicator::right_material)
      .Operation("ChangeDirection", &indicator::ChangeDirection);
}

}  // namespace bm
