#pragma once
// Scene objects: name, tag, layer, active flag, transform, children and components. An object either
// lives in a scene (hooks run) or is detached (a template kept by the resource store).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class Scene;

/// `c` as a `T`, or nullptr: what dynamic_cast answers, remembered per concrete type, since component
/// lookups over a big tree would otherwise spend most of their time walking type information.
template <class T>
T* ComponentCast(Component* c);

class Object : public Tracked {
 public:
  explicit Object(std::string name = "Object");
  ~Object() override;

  /// A new object that belongs to no scene (templates, tests).
  static std::unique_ptr<Object> CreateDetached(std::string name = "Object");

  // Identity.
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer);
  Scene* scene() const { return scene_; }
  bool dont_destroy_on_load() const { return dont_destroy_on_load_; }
  void set_dont_destroy_on_load(bool keep) { dont_destroy_on_load_ = keep; }
  bool destroy_pending() const { return destroy_pending_; }

  // Activity.
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);

  // Transform, local to the parent.
  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  Vec3 local_euler_angles() const { return local_rotation_.EulerAngles(); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat r);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }

  // Transform in the world.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 euler_angles() const { return rotation().EulerAngles(); }
  /// Product of the scales up the tree (exact when rotations keep axes aligned).
  Vec3 lossy_scale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat r);
  void SetPositionAndRotation(Vec3 p, Quat r);
  void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
  void Translate(Vec3 world_delta) { SetPosition(position() + world_delta); }
  void Rotate(Quat world_delta) { SetRotation(world_delta * rotation()); }
  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  const Mat4& local_to_world() const;
  Mat4 world_to_local() const { return local_to_world().Inverse(); }
  Vec3 TransformPoint(Vec3 local) const { return local_to_world().MultiplyPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const { return world_to_local().MultiplyPoint(world); }
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return rotation().Inverse() * world; }
  Vec3 TransformVector(Vec3 local) const { return local_to_world().MultiplyVector(local); }
  /// Counts every change of this object's world pose (own or inherited); physics compares it.
  uint32_t pose_version() const { return pose_version_; }
  /// While anything watches it, the object's moves and layer changes put it on its scene's list of
  /// moved objects (Scene::TakeMoved). Objects nobody watches stay off the list, so moving a body of
  /// thousands of blocks lists nothing.
  void WatchMoves() { ++move_watchers_; }
  void UnwatchMoves() {
    if (move_watchers_ > 0) --move_watchers_;
  }

  // Hierarchy.
  Object* parent() const { return parent_; }
  Object* root();
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  size_t child_count() const { return children_.size(); }
  Object* child(size_t i) const { return children_[i].get(); }
  int sibling_index() const;
  void SetSiblingIndex(int index);
  /// Moves this object under `parent` (nullptr: a root of its scene), keeping its world pose unless
  /// `keep_world` is false.
  void SetParent(Object* parent, bool keep_world = true);
  /// The same as `o->SetParent(this)` for each of `objects` in turn, keeping world poses, but each
  /// old parent's list of children is gone through once, so moving many objects out of one big
  /// parent costs no more than the moves themselves.
  void AdoptAll(const std::vector<Object*>& objects);
  bool IsChildOf(const Object* ancestor) const;
  /// Takes ownership of a detached tree as the last child, keeping its local pose.
  Object* AddChild(std::unique_ptr<Object> child);
  /// A direct child by name, or a descendant by a path of names ("objs_list/cubes").
  Object* Find(std::string_view path) const;
  /// Path of names from the root ("constructor/ui/panel").
  std::string Path() const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  Component* AddComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  /// Depth-first, this object first.
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool include_inactive = false) const;
  /// This object or the nearest ancestor that has one.
  template <class T>
  T* GetComponentInParent() const;

  /// Every object of the subtree, depth-first, this one first.
  template <class Fn>
  void ForEachInTree(Fn&& fn);

 private:
  friend class Scene;
  friend class Component;
  void InvalidateWorld();
  /// InvalidateWorld for a tree that moved within its scene, telling the scene on the same walk what
  /// Scene::NoteTreeMoving would.
  void InvalidateMovedTree();
  void UpdateActiveInHierarchy(bool parent_active);
  template <class T>
  void CollectBelow(std::vector<T*>& out, bool include_inactive, std::vector<int32_t>& cache) const;
  Component* Attach(std::unique_ptr<Component> c, const std::type_info& type);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool dont_destroy_on_load_ = false;
  bool destroy_pending_ = false;
  Scene* scene_ = nullptr;
  Object* parent_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;

  Vec3 local_position_;
  Quat local_rotation_;
  Vec3 local_scale_ = Vec3::One();
  mutable Mat4 world_;
  mutable Quat world_rotation_;
  mutable bool world_dirty_ = true;
  uint32_t pose_version_ = 0;
  bool moved_pending_ = false;  // on its scene's list of moved objects
  uint32_t move_watchers_ = 0;  // see WatchMoves
  // Where AdoptAll has an object: picked to move (still in its old parent's children), or taken out of
  // them and not yet placed.
  enum : uint8_t { kStays = 0, kPicked = 1, kTakenOut = 2 };
  uint8_t leaving_ = kStays;
  void AdoptBatch(std::vector<Object*>& batch);
  /// The world position and rotation, leaving a stale world matrix as it is (an object about to move).
  void WorldPose(Vec3& position, Quat& rotation) const;
  void NoteMoved();
};

