/*
 * Three per-frame components that write only to their own object's transform. The coil and the
 * path follower measure their surroundings once in Awake, the first keeping a scale-to-distance
 * ratio and the second a list of world points, and their Update methods work from those stored
 * values. The spinner keeps no state beyond its settings and adds a small turn each frame.
 */
#include "runtime/blocks/shape_motion.h"

#include <algorithm>

#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "runtime/joint.h"

namespace bm {

// ---- spring coil ----

void spring::Awake() {
  scale = object()->local_scale();
  root_obj = object()->parent();
  if (Object* p = root_obj.Get())
    if (joint* j = p->GetComponentInChildren<joint>(true)) shtock_obj = j->object();
  Object* p = root_obj.Get();
  Object* s = shtock_obj.Get();
  float d = p && s ? (s->position() - p->position()).Length() : 0;
  // The ratio is taken from the starting pose: a Z scale of 2 at distance 0.5 gives 4, so a later
  // distance of 0.75 gives a Z scale of 3. A missing end or a near-zero distance falls back to 1,
  // which avoids dividing by zero.
  scale_multipler = d > 1e-5f ? scale.z / d : 1;
}

void spring::Update(float /*dt*/) {
  Object* p = root_obj.Get();
  Object* s = shtock_obj.Get();
  if (!p || !s) return;
  scale.z = (s->position() - p->position()).Length() * scale_multipler;
  object()->SetLocalScale(scale);
}

// ---- spinner ----

void rotator::Update(float dt) {
  Object& o = *object();
  // The increment is multiplied on the right, so it turns about the object's own axes. At speed 90
  // and a dt of 0.02 the step is 1.8 degrees.
  o.SetLocalRotation(o.local_rotation() * Quat::Euler(axies * (speed * dt)));
}

// ---- path follower ----

void move_on_points::Awake() {
  Object& o = *object();
  if (Object* list = o.Find("points")) {
    points.clear();
    for (size_t i = 0; i < list->child_count(); ++i) {
      // World positions are copied because the points are children of the moving object and would
      // travel with it.
      points.push_back(list->child(i)->position());
      list->child(i)->SetActive(false);
    }
  }
  if (!points.empty()) {
    // A configured index may lie outside the list: 7 with four points becomes 3.
    cur_point = std::clamp(cur_point, 0, static_cast<int>(points.size()) - 1);
    move_dir = points[cur_point] - o.position();
  }
}

void move_on_points::Update(float dt) {
  if (points.empty()) return;
  Object& o = *object();
  Vec3 target = points[cur_point];
  if (need_rotate) {
    look_dir = target - o.position();
    look_dir.y = 0;
    if (look_dir.SqrLength() > 1e-10f) {
      look_rot = LookRotation(look_dir);
      float t = std::clamp(rot_speed * dt, 0.0f, 1.0f);
      Quat from = o.rotation();
      // A quaternion and its negation are the same rotation; flipping the sign makes the blend
      // below take the shorter way round.
      if (Dot(from, look_rot) < 0) look_rot = Quat{-look_rot.x, -look_rot.y, -look_rot.z, -look_rot.w};
      Quat mixed{from.x + (look_rot.x - from.x) * t, from.y + (look_rot.y - from.y) * t,
                 from.z + (look_rot.z - from.z) * t, from.w + (look_rot.w - from.w) * t};
      o.SetRotation(mixed.Normalized());
    }
    o.Translate(o.forward() * (speed * dt));
  } else {
    float l = move_dir.Length();
    Vec3 step = l > 0.00001f ? move_dir / l : Vec3{};
    o.Translate(step * (speed * dt));
  }
  if ((target - o.position()).Length() < max_dist_to_point) {
    // The index wraps, so with four points 3 is followed by 0. The slide direction is refreshed
    // only here, which keeps each leg straight.
    cur_point = (cur_point + 1) % static_cast<int>(points.size());
    move_dir = points[cur_point] - o.position();
  }
}

BM_REGISTER(runtime_shape_motion) {
  RegisterComponent<spring>("spring");
  RegisterComponent<rotator>("rotator").Field("axies", &rotator::axies).Field("speed", &rotator::speed);
  RegisterComponent<move_on_points>("move_on_points")
      .Field("speed", &move_on_points::speed)
      .Field("cur_point", &move_on_points::cur_point)
      .Field("max_dist_to_point", &move_on_points::max_dist_to_point)
      .Field("need_rotate", &move_on_points::need_rotate)
      .Field("rot_speed", &move_on_points::rot_speed);
}

}  // namespace bm
