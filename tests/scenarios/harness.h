#pragma once
// The scenario harness: the real game scene, headless, with a fresh data folder of its own, driven by
// scripted touches, mouse and keys as a player would drive it.
//
//   GameHarness game;                 // starts assets/scenes/game.json
//   game.Press("creations/new");      // a click (or a tap in the touch build) on that element
//   game.TapWorld({0, 0, 0});         // a tap on a point of the world, through the main camera
//   EXPECT_EQ(game.mode(), "create_new_creation");

#include <filesystem>
#include <string>

#include "platform/app/app.h"
#include "platform/input/input_script.h"
#include "platform/scene/math.h"

namespace bm {

class constructor;
struct Image;
class creation;
class Object;

class GameHarness {
 public:
  struct Options {
    std::string scene = "game";
    bool touch = false;  ///< presses and world taps are finger taps, and the game runs as with --touch
    int width = 1280, height = 720;
    /// Keep the data folder of an earlier harness (a restart of the game); empty: a fresh one.
    std::filesystem::path data_folder;
    /// Frames run once the scene is loaded (0: the test runs the first frame itself).
    int start_frames = 2;
  };
  GameHarness();
  explicit GameHarness(Options options);
  ~GameHarness();
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  App& app() { return *app_; }
  Scene& scene() { return app_->scene(); }
  constructor& ctl();
  const std::filesystem::path& data_folder() const { return data_folder_; }
  /// The data folder is removed with the harness unless kept (for a restart).
  void KeepDataFolder() { keep_data_ = true; }

  /// Runs frames of 1/60 s.
  void Frames(int n = 1);
  void Seconds(float s);

  /// An object below the controller by path ("constructor/building"), or nullptr; in a scene without
  /// a controller, by path from its root objects ("lobby/main/play").
  Object* Find(const std::string& path);
  /// Shown: active in the hierarchy.
  bool Shown(const std::string& path);
  std::string mode();

  /// Presses the interface element at `path` (below the controller) at the centre of its rectangle
  /// and runs the frames of the gesture. False if it is not there or not shown.
  bool Press(const std::string& path);
  /// A tap (mouse click, or a finger in the touch build) at a screen point, in pixels from the
  /// bottom-left; runs the frames of the gesture.
  void TapScreen(Vec2 screen);
  /// A tap on the screen point where the main camera sees `world`. False if it is behind the camera.
  bool TapWorld(Vec3 world);
  /// The screen point of `path`'s rectangle centre.
  bool ScreenCentre(const std::string& path, Vec2& out);

  InputScript& input() { return script_; }
  /// The frame as the player sees it, rendered off-screen at the screen's size into `out`; also written
  /// as name.jpg when BRICKMOOR_SHOTS names a folder. False when there is no graphics context.
  bool Picture(const std::string& name, Image& out);

  /// The first creation of the scene (the one in front of the camera at start).
  creation* FirstCreation();
  /// Opens the building screen of the first creation and lets the camera glide there.
  void EditFirstCreation();
  /// The catalogue index of the block template of that name, or -1.
  int CatalogueIndex(const std::string& name);

 private:
  Options options_;
  std::filesystem::path data_folder_;
  bool keep_data_ = false;
  std::unique_ptr<App> app_;
  InputScript script_;
};

}  // namespace bm
