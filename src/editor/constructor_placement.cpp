// Placing blocks at anchors: the preview, its turns, making a block.

#include "editor/constructor.h"
#include "editor/placement.h"
#include "editor/render_glue.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "model/object_nebrhods.h"
#include "platform/app/scheduler.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "storage/cloud_save.h"

namespace bm {

namespace {

constexpr float kAnchorRayLength = 1000;
// Taken off the full size of a box: an edge of 1 becomes 0.9, which leaves 0.05 free on each side.
// Without that gap, a preview resting against a neighbour could count as overlapping it.
constexpr float kPreviewShrink = 0.1f;
// A shrunk collider never turns inside out: the anchors' flat plates are thinner than the shrink.
constexpr float kSmallestSize = 0.001f;

}  // namespace

// Triggers are included here, unlike in RayFromScreen, so anchors with trigger colliders can be
// hit. Just the hit the ray reports is examined: if it is no anchor the result is null, and
// nothing behind it is tried.
Object* HitAnchor(Scene& scene, Vec3 screen, unsigned anchors_mask) {
  Vec3 origin, dir;
  if (!ScreenPointToRay(screen, origin, dir)) return nullptr;
  RaycastHit hit;
  if (!scene.Service<PhysicsWorld>().Raycast(origin, dir, &hit, kAnchorRayLength, anchors_mask, QueryTriggers::Collide))
    return nullptr;
  Object* o = hit.object();
  return o && o->GetComponent<anhor>() ? o : nullptr;
}

bool RayFromScreen(Scene& scene, Vec3 screen, float max_distance, RaycastHit& hit) {
  Vec3 origin, dir;
  if (!ScreenPointToRay(screen, origin, dir)) return false;
  // Blocks and ground only: a trigger (the sea's inside) would hide every block standing in it.
  return scene.Service<PhysicsWorld>().Raycast(origin, dir, &hit, max_distance, kDefaultRaycastLayers,
                                               QueryTriggers::Ignore);
}

void PlacementTool::LookUp(ScreenLookup& root) { preview_modifier_gui = root.Find("constructor/preview_modifier"); }

void constructor::Building() {
  PointerHandler([this](Vec3 p) { CreateObjectPreview(p); });
}
void constructor::ModifyPreviewInput() {
  PointerHandler([this](Vec3 p) { RenewPreviewPosition(p); });
}

// Starts the preview when an anchor of the current creation is tapped: copies the selected block
// there, strips what a real block needs, prepares its colliders and switches to "modify_preview".
// With nothing selected it falls back to entry 0, and a tap elsewhere changes nothing.
void constructor::CreateObjectPreview(Vec3 screen) {
  if (!cur_obj) SelectObj(0);
  if (!cur_obj) return;
  Object* a = HitAnchor(*scene(), screen, anhors_layer);
  if (!a || creation::Of(a) != cur_creation.Get()) return;

  Object* preview = scene()->Instantiate(*cur_obj, a->position(), a->rotation());
  preview->set_name(cur_obj->name());
  preview->SetActive(true);
  if (auto* n = preview->GetComponent<object_nebrhods>()) scene()->Destroy(n);
  // Without its anhor components, the preview cannot offer its own anchors to HitAnchor when the
  // player taps to move it.
  for (anhor* m : preview->GetComponentsInChildren<anhor>(true)) scene()->Destroy(m);
  CreateColliderForPreview(preview, true);
  // The allowed look is a starting guess; objectpreview corrects it through AllowCreateObject
  // after its first overlap check.
  PaintPreview(preview, true);
  object_preview = preview;
  SwitchScreen({building_gui}, {preview_modifier_gui}, "modify_preview");
}

void constructor::CreateColliderForPreview(Object* o, bool create_body) {
  if (!o) return;
  for (Collider* c : o->GetComponentsInChildren<Collider>(true)) {
    // As triggers, the preview's colliders report overlaps without pushing anything.
    c->is_trigger = true;
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
      box->size = {std::max(box->size.x - kPreviewShrink, kSmallestSize),
                   std::max(box->size.y - kPreviewShrink, kSmallestSize),
                   std::max(box->size.z - kPreviewShrink, kSmallestSize)};
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
      // The shrink comes off the radius, so a sphere loses twice as much across its diameter as a
      // box does along an edge.
      sphere->radius = std::max(sphere->radius - kPreviewShrink, kSmallestSize);
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
      capsule->radius = std::max(capsule->radius - kPreviewShrink, kSmallestSize);
      capsule->height = std::max(capsule->height - kPreviewShrink, kSmallestSize);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(c); mesh && mesh->convex && !mesh->vertices.empty()) {
      // A convex hull (a wedge) shrinks like a box: its extent drops by the same amount on each axis,
      // so that a wedge beside a block is not reported as overlapping it at their shared face.
      Vec3 lo = mesh->vertices[0], hi = lo;
      for (Vec3 v : mesh->vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
      }
      Vec3 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
      // Works on half extents, hence half the shrink: 0.5 gives 0.45 / 0.5 = 0.9, so a hull 1 wide
      // becomes 0.9 wide. Half extents of 0.1 or less keep their size, which also avoids dividing
      // by zero on a flat hull.
      auto factor = [](float h) { return h > kPreviewShrink ? (h - kPreviewShrink * 0.5f) / h : 1.0f; };
      Vec3 f{factor(half.x), factor(half.y), factor(half.z)};
      // Scaling about the middle of the bounds keeps the hull centred, so the gap is equal on
      // opposite sides.
      for (Vec3& v : mesh->vertices) v = mid + Vec3{(v.x - mid.x) * f.x, (v.y - mid.y) * f.y, (v.z - mid.z) * f.z};
      // Must follow the vertex edits, as it tells the collider that its points have changed.
      mesh->MeshChanged();
    }
  }
  if (create_body) {
    o->AddComponent<objectpreview>();
    auto* body = o->AddComponent<RigidBody>();
    // A kinematic body lets the preview take part in trigger events while its pose changes through
    // code alone, not through forces or contacts.
    body->is_kinematic = true;
    body->use_gravity = false;
  }
  // The changed colliders need no sync here: the physics brings them up to date before its next query
  // or step, and a sync now would look at every collider of the world.
}

