#pragma once
// A scene owns its root objects, runs the components' hooks in scene order, makes copies of templates
// and destroys objects at the end of the frame. It also keeps the services that subsystems attach to it
// (the physics world, the renderer's lists), created on first use and dropped after the objects.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/object.h"

namespace bm {

/// Base of a per-scene service (see Scene::Service).
class SceneService {
 public:
  virtual ~SceneService() = default;
};

class Scene {
 public:
  explicit Scene(std::string name = "scene");
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }

  /// A new empty object, at the origin of its parent (or of the world).
  Object* CreateObject(std::string name, Object* parent = nullptr);
  /// Takes a detached object tree into the scene (as a root, or under `parent` keeping its local pose).
  Object* Adopt(std::unique_ptr<Object> tree, Object* parent = nullptr);

  /// A copy of `original` (a template or a scene object) with every field and child, placed at the
  /// world pose given, under `parent`. References inside the copied tree point into the copy.
  Object* Instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent = nullptr);
  /// A copy keeping the original's local pose, under `parent`.
  Object* Instantiate(const Object& original, Object* parent = nullptr);

  /// A detached deep copy of an object tree (fields copied, inner references remapped).
  static std::unique_ptr<Object> Copy(const Object& original);

  /// Marks an object (and its children) for destruction at the end of the frame.
  void Destroy(Object* object);
  /// Marks a component for removal at the end of the frame.
  void Destroy(Component* component);
  /// Carries out pending destruction: OnDestroy hooks (children first), then the objects go.
  void FlushDestroyed();

  const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
  /// A root object by name, or a path from a root ("constructor/ui/panel").
  Object* Find(std::string_view path) const;
  /// The first object (depth-first, scene order) with this tag.
  Object* FindWithTag(std::string_view tag) const;

  template <class T>
  T* FindObjectOfType(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool include_inactive = false) const;

  // The frame's phases; the app's loop calls them.
  void RunStarts();
  void RunFixedUpdate(float dt);
  void RunUpdate(float dt);
  void RunLateUpdate(float dt);

  /// The scene's service of type T, made on first use. T derives from SceneService.
  template <class T>
  T& Service();
  template <class T>
  T* FindService() const;

  /// Moves the objects marked to survive scene loads into `next`.
  void MoveSurvivorsTo(Scene& next);

  /// Bumped whenever the set or order of live components changes.
  void MarkOrderDirty() { order_dirty_ = true; }
  /// Watched objects (Object::WatchMoves) whose pose (or layer) changed since the physics last
  /// looked: it takes them each step instead of checking every collider of the scene.
  void NoteMoved(Object& o) { moved_.emplace_back(&o); }
  template <class F>
  void TakeMoved(F&& f) {
    auto list = std::move(moved_);
    moved_.clear();
    for (auto& h : list)
      if (Object* o = h.Get()) {
        o->moved_pending_ = false;
        f(*o);
      }
  }
  /// A component just added: appended to the phase order when that order is up to date.
  void AppendLive(Component& c) {
    if (!order_dirty_ && c.enabled() && c.object() && c.object()->active_in_hierarchy()) AddLive(c);
  }

 private:
  friend class Object;
  friend class Component;
  void EnterScene(Object& tree, bool parent_active);
  void Activate(Object& o);
  void Deactivate(Object& o);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  /// The frame's phases: FixedUpdate, Update, LateUpdate.
  enum Phase { kFixedPhase, kUpdatePhase, kLatePhase, kPhases };
  /// Makes the phase lists again from the tree when the order changed, or puts them back in scene
  /// order when only listed trees moved.
  void RefreshLive();
  /// Sorts each phase list in scene order: after moves the lists hold what a walk of the scene would
  /// list (or entries skipped alike), only some of them out of place.
  void SortLive();
  void CollectLive(Object& o);
  void AddLive(Component& c);
  /// True when a component may have a per-frame hook but is not in the phase lists: bringing it to
  /// life needs the order made again.
  static bool NeedsListing(const Component& c);
  /// False once the component has been found to have none of the per-frame hooks.
  static bool MayRunHook(const Component& c);
  /// Called when an object tree moved elsewhere in the scene: the lists are sorted again only when the
  /// tree holds a listed component that may run a hook (the others' order is not kept anywhere).
  void NoteTreeMoving(Object& tree);
  /// NoteTreeMoving for one object of a moving tree, for a walk that goes through the tree anyway.
  void NoteObjectMoving(const Object& o);
  /// Removes destroyed components from the phase lists, keeping the order of the rest.
  void DropDestroyedLive();
  /// The Component::idle_hooks_ bit of a phase.
  static uint8_t IdleBit(int phase);
  /// Runs one phase's hook on its list, in scene order.
  void RunPhase(Phase phase, float dt);
  /// The scene's lists of its components by concrete type: a component joins when it or its object
  /// enters the scene and leaves when destroyed.
  void Index(Component& c);
  void Unindex(Component& c);
  void IndexTree(Object& tree);
  void UnindexTree(Object& tree);
  /// Puts components of this scene in scene order (depth first, an object's own before its children's).
  /// With `unique`, a component listed twice keeps one place.
  void SortInSceneOrder(std::vector<Component*>& list, bool unique = false) const;
  std::unique_ptr<Object> Detach(Object* o);
  void RunDestroyHooks(Object& o);
  /// Keeps a destroyed tree, its handles already empty, for ReleaseRetired to delete.
  void Retire(std::unique_ptr<Object> tree, Tracked::Untracker& untrack);
  /// Deletes retired trees, about `most_objects` objects' worth (a big tree a branch at a time; at
  /// least one branch or tree when any wait).
  void ReleaseRetired(size_t most_objects);

  std::string name_;
  std::vector<std::unique_ptr<Object>> roots_;
  std::vector<Handle<Object>> destroy_objects_;
  std::vector<Handle<Component>> destroy_components_;
  /// Destroyed trees not yet deleted, with their object counts: giving back the memory of thousands
  /// of objects (a creation's anchors at assembly) is spread over the frames after.
  std::vector<std::pair<std::unique_ptr<Object>, size_t>> retired_;
  std::vector<Handle<Component>> pending_start_;
  /// For each phase, the live components in scene order whose type may have that hook: a component
  /// found not to have it (the base hook ran) leaves the list at the phase's next run.
  std::vector<Component*> live_[kPhases];
  bool live_idle_[kPhases] = {};
  /// A tree with listed components moved: the next phase sorts the lists (SortLive).
  bool live_unsorted_ = false;
  /// Destroyed components may still be in the phase lists (DropDestroyedLive).
  bool live_dead_ = false;
  /// This scene's number for the current phase lists, from a count shared by all scenes (a component
  /// that moves to another scene is never taken there for listed).
  uint32_t live_epoch_;
  int phase_depth_ = 0;  // phases running (a hook may run another scene's or, in tests, its own)
  /// Every component of the scene, by Component::kind(): finding the few components of one type
  /// (the creations) needs no walk of the whole tree.
  std::vector<std::vector<Component*>> by_kind_;
  std::vector<Handle<Object>> moved_;
  bool order_dirty_ = true;
  std::unordered_map<std::type_index, std::unique_ptr<SceneService>> services_;
  std::vector<std::type_index> service_order_;
};

