#pragma once
// A headless app with an empty scene for the combat tests, and helpers that build receivers, walls and
// weapons in it. Frames run the whole loop (physics steps, updates, end-of-frame destruction).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "combat/damage.h"
#include "combat/weapons.h"
#include "combat/world_objects.h"
#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/settings.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene.h"

namespace bm::test {

class CombatTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  App app;
  Scene& scene() { return app.scene(); }
  PhysicsWorld& physics() { return scene().Service<PhysicsWorld>(); }
  void Frames(int n, float dt = kDt) { app.RunFrames(n, dt); }
  void Seconds(float s, float dt = kDt) { app.RunSeconds(s, dt); }

  /// A static box.
  Object* Box(const std::string& name, Vec3 pos, Vec3 size = Vec3::One(), Object* parent = nullptr) {
    Object* o = scene().CreateObject(name, parent);
    o->SetPosition(pos);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  /// A static box that is a ready receiver of `health`.
  creation_damage* Receiver(const std::string& name, Vec3 pos, int health = 10, Vec3 size = Vec3::One()) {
    auto* r = Box(name, pos, size)->AddComponent<creation_damage>();
    r->need_init = false;
    r->inited = true;
    r->health = health;
    return r;
  }
  /// How many root objects of this name the scene holds (spawned effects and projectiles are roots).
  int RootsNamed(const std::string& name) {
    int n = 0;
    for (const auto& r : scene().roots())
      if (r->name() == name && !r->destroy_pending()) ++n;
    return n;
  }
};

/// A data folder of the test's own, so that the settings store starts empty and can be read again
/// as a restarted game would.
class DataFolder {
 public:
  DataFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("bm_combat_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    io::SetDataFolder(path_);
    Settings::ResetForTests();
  }
  ~DataFolder() {
    Settings::ResetForTests();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  /// A restart: the store forgets what it holds in memory and reads the file again.
  void Restart() { Settings::ResetForTests(); }

 private:
  std::filesystem::path path_;
  static inline int counter_ = 0;
};

}  // namespace bm::test
