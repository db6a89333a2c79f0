/*
 * Turns presses and pointer movement into slides and turns of the gizmo. `Update` runs a small
 * state machine: while waiting, a press goes to `Pick`, whose ray decides which handle was hit and
 * starts a move or a rotation. The start functions record the pointer, the axis and the handle's
 * direction on the screen, and the step functions need these, so a step must follow a start. Each
 * later frame feeds the pointer to a step until a release calls `EndDrag`. Mouse and first touch
 * share this one drag state.
 */
#include "tools/manipulator.h"

#include <cmath>

#include "editor/constructor.h"
#include "platform/app/screen.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace bm {

namespace {

constexpr float kPickDistance = 1000;
constexpr float kHandleReach = 3;  // the screen direction of a handle: its position to 3 units along it
// Four pixels along a handle's screen direction give one unit of movement, or one degree of free
// turning, at sensitivity 1.
constexpr float kPixelsToUnits = 0.25f;
constexpr float kSnapTurn = 5;  // degrees per snapped turn

// A canceled touch counts as an end too; otherwise the drag would go on after the system took the
// finger away.
bool Ended(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

}  // namespace

Vec3 AxisVector(MonipulatorAxis axis) {
  switch (axis) {
    case MonipulatorAxis::x: return {1, 0, 0};
    case MonipulatorAxis::y: return {0, 1, 0};
    case MonipulatorAxis::z: return {0, 0, 1};
    case MonipulatorAxis::xr: return {1, 0, 0};
    case MonipulatorAxis::yr: return {0, -1, 0};
    case MonipulatorAxis::zr: return {0, 0, 1};
  }
  return {};
}

// Arrows keep a radius of 0 and leave here, as does a ring that already has a collider.
void anhor_axis::Awake() {
  if (ring_radius <= 0 || GetComponent<Collider>()) return;
  PrimitiveParams params;
  params.radius = ring_radius;
  params.thickness = ring_thickness;
  params.segments = 32;
  params.rings = 8;
  std::shared_ptr<Mesh> torus = MakePrimitive("torus", params);
  if (!torus) return;
  auto* c = object()->AddComponent<MeshCollider>();
  // Since the ring is a trigger, the ray in `Pick` has to ask for triggers explicitly.
  c->is_trigger = true;
  c->SetMesh(torus->positions, std::vector<int>(torus->indices.begin(), torus->indices.end()));
}

void manipulator::Awake() {
  if (!cam) cam = Camera::main();
  Object* self = object();
  if (!move_gizmos) move_gizmos = self->Find("move");
  if (!rotate_gizmos) rotate_gizmos = self->Find("rotate");
  if (!conteiner) conteiner = self->Find("conteiner");
  if (!cons && scene()) cons = scene()->FindObjectOfType<constructor>();
}

Camera* manipulator::Cam() const {
  if (Camera* c = cam.Get()) return c;
  return Camera::main();
}

// Looks the child up again when the handle is empty, so a caller need not wait for `Awake`.
Object* manipulator::GetConteiner() {
  if (!conteiner) conteiner = object()->Find("conteiner");
  return conteiner.Get();
}

// Changes only which handles are shown; `state`, which tells of a running drag, is left alone.
void manipulator::SwitchMode(ManipulatorState s) {
  if (s == ManipulatorState::wait) return;
  if (Object* m = move_gizmos.Get()) m->SetActive(s == ManipulatorState::move);
  if (Object* r = rotate_gizmos.Get()) r->SetActive(s == ManipulatorState::rotate);
}

void manipulator::SetMoved(bool moved) {
  if (constructor* c = cons.Get()) c->gizmo_moved = moved;
}

void manipulator::Update(float) {
  const bool touched = Input::touch_count() > 0;
  const Touch first = touched ? Input::GetTouch(0) : Touch{};
  const Vec3 touch_at{first.position.x, first.position.y, 0};
  switch (state) {
    case ManipulatorState::wait:
      // The mouse is asked first. If its press starts a drag, `state` is no longer `wait` and the
      // touch is not tried, so one frame starts at most one drag.
      if (Input::GetMouseButtonDown(0) && !ui::PointerOverUi(-1)) Pick(Input::mouse_position());
      // A finger that lands on the interface never starts a drag, wherever it slides afterwards.
      if (state == ManipulatorState::wait && touched && first.phase == TouchPhase::Began &&
          !ui::PointerOverUi(first.finger_id))
        Pick(touch_at);
      break;
    case ManipulatorState::move:
    case ManipulatorState::rotate: {
      const bool moving = state == ManipulatorState::move;
      auto step = [&](Vec3 p) { moving ? MoveStep(p) : RotateStep(p); };
      // The step comes before the release check, so movement made in the frame of the release
      // still counts.
      step(Input::mouse_position());
      if (Input::GetMouseButtonUp(0)) EndDrag();
      // The state is read again because the mouse release just above may have ended the drag.
      if (touched && state != ManipulatorState::wait) {
        step(touch_at);
        if (Ended(first.phase)) EndDrag();
      }
      break;
    }
  }
}

bool manipulator::Pick(Vec3 screen) {
  Camera* c = Cam();
  if (!c) return false;
  const Camera::Ray ray = c->ScreenPointToRay(screen);
  RaycastHit hit;
  if (!scene()->Service<PhysicsWorld>().Raycast(ray.origin, ray.direction, &hit, kPickDistance, up_layer,
                                                QueryTriggers::Collide))
    return false;
  Object* h = hit.object();
  auto* a = h ? h->GetComponent<anhor_axis>() : nullptr;  // the hit object itself, not its parents
  if (!a) return false;
  // Relies on the enum's order: 0 to 2 are arrows, 3 to 5 rings. `yr`, for instance, is 4 and
  // starts a rotation.
  if (static_cast<int>(a->axis) <= 2) StartMove(*h, screen);
  else StartRotate(*h, screen);
  return true;
}

// The result points from the far point back to the handle, so against the axis as seen on the
// screen; `MoveStep` makes up for this with its minus sign. Where the two points all but coincide
// it is zero, which avoids a division by almost nothing and makes the step's amount 0.
Vec3 manipulator::ScreenDirection(const Object& handle, Vec3 axis_world) const {
  Camera* c = Cam();
  if (!c) return {};
  const Vec3 d =
      c->WorldToScreenPoint(handle.position()) - c->WorldToScreenPoint(handle.position() + axis_world * kHandleReach);
  const float len = d.Length();
  return len <= 0.00001f ? Vec3{} : d * (1.0f / len);
}

// The handle must carry an `anhor_axis`, which `Pick` has checked. The screen direction is taken
// once, from the handle's forward, so an arrow's forward has to lie along its axis.
void manipulator::StartMove(Object& handle, Vec3 pointer) {
  last_mouse_pos = pointer;
  temp_move_vector = object()->position();
  move_axis = handle.GetComponent<anhor_axis>()->GetAxis();
  state = ManipulatorState::move;
  SetMoved(true);
  screen_vector = ScreenDirection(handle, handle.forward());
}

void manipulator::StartRotate(Object& ring, Vec3 pointer) {
  temp_gizmo = &ring;
  last_mouse_pos = pointer;
  temp_move_vector = object()->position();
  move_axis = ring.GetComponent<anhor_axis>()->GetAxis();
  state = ManipulatorState::rotate;
  SetMoved(true);
  screen_vector = ScreenDirection(ring, ring.up());
}

// With an arrow pointing right on the screen, `screen_vector` is (-1, 0, 0). Moving the pointer 8
// pixels right gives -8 * -0.25 = 2 units along the axis at sensitivity 1.
void manipulator::MoveStep(Vec3 pointer) {
  const Vec3 delta = pointer - last_mouse_pos;
  last_mouse_pos = pointer;
  const float amount = Dot(delta, screen_vector) * -kPixelsToUnits * move_sens;
  // The unsnapped position is summed separately. Two steps of 0.2 from 0 reach 0.4, which snaps to
  // 0.5; added to the snapped position, each would fall back to 0.
  temp_move_vector += object()->rotation() * (move_axis * amount);
  object()->SetPosition(snaping ? SnapPosition(temp_move_vector) : temp_move_vector);
}

void manipulator::RotateStep(Vec3 pointer) {
  // The ring turns with the gizmo: its direction on the screen is taken again every step.
  if (Object* ring = temp_gizmo.Get()) screen_vector = ScreenDirection(*ring, ring->up());
  const Vec3 delta = pointer - last_mouse_pos;
  last_mouse_pos = pointer;
  const float amount = Dot(delta, screen_vector) * kPixelsToUnits;
  Object* self = object();
  if (!snaping) {
    // Multiplying on the right turns the gizmo about its own axis, not the world's.
    if (amount != 0) self->SetRotation(self->rotation() * Quat::AngleAxis(amount * rotate_sens, move_axis));
    return;
  }
  // Small movements add up across frames until a whole turn is due: 40 pixels give 10, halved to
  // 5, hence one turn. The sum then restarts from 0, and one step makes at most one turn.
  temp_rot_angle += amount * 0.5f;
  if (temp_rot_angle >= kSnapTurn) {
    self->SetRotation(self->rotation() * Quat::AngleAxis(kSnapTurn, move_axis));
    temp_rot_angle = 0;
  } else if (temp_rot_angle <= -kSnapTurn) {
    self->SetRotation(self->rotation() * Quat::AngleAxis(-kSnapTurn, move_axis));
    temp_rot_angle = 0;
  }
}

void manipulator::EndDrag() {
  state = ManipulatorState::wait;
  SetMoved(false);
  temp_gizmo = Handle<Object>();
}

// Doubling makes multiples of 0.5 whole numbers: 0.7 goes to 1.4, 1, then 0.5, while 0.75 goes to
// 1.5, 2, then 1.
Vec3 manipulator::SnapPosition(Vec3 p) {
  // nearbyint rounds halfway cases to even under the default rounding mode.
  auto snap = [](float c) { return static_cast<float>(std::nearbyint(2.0 * c) / 2.0); };
  return {snap(p.x), snap(p.y), snap(p.z)};
}

void axies_gizmos::Awake() {
  if (!cam) cam = Camera::main();
}

void axies_gizmos::LateUpdate(float) {
  Camera* c = cam.Get() ? cam.Get() : Camera::main();
  if (!c) return;
  // Whole-number division: a 1920 by 1080 screen gives 19 and 10, so the default 8 and 12 percent
  // land at pixel (152, 120).
  const int w = Screen::width / 100, h = Screen::height / 100;
  const Vec3 p{screen_procent.x * w, screen_procent.y * h, screen_procent.z};
  object()->SetPosition(c->ScreenToWorldPoint(p));
  // Set every frame, so the sign stays aligned with the world however its parent turns.
  object()->SetRotation(Quat::Identity());
}

BM_REGISTER(tools_manipulator) {
  RegisterEnum<ManipulatorState>(
      "ManipulatorState",
      {{"wait", ManipulatorState::wait}, {"move", ManipulatorState::move}, {"rotate", ManipulatorState::rotate}});
  RegisterEnum<MonipulatorAxis>("MonipulatorAxis", {{"x", MonipulatorAxis::x},
                                                    {"y", MonipulatorAxis::y},
                                                    {"z", MonipulatorAxis::z},
                                                    {"xr", MonipulatorAxis::xr},
                                                    {"yr", MonipulatorAxis::yr},
                                                    {"zr", MonipulatorAxis::zr}});
  RegisterComponent<anhor_axis>("anhor_axis")
      .Field("axis", &anhor_axis::axis)
      .Field("ring_radius", &anhor_axis::ring_radius)
      .Field("ring_thickness", &anhor_axis::ring_thickness);
  RegisterComponent<manipulator>("manipulator")
      .Field("move_sens", &manipulator::move_sens)
      .Field("rotate_sens", &manipulator::rotate_sens)
      .Field("snaping", &manipulator::snaping)
      .Operation("SetSnapping", &manipulator::SetSnapping);
  RegisterComponent<axies_gizmos>("axies_gizmos").Field("screen_procent", &axies_gizmos::screen_procent);
}

}  // namespace bm