template <class T>
T* Scene::FindObjectOfType(bool include_inactive) const {
  for (auto& r : roots_)
    if (auto* t = r->GetComponentInChildren<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool include_inactive) const {
  std::vector<T*> out;
  auto& cache = scene_internal::CastCache<T>();
  // Within one concrete type every component casts alike, so the first of each list answers for it.
  size_t count = 0;
  for (auto& list : by_kind_)
    if (!list.empty() && scene_internal::CastWith<T>(list.front(), cache)) count += list.size();
  if (count == 0) return out;
  // Many of them: putting them in scene order costs more than the walk that finds them in it.
  constexpr size_t kSortedMost = 64;
  if (count > kSortedMost) {
    for (auto& r : roots_) r->GetComponentsInChildren<T>(out, include_inactive);
    return out;
  }
  std::vector<Component*> found;
  for (auto& list : by_kind_) {
    if (list.empty() || !scene_internal::CastWith<T>(list.front(), cache)) continue;
    for (Component* c : list)
      if (include_inactive || c->object()->active_in_hierarchy()) found.push_back(c);
  }
  SortInSceneOrder(found);
  out.reserve(found.size());
  for (Component* c : found) out.push_back(scene_internal::CastWith<T>(c, cache));
  return out;
}

template <class T>
T& Scene::Service() {
  auto it = services_.find(typeid(T));
  if (it != services_.end()) return static_cast<T&>(*it->second);
  auto s = std::make_unique<T>();
  T& ref = *s;
  services_.emplace(typeid(T), std::move(s));
  service_order_.push_back(typeid(T));
  return ref;
}

template <class T>
T* Scene::FindService() const {
  auto it = services_.find(typeid(T));
  return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
}

}  // namespace bm
