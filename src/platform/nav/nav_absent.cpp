// Builds without navigation (BRICKMOOR_NAV off: the browser build, whose Recast/Detour cannot be had):
// no mesh is ever ready and agents stand where they are. Every bake says why, once in the log.
#include "platform/io/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_world.h"

namespace bm {

namespace {
constexpr const char* kAbsent = "navigation is not part of this build (no Recast/Detour): creatures do not walk";

// The static flag is shared by all callers, so only the first refusal is logged, while `error`,
// which may be null, is filled on each call.
bool Refuse(std::string* error) {
  static bool told = false;
  if (!told) Log(kAbsent);
  told = true;
  if (error) *error = kAbsent;
  return false;
}
}  // namespace

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;
bool NavMesh::Bake(const NavGeometry&, const NavBakeSettings&, std::string* error) { return Refuse(error); }
bool NavMesh::Load(std::vector<unsigned char>, std::string* error) { return Refuse(error); }
int NavMesh::polygon_count() const { return 0; }
bool NavMesh::NearestPoint(Vec3, Vec3*, Vec3) const { return false; }
bool NavMesh::FindPath(Vec3, Vec3, std::vector<Vec3>*, bool*) const { return false; }
// Needs no mesh, so it gives real results here too: corners (0,0,0), (3,0,0), (3,0,4) add up to 3
// + 4 = 7. An empty list or a single corner gives 0.
float NavMesh::PathLength(const std::vector<Vec3>& corners) {
  float length = 0;
  for (size_t i = 1; i < corners.size(); ++i) length += (corners[i] - corners[i - 1]).Length();
  return length;
}

NavWorld::NavWorld() = default;
NavWorld::~NavWorld() = default;
bool NavWorld::Bake(const NavGeometry&, const NavBakeSettings&) {
  last_bake_ = kAbsent;
  return Refuse(nullptr);
}
bool NavWorld::BakeFromScene(const Scene&, const NavGatherOptions&, const NavBakeSettings& settings, bool) {
  // The scene is not gathered; empty geometry will do, as Bake ignores it.
  return Bake(NavGeometry{}, settings);
}
void NavWorld::BakeFromSceneAsync(const Scene& scene, const NavGatherOptions& gather, const NavBakeSettings& settings,
                                  std::function<void(bool)> done) {
  // Nothing is deferred: `done` runs with false on the calling thread before this returns, so the
  // caller's state must be ready for it beforehand.
  bool ok = BakeFromScene(scene, gather, settings, false);
  if (done) done(ok);
}
void NavWorld::TickOnce(float) {}
void NavWorld::Tick(float) {}
int NavWorld::agent_count() const { return 0; }

void nav_agent::Start() {}
void nav_agent::OnEnable() {}
void nav_agent::OnDisable() {}
void nav_agent::OnDestroy() {}
void nav_agent::Update(float) {}
// The target is remembered, but has_target_ is not set and the caller is told that no walk begins.
bool nav_agent::SetDestination(Vec3 target) {
  destination_ = target;
  return false;
}
void nav_agent::ResetPath() { has_target_ = false; }
// The value is 0 even after SetDestination, so it does not by itself mean arrival.
float nav_agent::remaining_distance() const { return 0; }
Vec3 nav_agent::velocity() const { return {}; }

}  // namespace bm
