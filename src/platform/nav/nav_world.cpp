/*
 * Keeps the navigation mesh together with the Detour crowd that moves agents over it. A mesh comes
 * from a cache file named by a hash of its geometry and settings, or from a bake, run at once or
 * on a worker thread that hands its result back through the scheduler. The crowd refers to the
 * mesh, so a new mesh needs a new crowd, and ResetCrowd then places the agents again. Tick passes
 * on the agents' parameters before it advances the crowd.
 */
#include "platform/nav/nav_world.h"

#include <DetourCrowd.h>

#include <algorithm>
#include <cstdio>

#include "platform/app/clock.h"
#include "platform/app/scheduler.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/nav/nav_agent.h"

namespace bm {

namespace {

constexpr int kMaxAgents = 128;
constexpr float kMaxAgentRadius = 2.0f;

// Carries on from the geometry's hash, so changing either the world or a setting leads to another
// cache file. The struct holds only floats; a member that brought padding would make the hash
// unstable.
uint64_t SettingsHash(uint64_t h, const NavBakeSettings& s) {
  const auto* b = reinterpret_cast<const unsigned char*>(&s);
  for (size_t i = 0; i < sizeof s; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

std::filesystem::path CachePath(uint64_t hash) {
  char name[40];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(hash));
  return io::DataFolder() / "navmesh" / name;
}

}  // namespace

NavWorld::NavWorld() = default;

// Joining waits for a running bake to finish. Its posted result may still be queued, and the
// cleared flag makes that job return without touching this object. Agents can outlive the world,
// so their links to it are cut.
NavWorld::~NavWorld() {
  *alive_ = false;
  if (worker_.joinable()) worker_.join();
  for (nav_agent* a : agents_) {
    a->world_ = nullptr;
    a->index_ = -1;
  }
  dtFreeCrowd(crowd_);
}

bool NavWorld::Bake(const NavGeometry& geometry, const NavBakeSettings& settings) {
  std::string error;
  const bool ok = mesh_.Bake(geometry, settings, &error);
  last_bake_ = ok ? "baked" : error;
  if (!ok) Log(error);
  // Needed after a failure too: mesh_.Bake has already freed the mesh that the old crowd refers
  // to.
  ResetCrowd();
  return ok;
}

bool NavWorld::BakeFromScene(const Scene& scene, const NavGatherOptions& gather, const NavBakeSettings& settings,
                             bool cache) {
  const NavGeometry geometry = GatherNavGeometry(scene, gather);
  const std::filesystem::path path = CachePath(SettingsHash(geometry.Hash(), settings));
  if (cache) {
    if (LoadCached(path)) return true;
  }
  if (!Bake(geometry, settings)) return false;
  if (cache) StoreCache(path);
  Logf("navigation: baked %d polygons from %zu triangles", mesh_.polygon_count(), geometry.indices.size() / 3);
  return true;
}

bool NavWorld::LoadCached(const std::filesystem::path& path) {
  std::optional<std::string> bytes = io::ReadFile(path);
  if (!bytes) return false;
  std::string error;
  if (!mesh_.Load(std::vector<unsigned char>(bytes->begin(), bytes->end()), &error)) {
    Log("navigation: " + path.string() + ": " + error + "; baking again");
    return false;
  }
  last_bake_ = "cached";
  ResetCrowd();
  return true;
}

void NavWorld::StoreCache(const std::filesystem::path& path) const {
  // The atomic write makes the cache's folder when it is missing.
  const auto& d = mesh_.data();
  io::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

void NavWorld::BakeFromSceneAsync(const Scene& scene, const NavGatherOptions& gather, const NavBakeSettings& settings,
                                  std::function<void(bool)> done) {
  // A call during a running bake is dropped, and its `done` is not called.
  if (baking_) return;
  NavGeometry geometry = GatherNavGeometry(scene, gather);
  const std::filesystem::path path = CachePath(SettingsHash(geometry.Hash(), settings));
  if (LoadCached(path)) {
    // On a cache hit `done` runs before this function returns.
    if (done) done(true);
    return;
  }
  // The last worker may have finished but is still joinable, and assigning over a joinable
  // std::thread ends the program.
  if (worker_.joinable()) worker_.join();
  baking_ = true;
  // Taken here because Current() is meant for the calling thread, not for the worker.
  Scheduler* to = &Scheduler::Current();
  std::weak_ptr<bool> alive = alive_;
  worker_ = std::thread([this, geometry = std::move(geometry), settings, path, to, alive, done]() mutable {
    auto baked = std::make_shared<NavMesh>();
    auto error = std::make_shared<std::string>();
    const bool ok = baked->Bake(geometry, settings, error.get());
    const auto data = std::make_shared<std::vector<unsigned char>>(baked->data());
    const size_t triangles = geometry.indices.size() / 3;
    // Only the game thread touches the world: the result crosses over through the scheduler's queue.
    to->Post([this, alive, ok, data, error, path, done, triangles] {
      // This test comes before any use of `this`, which may be gone by the time the job runs.
      if (alive.expired() || !*alive.lock()) return;
      // Cleared before `done` is called, so that `done` may start another bake.
      baking_ = false;
      std::string e = *error;
      bool loaded = ok && mesh_.Load(*data, &e);
      last_bake_ = loaded ? "baked" : e;
      if (loaded) {
        StoreCache(path);
        Logf("navigation: baked %d polygons from %zu triangles", mesh_.polygon_count(), triangles);
      } else {
        Log(e);
      }
      ResetCrowd();
      if (done) done(loaded);
    });
  });
}

void NavWorld::ResetCrowd() {
  // Slot numbers belong to the crowd about to be freed and mean nothing in the next one.
  for (nav_agent* a : agents_) a->index_ = -1;
  dtFreeCrowd(crowd_);
  crowd_ = nullptr;
  if (!mesh_.ready()) return;
  crowd_ = dtAllocCrowd();
  if (!crowd_ || !crowd_->init(kMaxAgents, kMaxAgentRadius, mesh_.detour())) {
    Log("navigation: could not make the crowd");
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    return;
  }
  // Avoidance of middling quality: good enough for a camp of walkers, cheap for fifty.
  dtObstacleAvoidanceParams params = *crowd_->getObstacleAvoidanceParams(0);
  params.velBias = 0.5f;
  params.adaptiveDivs = 5;
  params.adaptiveRings = 2;
  params.adaptiveDepth = 2;
  crowd_->setObstacleAvoidanceParams(0, &params);
  // Place must not join or leave agents, as that would change the list during this loop.
  for (nav_agent* a : agents_) a->Place();
}

// Joining twice keeps one entry but runs Place again. The list holds plain pointers, so an agent
// has to leave before it is destroyed.
void NavWorld::Join(nav_agent& a) {
  if (std::find(agents_.begin(), agents_.end(), &a) == agents_.end()) agents_.push_back(&a);
  a.world_ = this;
  a.Place();
}

void NavWorld::Leave(nav_agent& a) {
  if (crowd_ && a.index_ >= 0) crowd_->removeAgent(a.index_);
  a.index_ = -1;
  a.world_ = nullptr;
  agents_.erase(std::remove(agents_.begin(), agents_.end(), &a), agents_.end());
}

int NavWorld::agent_count() const { return static_cast<int>(agents_.size()); }

// Several callers may ask in one frame; the first one's dt counts and the rest do nothing.
void NavWorld::TickOnce(float dt) {
  const uint64_t frame = Time().frame_count;
  if (frame == ticked_frame_) return;
  ticked_frame_ = frame;
  Tick(dt);
}

void NavWorld::Tick(float dt) {
  if (!crowd_ || dt <= 0) return;
  for (nav_agent* a : agents_) a->ApplyParams();
  crowd_->update(dt, nullptr);
}

}  // namespace bm
