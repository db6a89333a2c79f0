/*
 * Moves, duplicates or mirrors a picked group of blocks in the creation being edited. Picking
 * captures each block's record and control bindings and repaints it. StartMove then saves the
 * whole record, opens an undo group and replaces the entries' objects with preview copies hung
 * under a gizmo. CorrectingEnd builds real blocks from the previews' poses, while CloseCorrecting
 * drops them and, for a plain move, restores the saved record. Both finish in BackToBuilding,
 * which destroys the gizmo and closes the undo group. The controller's state string decides what
 * Update does in between, and correcting_objects carries the group from stage to stage.
 */
#include "tools/group_correction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/constructor.h"
#include "editor/placement.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "model/object_nebrhods.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "storage/stream.h"
#include "tools/edit_history.h"
#include "tools/manipulator.h"

namespace bm {

namespace {

// Walks up from the renderer and stops before the block itself, so an anchor component on the
// block's own root does not count, only one on something below it.
bool OnAnchor(const MeshRenderer& r, const Object& block) {
  for (const Object* o = r.object(); o && o != &block; o = o->parent())
    if (o->GetComponent<anhor>()) return true;
  return false;
}

/// The renderers of a block that its look is made of (its anchors' marks left out).
std::vector<MeshRenderer*> LookRenderers(Object& block) {
  // Inactive children are included too, so a part that is hidden now is still repainted and
  // measured with the rest.
  std::vector<MeshRenderer*> out;
  for (MeshRenderer* r : block.GetComponentsInChildren<MeshRenderer>(true))
    if (!OnAnchor(*r, block)) out.push_back(r);
  return out;
}

/// The identity of a block (empty for one without).
std::string IdOf(const Object& block) {
  auto* id = block.GetComponent<obj_id>();
  return id ? id->id : std::string();
}

// Mirrors a direction across the plane whose normal is dir, which must have unit length. With v =
// (1, 2, 0) and dir = (1, 0, 0) the dot product is 1 and the result is (-1, 2, 0). Flipping the
// sign of dir changes nothing here.
Vec3 Reflected(Vec3 v, Vec3 dir) { return v - dir * (2 * Dot(dir, v)); }

}  // namespace

// Links that are already set are kept. The controller is looked for on this object first, then in
// the scene; without one the panels stay unset.
void group_correction::Start() {
  if (!cons) cons = GetComponent<constructor>();
  if (!cons && scene()) cons = scene()->FindObjectOfType<constructor>(true);
  constructor* k = Cons();
  if (!k) return;
  if (!correcting_gui) correcting_gui = k->object()->Find("constructor/correcting");
  if (Object* g = correcting_gui.Get()) {
    if (!correcting_select_objs) correcting_select_objs = g->Find("select_objects");
    if (!correcting_select_reslect_axis) correcting_select_reslect_axis = g->Find("reflect");
    if (!correcting_manipulation) correcting_manipulation = g->Find("manipulate");
  }
}

creation* group_correction::Current() const {
  constructor* k = Cons();
  return k ? k->cur_creation.Get() : nullptr;
}

// The history must sit on the same object as this component. When there is none, moves still work
// but are not grouped.
edit_history* group_correction::History() const { return object()->GetComponent<edit_history>(); }

// Null unless the controller's current preview carries a manipulator, so the gizmo buttons below
// change nothing outside the move stage.
manipulator* group_correction::gizmo() const {
  constructor* k = Cons();
  Object* g = k ? k->object_preview.Get() : nullptr;
  return g ? g->GetComponent<manipulator>() : nullptr;
}

void group_correction::Update(float dt) {
  constructor* k = Cons();
  if (!k) return;
  if (k->state == "correcting_select_obj") {
    k->PointerHandler([this](Vec3 p) { PickAt(p); });
  } else if (k->state == "correction_move") {
    // The held direction is applied every frame, scaled by time. With a vector of (1, 0, 0), a
    // speed of 2, a multiplier of 1 and a frame of 0.02 the step is 0.04; a multiplier of 0 stops
    // the motion.
    if (manipulator* m = gizmo())
      m->object()->Translate(correction_move_vector * (correction_move_speed * correction_speed_multipler * dt));
  }
}

void group_correction::ShowPanels(bool select, bool reflect, bool manipulate) {
  constructor::Show(correcting_select_objs, select);
  constructor::Show(correcting_select_reslect_axis, reflect);
  constructor::Show(correcting_manipulation, manipulate);
}

// ---- picking ----

void group_correction::OpenCorrecting() {
  constructor* k = Cons();
  if (!k || !Current()) return;
  constructor::Show(k->building_gui, false);
  constructor::Show(correcting_gui, true);
  ShowPanels(true, false, false);
  k->touch_moved = true;
  k->state = "correcting_select_obj";
  k->PlaySound(SoundType::click);
}

void group_correction::PickAt(Vec3 screen) {
  RaycastHit hit;
  if (!RayFromScreen(*scene(), screen, kUnlimitedDistance, hit) || !hit.object()) return;
  // The ray may hit a child collider, so the block is the nearest object up the tree that carries
  // obj_info.
  auto* info = hit.object()->GetComponentInParent<obj_info>();
  if (!info) return;
  if (Toggle(*info->object())) {
    if (constructor* k = Cons()) k->PlaySound(SoundType::click);
  }
}

// Returns true only when the block was newly picked. A block that is not corectable or belongs to
// another creation is refused, and letting one go also returns false.
bool group_correction::Toggle(Object& block) {
  auto* info = block.GetComponent<obj_info>();
  creation* cr = Current();
  if (!info || !info->corectable || !cr || creation::Of(&block) != cr) return false;
  auto found = std::find_if(correcting_objects.begin(), correcting_objects.end(),
                            [&](const CorrectionObject& e) { return e.obj.Get() == &block; });
  if (found != correcting_objects.end()) {
    correcting_objects.erase(found);
    OwnLook(block);
    return false;  // unpicking makes no sound
  }
  CorrectionObject entry;
  const std::string id = IdOf(block);
  // The record is taken at picking time because a move destroys the source block; from then on
  // this capture is what the block is rebuilt from.
  entry.block = CaptureBlock(block, *info, id);
  entry.obj = &block;
  // The bindings: every target of this block, control by control, in the record's order.
  if (!id.empty())
    for (const auto& control : cr->record().custom_buttons) {
      if (!control) continue;
      for (const auto& t : control->targets)
        if (t && t->obj_id.str() == id) {
          // my_buttons and target grow together, so index i in both describes one binding. The
          // target is copied by value because the control loses its own when the source block is
          // destroyed.
          entry.my_buttons.push_back(control);
          entry.target.push_back(*t);
        }
    }
  correcting_objects.push_back(std::move(entry));
  PickedLook(block);
  return true;
}

void group_correction::CorrectSelectAll() {
  creation* cr = Current();
  if (!cr) return;
  // Every block in tree order, each toggled: picked ones are let go, the rest picked.
  std::vector<Object*> blocks;
  // Only direct children of the creation count, so an obj_info nested inside a block is not
  // toggled separately. With five pickable blocks and two picked, the other three end up picked.
  for (obj_info* info : cr->object()->GetComponentsInChildren<obj_info>())
    if (info->object()->parent() == cr->object()) blocks.push_back(info->object());
  for (Object* b : blocks) Toggle(*b);
  if (constructor* k = Cons()) k->PlaySound(SoundType::click);
}

// Each renderer's material is remembered before it is replaced. Toggle calls this only for a block
// not yet picked; painting twice would record the preview material as the block's own.
void group_correction::PickedLook(Object& block) {
  constructor* k = Cons();
  auto look = PreviewMaterial(k ? k->allow_preview_material : "preview_allow", true);
  PaintedBlock painted{&block, {}};
  for (MeshRenderer* r : LookRenderers(block)) {
    painted.renderers.push_back({r, r->shared_material});
    r->shared_material = look;
  }
  painted_.push_back(std::move(painted));
}

// Does nothing for a block that was never painted, so it can be called on preview copies as well.
// Renderers that are gone are skipped.
void group_correction::OwnLook(Object& block) {
  // Each renderer gets back the very material it had, so a block of several materials (a wheel's hub
  // and tyre) keeps them all.
  for (auto it = painted_.begin(); it != painted_.end();) {
    if (it->block.Get() != &block) {
      ++it;
      continue;
    }
    for (PaintedRenderer& p : it->renderers)
      if (auto* r = static_cast<MeshRenderer*>(p.renderer.Get())) r->shared_material = p.material;
    it = painted_.erase(it);
  }
}

// ---- previews ----

Vec3 group_correction::GetReflectPos(Vec3 dir) const {
  // The bounds start inverted, so the first renderer sets both corners. The any flag keeps those
  // huge starting values out of the result when there is nothing to measure.
  Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec3 hi = lo * -1.0f;
  bool any = false;
  for (const CorrectionObject& e : correcting_objects) {
    Object* b = e.obj.Get();
    if (!b) continue;
    for (MeshRenderer* r : LookRenderers(*b)) {
      const MeshBounds wb = r->world_bounds();
      const Vec3 a = wb.min(), z = wb.max();
      lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
      hi = {std::max(hi.x, z.x), std::max(hi.y, z.y), std::max(hi.z, z.z)};
      any = true;
    }
  }
  if (!any) return {};
  const Vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  // The mirror plane touches the group's box on the side dir points to. If the box spans x from 2
  // to 6 and dir is (1, 0, 0), the centre is 4, the half size 2, and the plane lies at x = 6.
  return centre + Vec3{dir.x * half.x, dir.y * half.y, dir.z * half.z};
}

// Turns the picked entries from source blocks into preview copies. The mirror position has to be
// measured first, while the entries still point at the sources.
void group_correction::CorrectingMakePreviewsFormObjects(bool remove_sources, bool shift, bool mirror, Vec3 dir) {
  constructor* k = Cons();
  Object* proto = Prefab(gizmo_template);
  if (!k || !proto) return;
  const Vec3 mirror_at = mirror ? GetReflectPos(dir) : Vec3{};
  Vec3 centre;
  int n = 0;
  for (const CorrectionObject& e : correcting_objects)
    if (Object* b = e.obj.Get()) {
      centre += b->position();
      ++n;
    }
  // The gizmo stands at the mean of the block positions, not at the middle of their bounds: blocks
  // at x = 2 and x = 6 put it at 4.
  if (n) centre = centre * (1.0f / n);
  Object* g = scene()->Instantiate(*proto, centre, Quat::Identity());
  g->SetActive(true);
  k->object_preview = g;
  manipulator* m = g->GetComponent<manipulator>();
  Object* holder = m ? m->GetConteiner() : g;
  // The absolute value selects the mirrored axis whichever side was chosen; the side itself is
  // already contained in mirror_at.
  const Vec3 reach{std::fabs(dir.x), std::fabs(dir.y), std::fabs(dir.z)};

  for (CorrectionObject& e : correcting_objects) {
    Object* src = e.obj.Get();
    if (!src) continue;
    const Vec3 p = src->position();
    const Quat q = src->rotation();
    Vec3 pos = p;
    Quat rot = q;
    if (mirror) {
      const Vec3 d = mirror_at - p;
      // Moves the block twice its distance to the plane along the mirrored axis only. With the
      // plane at x = 6, a block at x = 3 goes to 3 + 2 * 3 = 9 and keeps its y and z.
      pos = p + Vec3{2 * reach.x * d.x, 2 * reach.y * d.y, 2 * reach.z * d.z};
      // A mirror image is not a rotation, so the reflected forward axis is paired with the
      // reflected down axis, which serves as up. This amounts to one more flip along the block's
      // local Y, so the result is an exact mirror image only for shapes symmetrical in that axis.
      const Vec3 f = Reflected(q * Vec3{0, 0, 1}, dir), w = Reflected(q * Vec3{0, -1, 0}, dir);
      rot = LookRotation(f, w);
    } else if (shift) {
      // One unit along each axis keeps the duplicate from lying exactly over its source.
      pos = p + Vec3{1, 1, 1};
    }
    Object* copy = scene()->Instantiate(*src, pos, rot, holder);
    // CorrectingApplyObjects finds the catalogue template by the preview's name, so the copy must
    // keep the source's name.
    copy->set_name(src->name());
    copy->SetActive(true);
    if (auto* nb = copy->GetComponent<object_nebrhods>()) scene()->Destroy(nb);
    // The copy is only a preview and must not be a second holder of the source's identity.
    if (auto* id = copy->GetComponent<obj_id>()) scene()->Destroy(id);
    for (anhor* a : copy->GetComponentsInChildren<anhor>(true)) scene()->Destroy(a->object());
    k->CreateColliderForPreview(copy, false);
    k->PaintPreview(copy, true);
    if (remove_sources) {
      // A moved block keeps its identity, so applying gives the captured id and bindings back to
      // the new block.
      e.save_id = true;
      painted_.erase(std::remove_if(painted_.begin(), painted_.end(),
                                    [src](const PaintedBlock& pb) { return pb.block.Get() == src; }),
                     painted_.end());
      scene()->Destroy(src);  // its record and its bindings go with it
    } else {
      OwnLook(*src);
    }
    // From here on the entry's object is the preview, and applying reads the final pose from it.
    e.obj = copy;
  }
}

// Common start of moving, duplicating and mirroring. The record is saved and the undo group opened
// before the previews are made, because that step may destroy the sources; later, the removals and
// the new blocks would not share one undo step.
void group_correction::StartMove(bool remove_sources, bool shift, bool mirror, Vec3 dir) {
  constructor* k = Cons();
  creation* cr = Current();
  if (!k || !cr) return;
  record_at_start_ = WriteStream(cr->record());
  // grouped_ makes sure one BeginGroup is matched by one EndGroup, even if a move is started again
  // before the last one closed.
  if (edit_history* h = History(); h && !grouped_) {
    h->BeginGroup();
    grouped_ = true;
  }
  CorrectingMakePreviewsFormObjects(remove_sources, shift, mirror, dir);
  ShowPanels(false, false, true);
  k->state = "correction_move";
  k->touch_moved = true;
  k->PlaySound(SoundType::click);
}

void group_correction::CorrectObjects() { StartMove(true, false, false, {}); }

void group_correction::CorrectDuplicateObjects() {
  // Marks that the sources stay in place, so CloseCorrecting has only previews to discard and
  // restores no record.
  duplicate = true;
  StartMove(false, shifting, false, {});
}

void group_correction::CorrectingReflect() {
  constructor* k = Cons();
  if (!k) return;
  ShowPanels(false, true, false);
  // In this state Update neither picks nor moves, so the group stays fixed until a mirror side is
  // chosen or cancelled.
  k->state = "wait";
  k->PlaySound(SoundType::click);
}

void group_correction::Reflect(Vec3 dir) {
  duplicate = true;
  StartMove(false, false, true, dir);
}

void group_correction::CorrectingCancelReflect() {
  constructor::Show(correcting_select_reslect_axis, false);
  CloseCorrecting(false);
}

// ---- the gizmo and the screen buttons ----

void group_correction::SwichManipulatorToRotation() {
  if (manipulator* m = gizmo()) m->SwitchMode(ManipulatorState::rotate);
  if (constructor* k = Cons()) k->PlaySound(SoundType::click);
}

void group_correction::SwichManipulatorToMove() {
  if (manipulator* m = gizmo()) m->SwitchMode(ManipulatorState::move);
  if (constructor* k = Cons()) k->PlaySound(SoundType::click);
}

void group_correction::SetSnapping(bool on) {
  if (manipulator* m = gizmo()) m->SetSnapping(on);
}

// The flag lives on the controller, where other tools can read it; applying and closing both reset
// it.
void group_correction::EditMove(bool moving) {
  if (constructor* k = Cons()) k->gizmo_moved = moving;
}

bool group_correction::GizmoMoved() const {
  constructor* k = Cons();
  return k && k->gizmo_moved;
}

void group_correction::GetCorrectionDir(Vec3 vector, float speed) {
  correction_move_vector = vector;
  correction_speed_multipler = speed;
  if (constructor* k = Cons()) k->PlaySound(SoundType::click);
}

void group_correction::CorrectingRotatePreview(Vec3 direction, float angle) {
  if (manipulator* m = gizmo()) {
    Object* g = m->object();
    // Multiplying on the right turns the gizmo about its own axes, not the world's. A direction of
    // (0, 1, 0) with an angle of 45 gives Euler angles of (0, 45, 0).
    g->SetRotation(g->rotation() * Quat::Euler(direction * angle));
  }
  if (constructor* k = Cons()) k->PlaySound(SoundType::click);
}

// ---- applying and closing ----

void group_correction::ReturnTargetsToButtons(const CorrectionObject& entry, const std::string& id) {
  creation* cr = Current();
  if (!cr) return;
  for (size_t i = 0; i < entry.my_buttons.size() && i < entry.target.size(); ++i) {
    // The target has to be in the control before its direction can be set. The id is that of the
    // newly made block.
    cr->SetControlTarget(entry.my_buttons[i], id, true);
    cr->SetTargetDirection(entry.my_buttons[i], id, entry.target[i].direction);
  }
}

// Makes one real block for each entry. With cancel, the captured record is used unchanged, so the
// block returns to its old pose; otherwise the pose comes from the preview.
void group_correction::CorrectingApplyObjects(bool cancel) {
  constructor* k = Cons();
  creation* cr = Current();
  if (!k || !cr) return;
  // The block chosen in the catalogue is replaced for each entry below and put back at the end.
  Object* remembered = k->cur_obj;
  for (CorrectionObject& e : correcting_objects) {
    Object* preview = e.obj.Get();
    const std::string kind = preview ? preview->name() : e.block->name.str();
    for (const CatalogueTemplate& t : k->all_objs)  // the last template of that name, as the catalogue lists them
      if (t.name() == kind) k->cur_obj = t;
    // Works on a copy, so the entry's captured record stays as it was picked.
    auto record = std::make_shared<ConstructionBlock>(*e.block);
    if (!cancel) {
      // A duplicate or mirrored block must not reuse its source's identity. Its bindings are not
      // copied either, since the condition below passes only for cancelled or moved blocks.
      if (!e.save_id) record->id = NString("");
      if (preview)
        record->trs = std::make_shared<TRS>(cr->object()->InverseTransformPoint(preview->position()),
                                            preview->rotation(), preview->local_scale());
    }
    Object* made = k->CreateObject(cr, record);
    if (made && (cancel || e.save_id)) ReturnTargetsToButtons(e, IdOf(*made));
  }
  correcting_objects.clear();
  painted_.clear();
  k->cur_obj = remembered;
  k->gizmo_moved = false;
  k->PlaySound(SoundType::click);
}

// Callers have already checked the controller. The previews hang under the gizmo and go with it,
// so their poses must have been read before this.
void group_correction::BackToBuilding() {
  constructor* k = Cons();
  constructor::Show(k->building_gui, true);
  ShowPanels(false, false, false);
  constructor::Show(correcting_gui, false);
  if (Object* g = k->object_preview.Get()) scene()->Destroy(g);
  k->object_preview = nullptr;
  correcting_objects.clear();
  duplicate = false;
  k->gizmo_moved = false;
  k->touch_moved = true;
  k->state = "building";
  // Comes after the blocks were made or restored, so the removals and the rebuilt blocks close as
  // one undo step. A cancelled move leaves the record equal to its start and adds no step.
  if (grouped_) {
    if (edit_history* h = History()) h->EndGroup();
    grouped_ = false;
  }
}

void group_correction::CorrectingEnd() {
  constructor* k = Cons();
  if (!k) return;
  duplicate = false;
  CorrectingApplyObjects(false);
  BackToBuilding();
  k->PlaySound(SoundType::click);
}

// The manipulate argument is true when leaving the gizmo stage. Before that stage the sources are
// still in the creation, so giving them their materials back is enough.
void group_correction::CloseCorrecting(bool manipulate) {
  constructor* k = Cons();
  if (!k) return;
  for (CorrectionObject& e : correcting_objects)
    if (Object* o = e.obj.Get()) OwnLook(*o);
  painted_.clear();
  if (!duplicate && manipulate && !correcting_objects.empty()) {
    // A cancelled move: the creation is made again from its record as the move found it, so every
    // block is back where it stood and every binding in its place, byte for byte.
    if (creation* cr = Current()) {
      if (ReadResult<ConstructionSave> r = ReadConstructionSave(record_at_start_); r) {
        correcting_objects.clear();
        k->CreateCreation(cr, r.record);
      } else {
        // If the saved record cannot be read, the blocks are rebuilt one by one from their
        // captured records and bindings.
        CorrectingApplyObjects(true);
      }
    }
  }
  BackToBuilding();
  k->PlaySound(SoundType::click);
}

// ---- screen buttons ----

void correction_manipulator::Press() {
  if (auto* g = scene()->FindObjectOfType<group_correction>(true)) g->GetCorrectionDir(move_vector, 1);
}

// Sends the same direction with a multiplier of 0, which ends the motion that Press started.
void correction_manipulator::Release() {
  if (auto* g = scene()->FindObjectOfType<group_correction>(true)) g->GetCorrectionDir(move_vector, 0);
}

void correcting_rotator::Click() {
  if (auto* g = scene()->FindObjectOfType<group_correction>(true)) g->CorrectingRotatePreview(direction, angle);
}

// The strings are the names by which fields and operations are looked up, so a method can be
// renamed freely as long as its string stays the same.
BM_REGISTER(tools_group_correction) {
  RegisterComponent<group_correction>("group_correction")
      .Field("correction_move_speed", &group_correction::correction_move_speed)
      .Field("shifting", &group_correction::shifting)
      .Field("gizmo_template", &group_correction::gizmo_template)
      .Operation("OpenCorrecting", &group_correction::OpenCorrecting)
      .Operation("SetDuplicateShifting", &group_correction::SetDuplicateShifting)
      .Operation("CorrectSelectAll", &group_correction::CorrectSelectAll)
      .Operation("CorrectObjects", &group_correction::CorrectObjects)
      .Operation("CorrectDuplicateObjects", &group_correction::CorrectDuplicateObjects)
      .Operation("CorrectingReflect", &group_correction::CorrectingReflect)
      .Operation("CorrectReflectXPluse", &group_correction::CorrectReflectXPluse)
      .Operation("CorrectReflectXMinuse", &group_correction::CorrectReflectXMinuse)
      .Operation("CorrectReflectYPluse", &group_correction::CorrectReflectYPluse)
      .Operation("CorrectReflectYMinuse", &group_correction::CorrectReflectYMinuse)
      .Operation("CorrectReflectZPluse", &group_correction::CorrectReflectZPluse)
      .Operation("CorrectReflectZMinuse", &group_correction::CorrectReflectZMinuse)
      .Operation("CorrectingCancelReflect", &group_correction::CorrectingCancelReflect)
      .Operation("SwichManipulatorToRotation", &group_correction::SwichManipulatorToRotation)
      .Operation("SwichManipulatorToMove", &group_correction::SwichManipulatorToMove)
      .Operation("SetSnapping", &group_correction::SetSnapping)
      .Operation("EditMove", &group_correction::EditMove)
      .Operation("CorrectingEnd", &group_correction::CorrectingEnd)
      .Operation("CloseCorrecting", &group_correction::CloseCorrecting);
  RegisterComponent<correction_manipulator>("correction_manipulator")
      .Field("move_vector", &correction_manipulator::move_vector)
      .Operation("Press", &correction_manipulator::Press)
      .Operation("Release", &correction_manipulator::Release);
  RegisterComponent<correcting_rotator>("correcting_rotator")
      .Field("direction", &correcting_rotator::direction)
      .Field("angle", &correcting_rotator::angle)
      .Operation("Click", &correcting_rotator::Click);
}

}  // namespace bm
