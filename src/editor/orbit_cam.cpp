#include "editor/orbit_cam.h"

#include "editor/constructor.h"
#include "editor/render_glue.h"
#include "editor/ui_glue.h"
#include "platform/input/input.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "runtime/terrain.h"

#include <algorithm>
#include <cmath>

namespace bm {

namespace {
constexpr float kPivotSink = 0.5f;  ///< how far the target point may lie below the smooth ground (the mesh's facets)
constexpr float kPivotRest = 0.5f;  ///< the pivot itself stays this far above the ground
}  // namespace

void orbit_cam::Awake() {
  angle_vector = object()->euler_angles();
  if (angle_vector.x > 180) angle_vector.x -= 360;  // pitch is kept as a signed angle
  if (!cam) cam = object()->Find("Camera");
  if (Object* c = cam.Get()) cam_local_pos = c->local_position();
  cam_pos = object()->position();
  if (!cons) cons = scene()->FindObjectOfType<constructor>(true);
  // The accumulated angles are what speed_rotation scales.
  if (speed_rotation != 0) angle_vector = angle_vector / speed_rotation;
  zoom = arm_ = start_zoom_ = cam_local_pos.z;
  start_angles_ = angle_vector;
}

bool orbit_cam::MouseFree(int button) {
  if (Input::GetMouseButtonDown(button)) mouse_free_[button] = !PointerOverUi(-1);
  return Input::GetMouseButton(button) && mouse_free_[button];
}

const terrain* orbit_cam::Ground() const {
  if (!ground_ && scene()) ground_ = scene()->FindObjectOfType<terrain>();
  return ground_.Get();
}

Vec3 orbit_cam::KeepInWorld(Vec3 p) const {
  const terrain* ground = Ground();
  if (!ground) return p;
  float reach = ground->Reach() - ground_clearance;
  p.x = Clamp(p.x, -reach, reach);
  p.z = Clamp(p.z, -reach, reach);
  // The pivot may rest on the ground (a tapped point, a car's root block), never sink into it.
  float ground_y = ground->HeightAt(p.x, p.z);
  if (p.y < ground_y - kPivotSink) p.y = ground_y;
  return p;
}

float orbit_cam::ClearArm(float wanted) const {
  const terrain* ground = Ground();
  if (!ground || wanted >= 0) return wanted;
  // Walk out from the pivot along the arm; stop before the first point under the ground or past the edge.
  Vec3 pivot = object()->position();
  Vec3 dir = object()->TransformDirection({cam_local_pos.x, cam_local_pos.y, wanted});
  float length = dir.Length();
  if (length <= 0) return wanted;
  dir = dir / length;
  float reach = ground->Reach() + 20, step = 0.25f;
  for (float d = step; d <= length; d += step) {
    Vec3 p = pivot + dir * d;
    bool outside = std::abs(p.x) > reach || std::abs(p.z) > reach;
    // The clearance grows from nothing at the pivot (which may rest on the ground) to its full size.
    float margin = std::min(ground_clearance, d * 0.3f);
    if (outside || p.y < ground->HeightAt(p.x, p.z) + margin) return std::min(wanted * (d - step) / length, 0.0f);
  }
  return wanted;
}

void orbit_cam::ResetView(Vec3 point) {
  SetFolow(nullptr, false);
  angle_vector = start_angles_;
  zoom = start_zoom_;
  cam_pos = KeepInWorld(point);
}

bool orbit_cam::GizmoMoved() const {
  constructor* c = cons.Get();
  return c && c->gizmo_moved;
}

void orbit_cam::Update(float dt) {
  if (GizmoMoved()) return;
  Orbit(dt);
  Zoom(dt);
}

void orbit_cam::FixedUpdate(float dt) {
  if (GizmoMoved()) return;
  Move(dt);
}

void orbit_cam::Orbit(float dt) {
  if (MouseFree(1)) {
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
  float low = speed_rotation != 0 ? std::max(-max_x, min_pitch / speed_rotation) : -max_x;
  angle_vector.x = Clamp(angle_vector.x, std::min(low, max_x), max_x);
  object()->SetEulerAngles(angle_vector * speed_rotation);
}

void orbit_cam::Zoom(float dt) {
  Object* c = cam.Get();
  if (!c) return;
  // The lens moved by someone else (a test, a tool) sets the zoom.
  if (c->local_position().z != arm_) zoom = arm_ = c->local_position().z;
  float z = zoom;
  if (!PointerOverUi(-1)) z += Input::mouse_scroll_delta().y;
  if (Input::touch_count() == 2) {
    Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
    if (PointerOverUi(a.finger_id) || PointerOverUi(b.finger_id)) old_touch_dist = 0;
    if (b.phase == TouchPhase::Began) old_touch_dist = (a.position - b.position).Length();
    float dot = a.delta_position.x * b.delta_position.x + a.delta_position.y * b.delta_position.y;
    if (dot < 0) {
      float d = (a.position - b.position).Length();
      if (d > 0 && old_touch_dist > 0) z = z * old_touch_dist / d;
      old_touch_dist = d;
    }
  }
  if (z > 0) z = 0;
  zoom = z;
  // Hills between the pivot and the camera pull it in at once; it eases back out once they are gone.
  float clear = ClearArm(zoom);
  if (clear > arm_) arm_ = clear;
  else arm_ += (clear - arm_) * Clamp01(4 * dt);
  c->SetLocalPosition({cam_local_pos.x, cam_local_pos.y, arm_});
}

void orbit_cam::Move(float dt) {
  if (MouseFree(2)) {
    input_vector = {-Input::GetAxis("Mouse X") * input_sensetivity, -Input::GetAxis("Mouse Y") * input_sensetivity, 0};
    cam_pos += object()->TransformDirection(input_vector) * cam_move_speed * dt;
  }
  if (Input::touch_count() == 2) {
    Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
    // Fingers moving together pan (a dot product of their movements above 0.8).
    float dot = a.delta_position.x * b.delta_position.x + a.delta_position.y * b.delta_position.y;
    bool over_ui = PointerOverUi(a.finger_id) || PointerOverUi(b.finger_id);
    if (dot > 0.8f && !over_ui) {
      input_vector = {-a.delta_position.x * touch_sensetivity, -a.delta_position.y * touch_sensetivity, 0};
      cam_pos += object()->TransformDirection(input_vector) * cam_move_speed * dt;
    }
  }
  if (folow)
    if (Object* t = target.Get()) cam_pos = t->position();
  cam_pos = KeepInWorld(cam_pos);
  float t = Clamp01(cam_move_speed * dt);
  // On its way the pivot passes over hills, not through them.
  Vec3 pivot = Lerp(object()->position(), cam_pos, t);
  if (const terrain* ground = Ground()) pivot.y = std::max(pivot.y, ground->HeightAt(pivot.x, pivot.z) + kPivotRest);
  object()->SetPosition(pivot);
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
  RegisterComponent<ui_folower>("ui_folower")
      .Field("folow_target", &ui_folower::folow_target)
      .Field("root_rect", &ui_folower::root_rect);
  RegisterComponent<indicator>("indicator")
      .Field("left_material", &indicator::left_material)
      .Field("right_material", &indicator::right_material)
      .Operation("ChangeDirection", &indicator::ChangeDirection);
}

}  // namespace bm