// ---- templates ----

template <class T, class... Args>
T* Object::AddComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  return static_cast<T*>(Attach(std::move(c), typeid(T)));
}

namespace scene_internal {
inline constexpr int32_t kCastUnknown = INT32_MIN, kCastNone = INT32_MIN + 1;
/// Per target type and thread: for each concrete component type, the offset of its `T` part or
/// kCastNone. Within one concrete type every base sits at the same offset, so one cast answers all.
template <class T>
std::vector<int32_t>& CastCache() {
  thread_local std::vector<int32_t> cache;
  return cache;
}
template <class T>
T* CastWith(Component* c, std::vector<int32_t>& cache) {
  uint32_t kind = c->kind_;
  if (kind == 0) return dynamic_cast<T*>(c);
  if (kind >= cache.size()) cache.resize(kind + 1, kCastUnknown);
  int32_t& at = cache[kind];
  if (at == kCastUnknown) {
    T* t = dynamic_cast<T*>(c);
    at = t ? static_cast<int32_t>(reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c)) : kCastNone;
    return t;
  }
  return at == kCastNone ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + at);
}
}  // namespace scene_internal

template <class T>
T* ComponentCast(Component* c) {
  return scene_internal::CastWith<T>(c, scene_internal::CastCache<T>());
}

template <class T>
T* Object::GetComponent() const {
  for (auto& c : components_)
    if (auto* t = ComponentCast<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* Object::GetComponentInChildren(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto& ch : children_)
    if (auto* t = ch->GetComponentInChildren<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
void Object::CollectBelow(std::vector<T*>& out, bool include_inactive, std::vector<int32_t>& cache) const {
  if (!include_inactive && !active_in_hierarchy_) return;
  for (auto& c : components_)
    if (auto* t = scene_internal::CastWith<T>(c.get(), cache)) out.push_back(t);
  for (auto& ch : children_) ch->CollectBelow<T>(out, include_inactive, cache);
}

template <class T>
void Object::GetComponentsInChildren(std::vector<T*>& out, bool include_inactive) const {
  CollectBelow<T>(out, include_inactive, scene_internal::CastCache<T>());
}

template <class T>
std::vector<T*> Object::GetComponentsInChildren(bool include_inactive) const {
  std::vector<T*> out;
  GetComponentsInChildren<T>(out, include_inactive);
  return out;
}

template <class T>
T* Object::GetComponentInParent() const {
  for (const Object* o = this; o; o = o->parent_)
    if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class Fn>
void Object::ForEachInTree(Fn&& fn) {
  fn(*this);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->ForEachInTree(fn);
}

template <class T>
T* Component::GetComponent() const {
  return object_ ? object_->GetComponent<T>() : nullptr;
}

/// Walks over trees or lists of thousands of small objects (a creation's anchors) find them scattered in
/// memory: these ask for what the walk looks at next before it gets there.
inline void PrefetchComponents(const Object& o) {
  for (const auto& c : o.components()) __builtin_prefetch(c.get());
}

/// For a walk over a list of components: the component a few places ahead, and the object of a nearer one.
template <class T>
void PrefetchAhead(const std::vector<T*>& list, size_t i) {
  if (i + 8 < list.size()) __builtin_prefetch(list[i + 8]);
  if (i + 4 < list.size()) __builtin_prefetch(list[i + 4]->object());
}

}  // namespace bm
