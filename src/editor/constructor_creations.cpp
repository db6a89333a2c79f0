// The creations screen (floating buttons, new creations, removing and choosing one), rebuilding a
// creation from its record, delete mode and focus mode.

#include <algorithm>

#include "editor/constructor.h"
#include "editor/creation_select_button.h"
#include "editor/localizator.h"
#include "editor/orbit_cam.h"
#include "editor/placement.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/app/app.h"
#include "platform/app/scheduler.h"
#include "platform/io/log.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "storage/records.h"

namespace bm {

namespace {

// Longest reach of the ray that marks blocks in delete mode. Placing a new creation and setting
// the camera focus use kUnlimitedDistance instead.
constexpr float kDeleteRayLength = 1000;
// Height added above the point the ray hits, so the preview starts clear of the surface: a hit at
// y = 2 puts it at y = 9.
constexpr float kNewCreationLift = 7;
// Ceiling for the "up" button of the preview; the "down" button stops at 0.
constexpr float kNewCreationHighest = 50;
// Index passed to localizator::Word for the title of a creation whose record has no name.
constexpr int kNewCreationWord = 1;
constexpr float kTopBarHeight = 165;  ///< the toolbar along the top edge, canvas units
constexpr float kFloatAbove =
    0.8f;  ///< the floating button's bottom, in its heights above its point  ///< "New creation" in the language tables

}  // namespace

// Each part of a screen is found once by its path under the root, so these strings must match the
// names and nesting in the scene.
void CreationsTool::LookUp(ScreenLookup& root) {
  create_new_creation_gui = root.Find("create_new_creation");
  create_new_creation_static_toggle = root.Find("create_new_creation/tools/static");
  creation_edit_control_gui = root.Find("creation_edit_control");
  remove_creation_q_gui = root.Find("remove_creation_q");
  deleting_gui = root.Find("constructor/deleting");
  delete_all_gui = root.Find("constructor/delete_all");
  focus_gui = root.Find("constructor/focus");
  building_title = root.Find("constructor/building/title_bar/title");
  leave_q_gui = root.Find("leave_q");
}

// ---- floating buttons ----

void constructor::FindAllCreations() {
  for (creation* cr : scene()->FindObjectsOfType<creation>()) CreateButtonForCreation(cr);
}

// Does nothing without a creation, a button template or the creations screen to hang the button
// on. The button becomes the last child of that screen, and this order later decides which of two
// overlapping buttons gives way (see KeepClearOfBars).
void constructor::CreateButtonForCreation(creation* cr) {
  Object* tmpl = creation_button_template.Get();
  if (!cr || !tmpl || !creations_gui) return;
  Object* b = scene()->Instantiate(*tmpl, creations_gui.Get());
  b->SetActive(true);
  auto* button = b->GetComponent<creation_select_button>();
  // The template may come without the component; it is added then, so Init always has something to
  // fill.
  if (!button) button = b->AddComponent<creation_select_button>();
  button->Init(cr->root_cube_inst.Get(), cr, creations_gui.Get());
}

void constructor::ClearEditButtons() {
  // Destroys the whole button objects, not just their components. ClearWorld calls this before it
  // destroys the creations the buttons point to.
  for (creation_select_button* b : scene()->FindObjectsOfType<creation_select_button>(true))
    scene()->Destroy(b->object());
}

// Keeps handles to what the button follows, the creation it stands for and the rectangle it is
// placed in. LateUpdate relies on the first two going null when their objects are destroyed.
void creation_select_button::Init(Object* follow, creation* cr, Object* rect) {
  folow_target = follow;
  target = cr;
  root_rect = rect;
  self_rect = object();
}

// Runs each frame. Once the creation is gone the button destroys itself, which is why
// RemoveCreationOk only has to destroy the creation.
void creation_select_button::LateUpdate(float) {
  creation* cr = target.Get();
  if (!cr) {
    scene()->Destroy(object());
    return;
  }
  if (Object* f = folow_target.Get()) {
    Object* self = self_rect.Get() ? self_rect.Get() : object();
    // Cleared first and set again only at the end of KeepClearOfBars, so a button that could not
    // be placed this frame does not push later buttons aside.
    placed_ = false;
    if (FollowWorldPoint(f, root_rect.Get(), self, screen_pos, pos_in_rect)) KeepClearOfBars(self);
  } else {
    // The root block was replaced by a rebuild: follow the new one from the next frame on.
    folow_target = cr->root_cube_inst;
  }
}

// Turns the wanted position pos_in_rect into the one shown: first limited to the free part of the
// screen, then moved below earlier buttons. The result is kept in shown_pos_, which later buttons
// compare themselves with.
void creation_select_button::KeepClearOfBars(Object* self) {
  // Measured from the screen's centre: the button's top may not reach the toolbar along the top edge,
  // nor its sides leave the screen.
  Vec2 screen = UiRectSize(root_rect.Get()), size = UiRectSize(self);
  // A rectangle with no size yet gives no usable limits; the button stays unplaced for this frame.
  if (screen.x <= 0 || screen.y <= 0) return;
  // The position is that of the followed point, and the button's top lies 1 + kFloatAbove = 1.8 of
  // its heights above it. On a canvas 1080 high with a button 60 high: 540 - 165 - 108 = 267, so
  // the top ends at 375, exactly at the toolbar's lower edge.
  float highest = screen.y / 2 - kTopBarHeight - size.y * (1 + kFloatAbove);
  // Half the button's width is kept inside on either side: on a canvas 1920 wide, a button 200
  // wide may have its centre between -860 and 860.
  float widest = screen.x / 2 - size.x / 2;
  Vec2 p{std::clamp(pos_in_rect.x, -widest, widest), std::min(pos_in_rect.y, highest)};
  // Creations close together on the screen: this button steps below the ones placed before it
  // (earlier on the screen's list) that it would cover.
  if (Object* parent = self->parent())
    for (bool moved = true; moved;) {
      // A step down may land the button on one already checked, so the list is gone through again
      // until a whole pass moves nothing. This ends because p.y only ever falls: once below a
      // button, this one cannot meet it again.
      moved = false;
      for (size_t i = 0; i < parent->child_count(); ++i) {
        Object* other = parent->child(i);
        // Only earlier siblings are looked at. If later ones counted too, two overlapping buttons
        // would each give way to the other.
        if (other == self) break;
        auto* b = other->GetComponent<creation_select_button>();
        if (!b || !other->active_self() || !b->placed_) continue;
        // Both buttons are taken to have this button's size; they overlap when their positions
        // differ by less than one width and less than one height.
        if (std::abs(b->shown_pos_.x - p.x) < size.x && std::abs(b->shown_pos_.y - p.y) < size.y) {
          // Leaves a gap of 8 canvas units. With the other button at y = 100 and a height of 60,
          // this one goes to 32, which is 68 below and so no longer counts as overlapping.
          p.y = b->shown_pos_.y - size.y - 8;
          moved = true;
        }
      }
    }
  shown_pos_ = p;
  placed_ = true;
  // The position is written again only when the limits or a step down changed it.
  if (p.x != pos_in_rect.x || p.y != pos_in_rect.y) SetUiAnchoredPosition(self, p);
}

// The button holds no editing logic; it hands its creation to the scene's constructor, and a scene
// without one ignores the click.
void creation_select_button::Click() {
  if (auto* c = scene()->FindObjectOfType<constructor>(true)) c->SelectCreationForEdit(target.Get());
}

void creation_select_button::RemoveCreation() {
  if (auto* c = scene()->FindObjectOfType<constructor>(true)) c->RemoveCreation(target.Get());
}

// ---- new creation ----

void constructor::CreateNewCreationOpen() {
  // Every opening starts with a creation that is not static. The flag and the toggle are reset
  // together, so the screen does not show a choice left from last time.
  new_creation_static = false;
  if (Object* t = create_new_creation_static_toggle.Get()) SetUiToggle(t, false, false);
  SwitchScreen({creations_gui}, {create_new_creation_gui}, "create_new_creation", Gesture::Spent);
}

void constructor::CreateNewCreationInput() {
  // Runs as the handler of the "create_new_creation" mode registered at the end of the file, and
  // passes pointer positions on to the preview.
  PointerHandler([this](Vec3 p) { CreateNewCreationPreview(p); });
}

// The first hit makes the preview and every later hit moves that same one. A ray that hits nothing
// leaves everything as it is.
void constructor::CreateNewCreationPreview(Vec3 screen) {
  RaycastHit hit;
  if (!RayFromScreen(*scene(), screen, kUnlimitedDistance, hit)) return;
  Vec3 at = hit.point + Vec3{0, kNewCreationLift, 0};
  if (Object* p = creature_preview.Get()) {
    p->SetPosition(at);
    return;
  }
  Object* tmpl = Prefab(creature_preview_template);
  if (!tmpl) return;
  Object* p = scene()->Instantiate(*tmpl, at, Quat::Identity());
  p->SetActive(true);
  // Remembering the preview here is what makes the next hit take the branch above instead of
  // making a second one.
  creature_preview = p;
  // The camera glides over the new creation's place, so that the preview is in view.
  if (orbit_cam* cam = cam_control.Get()) {
    // The camera first lets go of whatever it follows, then gets its new point, limited by
    // KeepInWorld.
    cam->SetFolow(nullptr, false);
    cam->cam_pos = cam->KeepInWorld(at);
  }
}

// Raises the preview by one unit, but never above kNewCreationHighest: from 49.5 it goes to 50,
// not 50.5.
void constructor::MoveCreaturePreviewUp() {
  if (Object* p = creature_preview.Get()) {
    Vec3 pos = p->position();
    pos.y = std::min(pos.y + 1, kNewCreationHighest);
    p->SetPosition(pos);
  }
  touch_moved = true;
  PlaySound(SoundType::click);
}

// Lowers the preview by one unit and stops at 0: from 0.4 it goes to 0.
void constructor::MoveCreaturePreviewDown() {
  if (Object* p = creature_preview.Get()) {
    Vec3 pos = p->position();
    pos.y = std::max(pos.y - 1, 0.0f);
    p->SetPosition(pos);
  }
  touch_moved = true;
  PlaySound(SoundType::click);
}

void constructor::NewCreationStatic(bool b) { new_creation_static = b; }

// Makes the creation where the preview stands. Without a preview the screen stays open, because
// there is no place to put anything yet. Otherwise the closing call at the end also removes the
// preview.
void constructor::CreateNewCreationCreate() {
  PlaySound(SoundType::click);
  Object* p = creature_preview.Get();
  if (!p) return;
  Object* tmpl = Prefab(creation_template);
  if (tmpl) {
    Object* o = scene()->Instantiate(*tmpl, p->position(), Quat::Identity());
    o->SetActive(true);
    if (auto* cr = o->GetComponent<creation>()) {
      // The choice made with the toggle reaches the creation only here; until then it lives in
      // new_creation_static.
      cr->SetStatic(new_creation_static);
      CreateButtonForCreation(cr);
    }
  }
  CreateNewCteationClose();
}

void constructor::CreateNewCteationClose() {
  if (Object* p = creature_preview.Get()) scene()->Destroy(p);
  // Destroyed objects go at the end of the frame, so the handle is cleared by hand. Otherwise a
  // hit in the same frame would move the dying preview instead of making a new one.
  creature_preview = nullptr;
  SwitchScreen({create_new_creation_gui}, {creations_gui}, "wait");
}

// ---- removing and choosing ----

void constructor::RemoveCreation(creation* cr) {
  // Nothing is removed yet. The creation waits in cur_creation while the question is on the
  // screen, and RemoveCreationOk destroys whatever is held there.
  cur_creation = cr;
  SwitchScreen({creations_gui}, {remove_creation_q_gui});
}

void constructor::RemoveCreationOk() {
  // The handle is checked again, as the creation may have gone while the question was open.
  if (creation* cr = cur_creation.Get()) scene()->Destroy(cr->object());
  cur_creation = nullptr;
  SwitchScreen({remove_creation_q_gui}, {creations_gui});
}

void constructor::RemoveCreationCansel() { SwitchScreen({remove_creation_q_gui}, {creations_gui}); }

// An assembled creation gets the panel that asks what to do with it. One that is not assembled,
// such as a new one, goes straight to the building screen.
void constructor::SelectCreationForEdit(creation* cr) {
  Show(creations_gui, false);
  cur_creation = cr;
  if (cr && cr->inited) {
    Show(creation_edit_control_gui, true);
    PlaySound(SoundType::click);
  } else {
    EditCreation();
  }
}

void constructor::EditCreation() {
  SwitchScreen({creation_edit_control_gui, creations_gui}, {constructor_gui}, "building", Gesture::Spent);
  creation* cr = cur_creation.Get();
  // An assembled creation is built again from its record.
  if (cr && cr->inited) CreateCreation(cr, cr->shared_record());
  // CreateCreation only starts the rebuild, and the new blocks come in a later frame. The camera
  // is therefore aimed at the root block known at this moment, if there still is one.
  if (cr && cr->root_cube_inst)
    if (orbit_cam* cam = cam_control.Get()) cam->cam_pos = cr->root_cube_inst->position();
  ShowCreationName();
}

// The title is the name in the record, or a word from the language tables when the name is empty.
// It is called again after a save and after a rebuild, since both can change the name.
void constructor::ShowCreationName() {
  creation* cr = cur_creation.Get();
  std::string name = cr ? cr->record().name.str() : std::string();
  if (name.empty())
    if (localizator* l = loc.Get()) name = l->Word(kNewCreationWord);
  SetUiText(building_title.Get(), name);
}

void constructor::CanselSelectCreationForEdit() {
  cur_creation = nullptr;
  SwitchScreen({creation_edit_control_gui}, {creations_gui});
}

void constructor::CanselSelectCreation() { CanselSelectCreationForEdit(); }

// Leaves the building screen. Clearing cur_creation matters for rebuilds still waiting: they then
// leave the title alone.
void constructor::ExitFromBuilding() {
  if (orbit_cam* cam = cam_control.Get()) cam->SetFolow(nullptr, false);
  cur_creation = nullptr;
  SwitchScreen({constructor_gui}, {creations_gui}, "wait");
}

void constructor::ResetCreationsView() {
  // Over the middle of the creations, or the starting ground when there are none.
  Vec3 sum;
  int n = 0;
  for (creation* cr : scene()->FindObjectsOfType<creation>()) {
    // The root block stands for the creation where there is one; the creation's own object is used
    // otherwise.
    Object* at = cr->root_cube_inst ? cr->root_cube_inst.Get() : cr->object();
    sum += at->position();
    ++n;
  }
  // The plain average of the positions: roots at (0, 0, 0) and (10, 0, 4) give (5, 0, 2). With no
  // creations the zero vector is used, which also avoids dividing by zero.
  if (orbit_cam* cam = cam_control.Get()) cam->ResetView(n ? sum / static_cast<float>(n) : Vec3{});
  PlaySound(SoundType::click);
}

void constructor::ToMainMenu() {
  // Only asks; the scene is left in ToMainMenuOk.
  Show(leave_q_gui, true);
  PlaySound(SoundType::click);
}

void constructor::ToMainMenuOk() {
  Show(leave_q_gui, false);
  PlaySound(SoundType::click);
  if (App* app = App::Current()) app->LoadScene("start");
}

void constructor::ToMainMenuCansel() {
  Show(leave_q_gui, false);
  PlaySound(SoundType::click);
}

// ---- rebuilding ----

void constructor::CreateCreation(creation* cr, std::shared_ptr<const ConstructionSave> cs) {
  if (!cr || !cs) return;
  // The old blocks are noted as handles before ClearCreation runs, because afterwards these
  // handles are the only way to tell when the last of them is really gone.
  std::vector<Handle<Object>> old;
  for (size_t i = 0; i < cr->object()->child_count(); ++i) old.push_back(cr->object()->child(i));
  cr->ClearCreation(true);
  // The rebuild does not happen in this call: on return the creation has been cleared, but its new
  // blocks are not there yet. Code that needs them must wait.
  RebuildWhenGone(cr, std::move(cs), std::move(old));
}

void constructor::RebuildWhenGone(creation* cr, std::shared_ptr<const ConstructionSave> cs,
                                  std::vector<Handle<Object>> old) {
  // A handle rather than a pointer, since the creation itself may be destroyed while the rebuild
  // waits. The shared pointer in the capture keeps the record alive for as long.
  Handle<creation> target = cr;
  // The old blocks go at the end of the frame, taking their record entries with them; the rebuilt
  // blocks reuse their identities, so they are made only once every old block is gone (in a later
  // frame's task phase).
  Scheduler::Current().NextFrame(
      [this, target, cs, old] {
        creation* c = target.Get();
        if (!c) return;
        // One surviving block is enough to wait another frame; the same list is passed on and
        // tested again, however many frames that takes.
        if (std::any_of(old.begin(), old.end(), [](const Handle<Object>& h) { return h.Get() != nullptr; })) {
          RebuildWhenGone(c, cs, old);
          return;
        }
        // Blocks whose template is gone are left out, with a line naming them; the creation remembers that
        // it lost them, so that nothing saves it over its file without the player knowing.
        const UnknownBlocks unknown = FindUnknownBlocks(*cs, [this](std::string_view name) {
          return std::any_of(all_objs.begin(), all_objs.end(),
                             [name](const CatalogueTemplate& t) { return t.name() == name; });
        });
        // Set on every rebuild, so a complete one puts it back to 0. AutosaveHelper refuses to
        // write while it is above 0.
        c->skipped_blocks = static_cast<int>(unknown.count);
        if (unknown.count)
          Log("rebuild: " + c->object()->name() + " leaves out blocks with no template: " + unknown.summary);
        for (const auto& record : cs->blocks) {
          if (!record) continue;
          for (size_t i = 0; i < all_objs.size(); ++i) {
            if (all_objs[i].name() != record->name.str()) continue;
            // The template is handed over in cur_obj, which must be set before CreateObject. After
            // the rebuild cur_obj stays at the last template matched, not at what it was before.
            cur_obj = all_objs[i];
            CreateObject(c, record);
          }
        }
        // Comes after the loop, when the blocks of the record have been made.
        c->RestoreFrom(*cs);
        // The name came back with the record: the building screen's title shows it.
        if (c == cur_creation.Get()) ShowCreationName();
      },
      this);
}

// ---- delete mode ----

void constructor::GoToDeleteMode() { SwitchScreen({building_gui}, {deleting_gui}, "deleting", Gesture::Spent); }

void constructor::Deleting() {
  // Handler of the "deleting" mode; each pointer position it gets marks or unmarks a block.
  PointerHandler([this](Vec3 p) { SelectForDelete(p); });
}

namespace {

// Gives a block its remembered colours back and drops its entry, so marking it again notes the
// colours afresh. Renderers that have gone in the meantime are skipped, and a block without an
// entry changes nothing.
void RestoreColours(std::vector<CreationsTool::PaintedObjInfo>& painted, obj_info* info) {
  for (size_t i = 0; i < painted.size(); ++i) {
    if (painted[i].obj.Get() != info) continue;
    for (auto& r : painted[i].rends)
      if (auto* mr = static_cast<MeshRenderer*>(r.rend.Get())) mr->material().color = r.col;
    painted.erase(painted.begin() + static_cast<long>(i));
    return;
  }
}

}  // namespace

// Works as a switch: the first hit on a block marks it and paints it red, the next one unmarks it
// and restores its colours. deleting_list holds what will be deleted, deleting_painted_objs the
// colours to give back.
void constructor::SelectForDelete(Vec3 screen) {
  RaycastHit hit;
  if (!RayFromScreen(*scene(), screen, kDeleteRayLength, hit)) return;
  // The ray may hit some part of a block, so the block is searched for upwards from the object
  // hit.
  auto* info = hit.object() ? hit.object()->GetComponentInParent<obj_info>() : nullptr;
  // Blocks that are not deletable and blocks of other creations cannot be marked.
  if (!info || !info->deletable || creation::Of(info->object()) != cur_creation.Get()) return;
  auto marked = std::find_if(deleting_list.begin(), deleting_list.end(),
                             [&](const Handle<obj_info>& h) { return h.Get() == info; });
  if (marked != deleting_list.end()) {
    deleting_list.erase(marked);
    RestoreColours(deleting_painted_objs, info);
  } else {
    deleting_list.push_back(info);
    PaintedObjInfo p;
    p.obj = info;
    for (MeshRenderer* r : info->object()->GetComponentsInChildren<MeshRenderer>(true)) {
      if (r->object()->layer() == kAnchorsLayer) continue;  // the anchors' marks stay as they are
      // The old colour is noted before the renderer is painted. A renderer with no shared material
      // is noted as white.
      Color was = r->shared_material ? r->shared_material->color : Color::White();
      p.rends.push_back({r, was});
      r->material().color = Color::Red();
    }
    deleting_painted_objs.push_back(std::move(p));
  }
  PlaySound(SoundType::click);
}

// Deletes the marked blocks and stays in delete mode. A block that has already gone leaves a null
// handle, which is passed over.
void constructor::DeleteSelected() {
  for (auto& h : deleting_list)
    if (obj_info* info = h.Get()) scene()->Destroy(info->object());
  deleting_list.clear();
  PlaySound(SoundType::delete_);
}

void constructor::DeleteAll() { SwitchScreen({deleting_gui}, {delete_all_gui}, "wait"); }

void constructor::DeleteAllOk() {
  // Clears the blocks of the current creation whether marked or not.
  if (creation* cr = cur_creation.Get()) cr->ClearBlocksAndButtons();
  deleting_list.clear();
  // The colours are dropped without being restored, since the blocks they belong to are being
  // cleared.
  deleting_painted_objs.clear();
  SwitchScreen({delete_all_gui}, {deleting_gui}, "deleting");
}

void constructor::DeleteAllCansel() { SwitchScreen({delete_all_gui}, {deleting_gui}, "deleting"); }

void constructor::CloseDeleteMode() {
  // Leaving without deleting gives the marked blocks their colours back. A block already marked
  // for destruction is left alone.
  for (auto& h : deleting_list)
    if (obj_info* info = h.Get(); info && !info->marked_for_destroy()) RestoreColours(deleting_painted_objs, info);
  deleting_list.clear();
  deleting_painted_objs.clear();
  SwitchScreen({deleting_gui}, {building_gui}, "building", Gesture::Spent);
}

// ---- focus ----

void constructor::OpenFocusGUI() { SwitchScreen({building_gui}, {focus_gui}, "focus", Gesture::Spent); }

void constructor::FocusInput() {
  PointerHandler([this](Vec3 p) { SetCamFocus(p); });
}

void constructor::SetCamFocus(Vec3 screen) {
  RaycastHit hit;
  if (!RayFromScreen(*scene(), screen, kUnlimitedDistance, hit)) return;
  // The camera turns to the very point that was hit, not to the middle of the object.
  if (orbit_cam* cam = cam_control.Get()) cam->cam_pos = hit.point;
}

// Turns the camera back to the creation's own object, where EditCreation starts from the root
// block.
void constructor::ResetFocus() {
  touch_moved = true;
  if (creation* cr = cur_creation.Get())
    if (orbit_cam* cam = cam_control.Get()) cam->cam_pos = cr->object()->position();
  PlaySound(SoundType::click);
}

void constructor::CloseFocusGUI() { SwitchScreen({focus_gui}, {building_gui}, "building", Gesture::Spent); }

BM_REGISTER(editor_creations) {
  // The component "constructor" is registered here and again with the library's operations; each
  // place adds its own part. The strings are the names by which fields and operations are known
  // outside the code, so renaming a method does not mean renaming its string.
  RegisterComponent<constructor>("constructor")
      .Field<std::string>("creation_template", &constructor::creation_template)
      .Field<std::string>("creature_preview_template", &constructor::creature_preview_template)
      .Field<Handle<Object>>("creation_button_template", &constructor::creation_button_template)
      .Operation("CreateNewCreationOpen", &constructor::CreateNewCreationOpen)
      .Operation("MoveCreaturePreviewUp", &constructor::MoveCreaturePreviewUp)
      .Operation("MoveCreaturePreviewDown", &constructor::MoveCreaturePreviewDown)
      .Operation("NewCreationStatic", &constructor::NewCreationStatic)
      .Operation("CreateNewCreationCreate", &constructor::CreateNewCreationCreate)
      .Operation("CreateNewCteationClose", &constructor::CreateNewCteationClose)
      .Operation("RemoveCreationOk", &constructor::RemoveCreationOk)
      .Operation("RemoveCreationCansel", &constructor::RemoveCreationCansel)
      .Operation("EditCreation", &constructor::EditCreation)
      .Operation("CanselSelectCreationForEdit", &constructor::CanselSelectCreationForEdit)
      .Operation("CanselSelectCreation", &constructor::CanselSelectCreation)
      .Operation("ExitFromBuilding", &constructor::ExitFromBuilding)
      .Operation("ResetCreationsView", &constructor::ResetCreationsView)
      .Operation("ToMainMenu", &constructor::ToMainMenu)
      .Operation("ToMainMenuOk", &constructor::ToMainMenuOk)
      .Operation("ToMainMenuCansel", &constructor::ToMainMenuCansel)
      .Operation("GoToDeleteMode", &constructor::GoToDeleteMode)
      .Operation("DeleteSelected", &constructor::DeleteSelected)
      .Operation("DeleteAll", &constructor::DeleteAll)
      .Operation("DeleteAllOk", &constructor::DeleteAllOk)
      .Operation("DeleteAllCansel", &constructor::DeleteAllCansel)
      .Operation("CloseDeleteMode", &constructor::CloseDeleteMode)
      .Operation("OpenFocusGUI", &constructor::OpenFocusGUI)
      .Operation("ResetFocus", &constructor::ResetFocus)
      .Operation("CloseFocusGUI", &constructor::CloseFocusGUI);
  // The mode names must equal the strings given to SwitchScreen above, or the screen would open
  // without its pointer handler.
  constructor::RegisterMode(mode_order::kNewCreation, "create_new_creation",
                            [](constructor& c) { c.CreateNewCreationInput(); });
  constructor::RegisterMode(mode_order::kDeleting, "deleting", [](constructor& c) { c.Deleting(); });
  constructor::RegisterMode(mode_order::kFocus, "focus", [](constructor& c) { c.FocusInput(); });
  RegisterComponent<creation_select_button>("creation_select_button")
      .Field("target", &creation_select_button::target)
      .Field("folow_target", &creation_select_button::folow_target)
      .Field("root_rect", &creation_select_button::root_rect)
      .Field("self_rect", &creation_select_button::self_rect)
      .Operation("Click", &creation_select_button::Click)
      .Operation("RemoveCreation", &creation_select_button::RemoveCreation);
}

}  // namespace bm
