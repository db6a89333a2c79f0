/*
 * Starts the game on a given or fresh data folder and turns test calls into scripted input and
 * simulated frames. The constructor sets the data folder, settings and screen size before it makes
 * the App, then attaches the input script, loads the scene and runs the start frames. Press and
 * TapWorld both end in TapScreen, which queues a gesture and runs the frames that play it. Scene
 * objects are looked up afresh at each call, so no pointer to one is kept here.
 */
#include "scenarios/harness.h"
#include "platform/io/image.h"
#include "platform/render/graphics_context.h"
#include "platform/render/renderer.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <random>

#include "editor/constructor.h"
#include "editor/render_glue.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "platform/app/screen.h"
#include "platform/input/input.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"

namespace bm {

namespace {
constexpr float kFrameTime = 1.0f / 60.0f;

// create_directories accepts a folder that already exists, so keeping two runs apart rests on the
// two random numbers in the name.
std::filesystem::path FreshFolder() {
  std::random_device r;
  auto p = std::filesystem::temp_directory_path() / ("brickmoor-scenario-" + std::to_string(r()) + std::to_string(r()));
  std::filesystem::create_directories(p);
  return p;
}
}  // namespace

GameHarness::GameHarness() : GameHarness(Options{}) {}

GameHarness::GameHarness(Options options) : options_(std::move(options)) {
  data_folder_ = options_.data_folder.empty() ? FreshFolder() : options_.data_folder;
  io::SetDataFolder(data_folder_);
  Settings::ResetForTests();  // the store follows the new data folder
  Screen::Set(options_.width, options_.height);
  app_ = std::make_unique<App>();
  Input::SetTouchEmulation(options_.touch);  // a touch game, as --touch starts one
  script_.Attach(*app_);
  std::string error;
  // ASSERT_ macros return from the function, which a constructor does not allow, so a failed load
  // is recorded and the constructor carries on.
  if (!app_->LoadSceneNow(options_.scene, error)) ADD_FAILURE() << "scene " << options_.scene << ": " << error;
  if (options_.start_frames > 0) Frames(options_.start_frames);
}

GameHarness::~GameHarness() {
  app_.reset();
  if (!keep_data_) {
    // With an error_code remove_all reports failure instead of throwing; an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(data_folder_, ec);
  }
}

constructor& GameHarness::ctl() {
  constructor* c = scene().FindObjectOfType<constructor>(true);
  if (!c) throw std::runtime_error("the scene has no constructor");
  return *c;
}

void GameHarness::Frames(int n) { app_->RunFrames(n, kFrameTime); }
void GameHarness::Seconds(float s) { app_->RunSeconds(s, kFrameTime); }

Object* GameHarness::Find(const std::string& path) {
  // Below the controller in the game scene; from the root objects in other scenes.
  constructor* c = scene().FindObjectOfType<constructor>(true);
  return c ? c->object()->Find(path) : scene().Find(path);
}

bool GameHarness::Shown(const std::string& path) {
  Object* o = Find(path);
  return o && o->active_in_hierarchy();
}

std::string GameHarness::mode() { return ctl().state; }

bool GameHarness::ScreenCentre(const std::string& path, Vec2& out) {
  Object* o = Find(path);
  return o && o->active_in_hierarchy() && UiScreenCentre(o, out);
}

bool GameHarness::Press(const std::string& path) {
  Vec2 p;
  if (!ScreenCentre(path, p)) return false;
  TapScreen(p);
  return true;
}

void GameHarness::TapScreen(Vec2 p) {
  // The gesture is queued from the script's current frame and nothing happens until frames run, so
  // callers see its effect only after the three frames below.
  int f = script_.frame();
  if (options_.touch) script_.Tap(f, p);
  else script_.Click(f, p);
  Frames(3);
}

creation* GameHarness::FirstCreation() { return scene().FindObjectOfType<creation>(); }

void GameHarness::EditFirstCreation() {
  ctl().SelectCreationForEdit(FirstCreation());
  Seconds(2);  // the camera glides to the creation
}

int GameHarness::CatalogueIndex(const std::string& name) {
  const auto& all = ctl().all_objs;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i]->name() == name) return static_cast<int>(i);
  return -1;
}

bool GameHarness::TapWorld(Vec3 world) {
  Vec3 s;
  // A point behind the camera can still project to x and y on the screen, so the depth is checked
  // before tapping.
  if (!WorldToScreenPoint(world, s) || s.z <= 0) return false;
  TapScreen({s.x, s.y});
  return true;
}

bool GameHarness::Picture(const std::string& name, Image& out) {
  GraphicsContext* gc = GraphicsContext::SharedOffscreen();
  if (!gc) return false;
  gc->MakeCurrent();
  if (!gc->renderer().RenderToImage(scene(), nullptr, Screen::width, Screen::height, true, out)) return false;
  // The JPEG is an extra: when encoding fails the picture in `out` still counts, and the result
  // stays true.
  if (const char* dir = std::getenv("BRICKMOOR_SHOTS")) {
    std::string jpeg, error;
    if (EncodeJpeg(out, 90, jpeg, error)) {
      std::filesystem::create_directories(dir);
      io::WriteFileAtomic(std::filesystem::path(dir) / (name + ".jpg"), jpeg);
    }
  }
  return true;
}

}  // namespace bm
