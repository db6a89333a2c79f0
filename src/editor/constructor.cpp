// The controller's start-up, its per-frame mode dispatch and the tap test.

#include "editor/constructor.h"

#include <filesystem>

#include "editor/audio_man.h"
#include "editor/localizator.h"
#include "editor/orbit_cam.h"
#include "editor/placement.h"
#include "platform/physics/physics_world.h"
#include "editor/ui_glue.h"
#include "platform/app/animator.h"
#include "platform/input/input.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "storage/cloud_save.h"

namespace bm {

constructor::constructor() = default;
constructor::~constructor() = default;

void constructor::Awake() {
  // 1. Folders are absolute, in the data folder.
  save_folder_name = (io::DataFolder() / "saves").string();
  save_world_folder_name = (io::DataFolder() / "worlds").string();
}

void constructor::Start() {
  // 2-4. Screens, the animation, the category lists and the collaborators.
  anim = GetComponent<Animator>();
  LookUpScreens();
  BindCollaborators();
  // Anchors are attachment points: rays find them, nothing collides with or overlaps them.
  PhysicsWorld& physics = scene()->Service<PhysicsWorld>();
  for (int layer = 0; layer < 32; ++layer) physics.IgnoreLayerCollision(kAnchorsLayer, layer);
  palette_texture = MakePaletteTexture();
  SetUiImage(color_paint_pallete_rect.Get(), palette_texture);
  // 5. Touches are never also reported as mouse clicks.
  Input::set_simulate_mouse_with_touches(false);
  // 7. The catalogue.
  LoadAllObjs();
  // 8. Floating buttons of the creations already in the world.
  FindAllCreations();
  // 9. The save folders.
  std::error_code ec;
  std::filesystem::create_directories(save_folder_name, ec);
  std::filesystem::create_directories(save_world_folder_name, ec);
  // 10. The rating prompt counts starts.
  CountStartForRating();
  // 11. Stored settings.
  LoadSettings();
}

void constructor::LookUpScreens() {
  Object* self = object();
  auto find = [self](const char* path) { return Handle<Object>(self->Find(path)); };
  creations_gui = find("creations");
  create_new_creation_gui = find("create_new_creation");
  create_new_creation_static_toggle = find("create_new_creation/static");
  creation_edit_control_gui = find("creation_edit_control");
  remove_creation_q_gui = find("remove_creation_q");
  constructor_gui = find("constructor");
  building_gui = find("constructor/building");
  addetive_panel = find("constructor/building/panel");
  preview_modifier_gui = find("constructor/preview_modifier");
  deleting_gui = find("constructor/deleting");
  delete_all_gui = find("constructor/delete_all");
  focus_gui = find("constructor/focus");
  color_paint_gui = find("constructor/color_paint");
  correcting_gui = find("constructor/correcting");
  controls_editor_gui = find("constructor/controls");
  settings_window_root = find("settings_window");
  music_toggle = find("settings_window/music");
  autosave_toggle = find("settings_window/autosave");
  FPS_counter_toggle = find("settings_window/fps");
  night_toggle = find("settings_window/night");
  fps_counter = find("fps");
  play_controls_gui = find("controls");
  creation_init_shade = find("creation_init_shade");
  creation_controls_root = find("controls/controls_root");
  cam_lock_button = find("controls/cam_folow");
  control_setup_main_window = find("constructor/controls/main");
  control_setup_create_button = find("constructor/controls/create_button");
  control_setup_create_position = find("constructor/controls/create_button/chose_position");
  control_setup_create_pc_input = find("constructor/controls/create_button/pc_button_input");
  control_setup_create_chosing_objs = find("constructor/controls/create_button/chose_objects");
  control_setup_create_objs_dirs = find("constructor/controls/create_button/chose_objects_directions");
  control_setup_create_chose_ico = find("constructor/controls/create_button/chose_ico");
  control_setup_delete_button = find("constructor/controls/remove_button");
  control_setup_delete_key_list_root = find("constructor/controls/remove_button/keys_list/list");
  control_setup_edit_button = find("constructor/controls/edit_button");
  control_setup_edit_chose_button = find("constructor/controls/edit_button/chose_button");
  control_setup_edit_keys_list_root = find("constructor/controls/edit_button/chose_button/keys_list/list");
  control_setup_edit_chose_editor = find("constructor/controls/edit_button/chose_editor");
  control_setup_edit_cange_button_pos = find("constructor/controls/edit_button/edit_position");
  control_setup_edit_chosing_objs = find("constructor/controls/edit_button/edit_objects");
  control_setup_edit_change_objs_dirs = find("constructor/controls/edit_button/edit_objects_directions");
  save_load_gui = find("save_load_gui");
  database_gui = find("database");
  dynamic_link_root = find("dynamic_link_root");
  rate_game_gui = find("rate_game");
  color_paint_color_indicator = find("constructor/color_paint/pallete/color");
  color_paint_pallete_rect = find("constructor/color_paint/pallete/p");
  color_paint_r_slider = find("constructor/color_paint/pallete/r");
  color_paint_g_slider = find("constructor/color_paint/pallete/g");
  color_paint_b_slider = find("constructor/color_paint/pallete/b");
  used_colors_list = find("constructor/color_paint/used_colors/list");
  save_root = find("save_load_gui/save");
  save_window = find("save_load_gui/save/window");
  save_input = find("save_load_gui/save/window/window_frame/name");
  save_allready_name = find("save_load_gui/save/allready");
  load_root = find("save_load_gui/load");
  load_list_window = find("save_load_gui/load/window");
  load_list = find("save_load_gui/load/window/window_frame/scroll/list");
  load_no_saves_window = find("save_load_gui/load/no_saves");
  save_world_root = find("save_load_gui/save_world");
  save_world_window = find("save_load_gui/save_world/window");
  save_world_input = find("save_load_gui/save_world/window/window_frame/name");
  save_world_allready_name = find("save_load_gui/save_world/allready");
  load_world_root = find("save_load_gui/load_world");
  load_world_list_window = find("save_load_gui/load_world/window");
  load_world_list = find("save_load_gui/load_world/window/window_frame/scroll/list");
  load_world_no_saves = find("save_load_gui/load_world/no_saves");
  if (Object* p = find("constructor/color_paint/pallete").Get()) color_paint_palette_anim = p->GetComponent<Animator>();

  // The category lists: one slot fewer than the children of "objs_list" (the back button is no list).
  obj_lists_scroll.clear();
  for (const char* name : {"categories", "cubes", "mechs", "wheels", "fly", "water", "weapons", "lights"})
    obj_lists_scroll.push_back(self->Find(std::string("constructor/building/objs_list/") + name));
  categories_back_button = self->Find("constructor/building/objs_list/back");
}

void constructor::BindCollaborators() {
  Scene* s = scene();
  cloud = GetComponent<cloud_save>();
  loc = localizator::instance ? localizator::instance : s->FindObjectOfType<localizator>(true);
  aud = s->FindObjectOfType<audio_man>(true);
  cam_control = s->FindObjectOfType<orbit_cam>(true);
}

void constructor::CountStartForRating() {
  Settings& st = Settings::Get();
  st.SetInt("Rate", st.GetInt("Rate", 0) + 1);
  st.Save();
  if (st.GetInt("Rate", 0) == 4) Show(rate_game_gui, true);
}

// ---- per frame ----

void constructor::Update(float) { Dispatch(); }

void constructor::Dispatch() {
  // Fixed order; each test reads the mode anew, so a handler that switches the mode lets a later
  // handler run in the same frame.
  if (state == "create_pc_button_input") PCInputWaitButtonForCreate();
  if (state == "create_new_creation") CreateNewCreationInput();
  if (state == "modify_preview") ModifyPreviewInput();
  if (state == "building") Building();
  if (state == "deleting") Deleting();
  if (state == "create_button_pos") ButtonPosInput();
  if (state == "create_button_objs") CreateButtonPickObjInput();
  if (state == "change_directions") ChangeDirectionsInput();
  if (state == "focus") FocusInput();
  if (state == "color_paint") {
    ApplyColorToIndicator();
    ColorPaintInput();
  }
  if (state == "correcting_select_obj") CorrectingSelectObjInput();
  if (state == "correction_move") CorrectionMoveRoot();
}

bool constructor::GetOneTouch() {
  if (Input::touch_count() != 1) return false;
  const Touch& t = Input::GetTouch(0);
  if (PointerOverUi(t.finger_id)) return false;
  if (t.phase == TouchPhase::Began) touch_moved = false;
  if (t.phase == TouchPhase::Moved) touch_moved = true;
  if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return !touch_moved;
  return false;
}

void constructor::PointerHandler(const std::function<void(Vec3)>& op) {
  if (Input::GetMouseButtonDown(0) && !PointerOverUi(-1)) op(Input::mouse_position());
  if (GetOneTouch()) {
    Vec2 p = Input::GetTouch(0).position;
    op({p.x, p.y, 0});
  }
}

void constructor::PlaySound(SoundType type) {
  if (audio_man* a = aud.Get()) a->PlaySound(type);
}

void constructor::Show(const Handle<Object>& screen, bool show) {
  if (Object* o = screen.Get()) o->SetActive(show);
}

}  // namespace bm
