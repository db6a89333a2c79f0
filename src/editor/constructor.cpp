// The controller's start-up, its per-frame mode dispatch and the tap test.

#include "editor/constructor.h"

#include <algorithm>
#include <filesystem>

#include "editor/audio_man.h"
#include "editor/localizator.h"
#include "editor/orbit_cam.h"
#include "editor/placement.h"
#include "editor/ui_glue.h"
#include "platform/app/animator.h"
#include "platform/app/scheduler.h"
#include "platform/input/input.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "storage/cloud_save.h"

namespace bm {

namespace {

constexpr float kStartCountSaveDelay = 3.0f;  // seconds of play

struct ModeEntry {
  int order;
  std::string mode;
  constructor::ModeHandler handler;
};

std::vector<ModeEntry>& Modes() {
  static std::vector<ModeEntry> modes;
  return modes;
}

std::vector<std::pair<std::string, std::function<void(constructor&)>>>& Tools() {
  static std::vector<std::pair<std::string, std::function<void(constructor&)>>> tools;
  return tools;
}

}  // namespace

void constructor::RegisterMode(int order, std::string mode, ModeHandler handler) {
  auto& modes = Modes();
  auto at = std::upper_bound(modes.begin(), modes.end(), order, [](int o, const ModeEntry& e) { return o < e.order; });
  modes.insert(at, {order, std::move(mode), std::move(handler)});
}

void constructor::RegisterTool(std::string name, std::function<void(constructor&)> attach) {
  Tools().emplace_back(std::move(name), std::move(attach));
}

constructor::constructor() = default;
constructor::~constructor() = default;

void constructor::Awake() {
  // The save folders are absolute, in the data folder.
  save_folder_name = (io::DataFolder() / "saves").string();
  save_world_folder_name = (io::DataFolder() / "worlds").string();
  for (auto& [name, attach] : Tools())
    if (attach) attach(*this);
}

void constructor::Start() {
  anim = GetComponent<Animator>();
  LookUpScreens();
  BindCollaborators();
  // Anchors are attachment points: rays find them, nothing collides with or overlaps them.
  PhysicsWorld& physics = scene()->Service<PhysicsWorld>();
  for (int layer = 0; layer < 32; ++layer) physics.IgnoreLayerCollision(kAnchorsLayer, layer);
  palette_texture = MakePaletteTexture();
  SetUiImage(color_paint_pallete_rect.Get(), palette_texture);
  // Touches are never also reported as mouse clicks.
  Input::set_simulate_mouse_with_touches(false);
  LoadAllObjs();
  // Floating buttons of the creations already in the world.
  FindAllCreations();
  std::error_code ec;
  std::filesystem::create_directories(save_folder_name, ec);
  std::filesystem::create_directories(save_world_folder_name, ec);
  CountStartForRating();
  LoadSettings();
}

void constructor::OnDestroy() {
  // What the start stored and has not written yet (the start count) is not lost to a quick quit.
  Settings::Get().Save();
}

void constructor::LookUpScreens() {
  ScreenLookup screens(*object());
  creations_gui = screens.Find("creations");
  constructor_gui = screens.Find("constructor");
  building_gui = screens.Find("constructor/building");
  CatalogueTool::LookUp(screens);
  SettingsTool::LookUp(screens);
  PlacementTool::LookUp(screens);
  CreationsTool::LookUp(screens);
  PaintTool::LookUp(screens);
  LibraryTool::LookUp(screens);
  PlayTool::LookUp(screens);
  screen_paths = screens.paths();
  missing_screens = screens.missing();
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
  // Written a little into the game rather than while the player waits for it to start (a save syncs
  // the disk); leaving the game scene sooner saves it then (OnDestroy).
  Scheduler::Current().After(
      kStartCountSaveDelay, [] { Settings::Get().Save(); }, this);
  if (st.GetInt("Rate", 0) == 4) Show(rate_game_gui, true);
}

// ---- per frame ----

void constructor::Update(float) { Dispatch(); }

void constructor::Dispatch() {
  // Each test reads the mode anew, so a handler that switches the mode lets a later one run.
  for (const ModeEntry& m : Modes())
    if (state == m.mode && m.handler) m.handler(*this);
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

void constructor::SwitchScreen(std::initializer_list<Handle<Object>> hide, std::initializer_list<Handle<Object>> show,
                               const char* mode, Gesture gesture, SoundType sound) {
  for (const Handle<Object>& h : hide) Show(h, false);
  for (const Handle<Object>& h : show) Show(h, true);
  if (gesture == Gesture::Spent) touch_moved = true;
  if (mode) state = mode;
  PlaySound(sound);
}

}  // namespace bm