// Replaces the material on each renderer, inactive ones included, with one shared preview
// material. The block's own materials need no restoring, because CreateObject builds the real
// block from cur_obj and not from the preview.
void constructor::PaintPreview(Object* o, bool allow) {
  if (!o) return;
  auto m = PreviewMaterial(allow ? allow_preview_material : disallow_preview_material, allow);
  for (MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>(true)) r->shared_material = m;
}

void constructor::RenewPreviewPosition(Vec3 screen) {
  Object* preview = object_preview.Get();
  Object* a = HitAnchor(*scene(), screen, anhors_layer);
  if (!preview || !a) return;
  // The anchor's rotation replaces the preview's, so turns made with RotatePreview are lost when
  // the preview moves to another anchor.
  preview->SetPositionAndRotation(a->position(), a->rotation());
  PlaySound(SoundType::click);
}

void constructor::RotatePreview(Vec3 angles) {
  touch_moved = true;
  // Multiplying on the right turns the preview about its own axes: angles of (0, 90, 0) are a
  // quarter turn about its current up direction, however it already lies. The changed rotation
  // makes objectpreview check for overlaps again.
  if (Object* preview = object_preview.Get()) preview->SetRotation(preview->rotation() * Quat::Euler(angles));
  PlaySound(SoundType::click);
}

void constructor::AllowCreateObject(bool a) {
  // An overlapping preview is shown in the disallowed look so the player sees the overlap; creating it
  // stays possible.
  PaintPreview(object_preview.Get(), a);
  can_build = a;
}

void constructor::CreateObjectHelper() {
  if (object_preview) {
    // The preview must still exist at this point, since CreateObject, called with a null record,
    // reads position and rotation from it. It is destroyed afterwards.
    CreateObject(cur_creation.Get(), nullptr);
    scene()->Destroy(object_preview.Get());
  }
  object_preview = nullptr;
  SwitchScreen({preview_modifier_gui}, {building_gui}, "building", Gesture::Spent, SoundType::create);
}

void constructor::CanselCreateObject() {
  if (Object* p = object_preview.Get()) scene()->Destroy(p);
  object_preview = nullptr;
  SwitchScreen({preview_modifier_gui}, {building_gui}, "building", Gesture::Spent);
}

// Builds a block from cur_obj, either where the preview stands (null record) or from a saved
// record. The record's block kind is not read here, so a caller restoring a creation must select
// the matching object first. Returns null without a creation or a selectable object.
Object* constructor::CreateObject(creation* cr, const std::shared_ptr<ConstructionBlock>& record) {
  if (!cur_obj) SelectObj(0);
  if (!cur_obj || !cr) return nullptr;
  Object* cro = cr->object();

  Vec3 position;
  Quat rotation = Quat::Identity();
  Vec3 scale = Vec3::One();
  Color color = standard_color;
  std::string identity, owner;
  if (!record) {
    Object* preview = object_preview.Get();
    if (preview) {
      position = preview->position();
      rotation = preview->rotation();
    }
    // A newly placed block belongs to the current user; a restored one keeps the owner named in
    // its record.
    if (cloud_save* c = cloud.Get()) owner = c->user_id();
  } else {
    if (record->trs) {
      // Recorded positions are relative to the creation, so they are turned into world space
      // before SetPositionAndRotation uses them.
      position = cro->TransformPoint(record->trs->position());
      rotation = record->trs->rotation();
      scale = record->trs->scale();
    }
    // Alpha comes from standard_color; a record without a colour keeps standard_color entirely.
    if (record->color) color = {record->color->r, record->color->g, record->color->b, standard_color.a};
    identity = record->id.str();
    owner = record->user_id.str();
  }

  Object* block = scene()->Instantiate(*cur_obj, cro);
  block->SetActive(true);
  block->SetPositionAndRotation(position, rotation);
  block->SetLocalScale(scale);
  block->set_name(cur_obj->name());

  auto* info = block->GetComponent<obj_info>();
  if (info) info->user_id = owner;
  auto* ident = block->GetComponent<obj_id>();
  if (!ident) ident = block->AddComponent<obj_id>();
  ident->SetID(identity);
  // The block joins the creation before it is painted, because painting passes the colour on
  // through the creation's SetBlockColor.
  cr->AddCreationBlock(*block);
  PaintColorObjectToColor(block, color);
  return block;
}

