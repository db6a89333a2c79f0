#pragma once
// The scene's navigation: one navigation mesh baked from the world (or loaded from the cache of the
// same world) and the crowd of agents walking on it, stepped once per frame.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/nav/nav_mesh.h"
#include "platform/scene/scene.h"

class dtCrowd;

namespace bm {

class nav_agent;

class NavWorld : public SceneService {
 public:
  NavWorld();
  ~NavWorld() override;

  /// Bakes the mesh from the scene's static colliders. With `cache`, a mesh baked before from the same
  /// geometry and settings is loaded from navmesh/<hash>.bin in the data folder instead, and a new bake
  /// is stored there. Agents already walking are placed on the new mesh. Logs what it did.
  bool BakeFromScene(const Scene& scene, const NavGatherOptions& gather = {}, const NavBakeSettings& settings = {},
                     bool cache = true);
  /// Bakes from given geometry (tests, tools).
  bool Bake(const NavGeometry& geometry, const NavBakeSettings& settings = {});
  /// As BakeFromScene, but the bake itself runs on a worker thread: the geometry is gathered now, the
  /// mesh arrives on the game thread a later frame (then `done` runs with the outcome). A cached mesh
  /// loads at once. While a bake runs, another request waits for it to end. The world goes on meanwhile.
  void BakeFromSceneAsync(const Scene& scene, const NavGatherOptions& gather = {}, const NavBakeSettings& settings = {},
                          std::function<void(bool)> done = {});
  bool baking() const { return baking_; }

  NavMesh& mesh() { return mesh_; }
  const NavMesh& mesh() const { return mesh_; }
  bool ready() const { return mesh_.ready(); }
  /// How the last bake went: "baked", "cached" or the error.
  const std::string& last_bake() const { return last_bake_; }

  /// Moves every agent; the first agent to ask in a frame does it for all.
  void TickOnce(float dt);
  /// Moves every agent now, whatever the frame (tests and benchmarks).
  void Tick(float dt);

  dtCrowd* crowd() const { return crowd_; }
  int agent_count() const;

 private:
  friend class nav_agent;
  void Join(nav_agent& a);
  void Leave(nav_agent& a);
  void ResetCrowd();
  /// Loads the mesh kept at `path` by an earlier bake of the same world; false (and a line when the file
  /// is there but unusable) if there is none.
  bool LoadCached(const std::filesystem::path& path);
  void StoreCache(const std::filesystem::path& path) const;

  NavMesh mesh_;
  dtCrowd* crowd_ = nullptr;
  std::string last_bake_;
  uint64_t ticked_frame_ = ~0ull;
  std::vector<nav_agent*> agents_;
  std::thread worker_;
  bool baking_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bm