// ---- objectpreview ----

void objectpreview::Start() { colided = true; }

// Starts an overlap check when the pose changes: clears colided, lets the trigger events set it
// again during kCheckDelay, then reports the result to the constructor. A preview at rest
// schedules nothing, and checked_once_ makes the first call check even if the pose equals the
// stored one.
void objectpreview::Update(float) {
  Object* o = object();
  Vec3 d = o->position() - pos;
  // The squared limit of 1e-10 means a move of 0.00001 units. The absolute value is needed because
  // a quaternion and its negative describe the same rotation.
  bool same = checked_once_ && Dot(d, d) < 1e-10f && std::abs(Dot(o->rotation(), rot)) > 0.999999f;
  if (same) return;
  checked_once_ = true;
  pos = o->position();
  rot = o->rotation();
  colided = false;
  Scheduler::Current().After(
      kCheckDelay,
      [this] {
        if (auto* c = scene()->FindObjectOfType<constructor>(true)) {
          // By the time this runs the preview may have been built, cancelled or replaced, so only
          // the current one may change the look and can_build.
          if (c->object_preview.Get() == object()) c->AllowCreateObject(!colided);
        }
      },
      this);
}

// Sets colided and does not clear it, so one overlapping block is enough whatever else is touched.
// Update does the clearing when the pose changes.
void objectpreview::OnTriggerStay(Collider& other) {
  // Anchors are attachment points, not solids, and no trigger (the water's inside) is a solid either.
  Object* o = other.object();
  if (other.is_trigger || o->GetComponent<anhor>() || o->layer() == kAnchorsLayer) return;
  // Only another block stands in a block's way; the ground, buildings and creatures do not.
  if (!o->GetComponentInParent<obj_info>()) return;
  colided = true;
}

// Handles the first contact like a lasting one, so an overlap counts from its first event.
void objectpreview::OnTriggerEnter(Collider& other) { OnTriggerStay(other); }

// A material already registered under the name wins, and the built one serves as a fallback.
// Registering it lets later calls find it again, so allow has no effect once the name is known.
std::shared_ptr<Material> PreviewMaterial(const std::string& name, bool allow) {
  if (auto m = FindMaterial(name)) return m;
  // The two preview looks: see-through green where a block may go, red where it overlaps.
  auto base = FindMaterial("default");
  auto m = base ? base->Clone() : std::make_shared<Material>();
  m->name = name;
  m->shader = MaterialShader::Unlit;
  m->color = allow ? Color{0.35f, 0.95f, 0.45f, 0.55f} : Color{0.95f, 0.25f, 0.2f, 0.55f};
  m->transparent = true;
  m->cast_shadows = false;
  // The clone may carry the default material's texture, which would show through the plain tint.
  m->base_map = nullptr;
  RegisterMaterial(name, m);
  return m;
}

BM_REGISTER(editor_placement) {
  RegisterComponent<constructor>("constructor")
      .Field<unsigned>("anhors_layer", &constructor::anhors_layer)
      .Field<std::string>("allow_preview_material", &constructor::allow_preview_material)
      .Field<std::string>("disallow_preview_material", &constructor::disallow_preview_material)
      .Field<Color>("standard_color", &constructor::standard_color)
      .Operation("CreateObjectHelper", &constructor::CreateObjectHelper)
      .Operation("CanselCreateObject", &constructor::CanselCreateObject)
      .Operation("RotatePreview", &constructor::RotatePreview);
  // The mode names must match the strings passed to SwitchScreen, which moves between "building"
  // and "modify_preview" as previews begin and end.
  constructor::RegisterMode(mode_order::kModifyPreview, "modify_preview",
                            [](constructor& c) { c.ModifyPreviewInput(); });
  constructor::RegisterMode(mode_order::kBuilding, "building", [](constructor& c) { c.Building(); });
  // The faint squares that show the player where blocks attach.
  auto mark = std::make_shared<Material>();
  mark->name = "anchor_mark";
  mark->shader = MaterialShader::Unlit;
  mark->color = {1, 1, 1, 0.28f};
  mark->transparent = true;
  mark->cast_shadows = false;
  RegisterMaterial("anchor_mark", mark);
  RegisterComponent<objectpreview>("objectpreview")
      .Field("pos", &objectpreview::pos)
      .Field("rot", &objectpreview::rot)
      .Field("colided", &objectpreview::colided);
  RegisterComponent<rotate_preview_button>("rotate_preview_button")
      .Field("angles", &rotate_preview_button::angles)
      .Operation("Click", &rotate_preview_button::Click);
}

// Each button carries its own angles, so one component type serves turns in different directions.
void rotate_preview_button::Click() {
  if (auto* c = scene()->FindObjectOfType<constructor>(true)) c->RotatePreview(angles);
}

}  // namespace bm
