#include "platform/scene/object.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

Object::Object(std::string name) : name_(std::move(name)) {}

Object::~Object() {
  // Components go before children so that their last look at the tree still finds it whole.
  components_.clear();
  children_.clear();
}

std::unique_ptr<Object> Object::CreateDetached(std::string name) { return std::make_unique<Object>(std::move(name)); }

void Object::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  bool parent_active = parent_ ? parent_->active_in_hierarchy_ : true;
  bool was = active_in_hierarchy_;
  if (scene_ && was && !active) scene_->Deactivate(*this);
  UpdateActiveInHierarchy(parent_active);
  if (scene_ && !was && active_in_hierarchy_) scene_->Activate(*this);
}

void Object::UpdateActiveInHierarchy(bool parent_active) {
  active_in_hierarchy_ = parent_active && active_self_;
  for (auto& c : children_) c->UpdateActiveInHierarchy(active_in_hierarchy_);
}

// Puts a watched object once on its scene's list of moved objects, which the physics takes each step.
void Object::NoteMoved() {
  if (move_watchers_ == 0 || !scene_ || moved_pending_) return;
  moved_pending_ = true;
  scene_->NoteMoved(*this);
}

void Object::set_layer(int layer) {
  if (layer_ == layer) return;
  layer_ = layer;
  // The physics notices a layer change as it notices a move.
  NoteMoved();
}

// ---- transform ----

void Object::InvalidateWorld() {
  world_dirty_ = true;
  ++pose_version_;
  NoteMoved();
  for (auto& c : children_) c->InvalidateWorld();
}

void Object::InvalidateMovedTree() {
  // The children (a block's anchors) lie elsewhere in memory: ask for them, and for the components of
  // the next one, ahead of the walk.
  for (auto& c : children_) __builtin_prefetch(c.get());
  world_dirty_ = true;
  ++pose_version_;
  NoteMoved();
  if (scene_) scene_->NoteObjectMoving(*this);
  const size_t n = children_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 1 < n) PrefetchComponents(*children_[i + 1]);
    children_[i]->InvalidateMovedTree();
  }
}

const Mat4& Object::local_to_world() const {
  if (world_dirty_) {
    Mat4 local = Mat4::TRS(local_position_, local_rotation_, local_scale_);
    if (parent_) {
      world_ = parent_->local_to_world() * local;
      world_rotation_ = (parent_->rotation() * local_rotation_).Normalized();
    } else {
      world_ = local;
      world_rotation_ = local_rotation_;
    }
    world_dirty_ = false;
  }
  return world_;
}

void Object::WorldPose(Vec3& position, Quat& rotation) const {
  if (!world_dirty_ || !parent_) {
    position = this->position();
    rotation = this->rotation();
    return;
  }
  // What local_to_world would give, without making this object's own matrix: the parent's matrix
  // applied to the local position is that matrix's last column.
  position = parent_->local_to_world().MultiplyPoint(local_position_);
  rotation = (parent_->rotation() * local_rotation_).Normalized();
}

void Object::SetLocalPosition(Vec3 p) {
  local_position_ = p;
  InvalidateWorld();
}

void Object::SetLocalRotation(Quat r) {
  local_rotation_ = r.Normalized();
  InvalidateWorld();
}

void Object::SetLocalScale(Vec3 s) {
  local_scale_ = s;
  InvalidateWorld();
}

Vec3 Object::position() const {
  const Mat4& m = local_to_world();
  return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

Quat Object::rotation() const {
  local_to_world();
  return world_rotation_;
}

Vec3 Object::lossy_scale() const {
  Vec3 s = local_scale_;
  for (const Object* p = parent_; p; p = p->parent_) s = Scale(s, p->local_scale_);
  return s;
}

void Object::SetPosition(Vec3 p) {
  local_position_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  InvalidateWorld();
}

void Object::SetRotation(Quat r) {
  local_rotation_ = parent_ ? (parent_->rotation().Inverse() * r).Normalized() : r.Normalized();
  InvalidateWorld();
}

void Object::SetPositionAndRotation(Vec3 p, Quat r) {
  // What SetPosition and SetRotation do, with one pass over the objects below instead of two.
  local_position_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  local_rotation_ = parent_ ? (parent_->rotation().Inverse() * r).Normalized() : r.Normalized();
  InvalidateWorld();
}

// ---- hierarchy ----

Object* Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

int Object::sibling_index() const {
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Object::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  std::unique_ptr<Object> self = std::move(*it);
  list.erase(it);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, std::move(self));
  if (scene_) scene_->NoteTreeMoving(*this);
}

bool Object::IsChildOf(const Object* ancestor) const {
  for (const Object* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void Object::SetParent(Object* parent, bool keep_world) {
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossy_scale();

  // Take ownership of ourselves out of the old list.
  std::unique_ptr<Object> self;
  if (parent_) {
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    self = std::move(*it);
    list.erase(it);
  } else if (scene_) {
    self = scene_->Detach(this);
  } else {
    return;  // a detached root owned by its creator cannot be moved
  }

  Scene* old_scene = scene_;
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
  } else if (old_scene) {
    old_scene->roots_.push_back(std::move(self));
  }

  if (keep_world) {
    Vec3 ps = parent ? parent->lossy_scale() : Vec3::One();
    local_position_ = parent ? parent->InverseTransformPoint(wp) : wp;
    local_rotation_ = parent ? (parent->rotation().Inverse() * wr).Normalized() : wr;
    local_scale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  InvalidateWorld();

  bool was_active = active_in_hierarchy_;
  UpdateActiveInHierarchy(parent ? parent->active_in_hierarchy_ : true);
  if (scene_) {
    if (was_active && !active_in_hierarchy_) scene_->Deactivate(*this);
    if (!was_active && active_in_hierarchy_) scene_->Activate(*this);
    scene_->NoteTreeMoving(*this);
  }
}

void Object::AdoptAll(const std::vector<Object*>& objects) {
  std::vector<Object*> batch;
  for (Object* o : objects) {
    if (!o || o->leaving_ != kStays) continue;
    // Moves that change activity, leave the scene's roots or cross scenes go one at a time, in order.
    bool plain = o != this && o->parent_ && o->parent_ != this && o->scene_ == scene_ && !IsChildOf(o) &&
                 o->active_in_hierarchy_ == (active_in_hierarchy_ && o->active_self_);
    if (plain) {
      o->leaving_ = kPicked;
      batch.push_back(o);
      continue;
    }
    AdoptBatch(batch);
    o->SetParent(this);
  }
  AdoptBatch(batch);
}

void Object::AdoptBatch(std::vector<Object*>& batch) {
  if (batch.empty()) return;
  // Out of the old parents' lists, one pass each; the parent links stay until each object is placed,
  // so every world pose below is read as a one-by-one move would read it. Between the two loops the
  // batch owns its objects through its raw pointers.
  for (Object* o : batch) {
    if (o->leaving_ == kTakenOut) continue;  // its old parent's list was gone through already
    auto& list = o->parent_->children_;
    auto keep = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) {
      if ((*it)->leaving_ == kPicked) {
        (*it)->leaving_ = kTakenOut;
        it->release();
      } else {
        if (keep != it) *keep = std::move(*it);
        ++keep;
      }
    }
    list.erase(keep, list.end());
  }
  Vec3 ps = lossy_scale();
  Mat4 to_local = world_to_local();
  Quat inverse_rotation = rotation().Inverse();
  for (size_t i = 0; i < batch.size(); ++i) {
    // The batch is scattered in memory: ask for objects a few ahead, and for the components and
    // children of the next.
    if (i + 4 < batch.size()) __builtin_prefetch(batch[i + 4]);
    if (i + 2 < batch.size()) {
      PrefetchComponents(*batch[i + 2]);
      for (const auto& c : batch[i + 2]->children_) __builtin_prefetch(c.get());
    }
    Object* o = batch[i];
    Vec3 wp;
    Quat wr;
    o->WorldPose(wp, wr);
    Vec3 ws = o->lossy_scale();
    o->leaving_ = kStays;
    o->parent_ = this;
    children_.push_back(std::unique_ptr<Object>(o));
    o->local_position_ = to_local.MultiplyPoint(wp);
    o->local_rotation_ = (inverse_rotation * wr).Normalized();
    o->local_scale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    // Its activity below stays as it was: only moves that keep it come in a batch.
    o->InvalidateMovedTree();
  }
  batch.clear();
}

Object* Object::AddChild(std::unique_ptr<Object> child) {
  if (scene_) return scene_->Adopt(std::move(child), this);
  Object* raw = child.get();
  raw->parent_ = this;
  children_.push_back(std::move(child));
  raw->InvalidateWorld();
  raw->UpdateActiveInHierarchy(active_in_hierarchy_);
  return raw;
}

Object* Object::Find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->parent_;
      continue;
    }
    const Object* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    cur = next;
  }
  return const_cast<Object*>(cur);
}

std::string Object::Path() const {
  std::string p = name_;
  for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

// ---- components ----

namespace {

/// A dense number per concrete component type, from 1, for the lookups' cast cache. Two numbers for
/// one type (its type information seen at two addresses) only cost a second cache entry.
uint32_t KindOf(const std::type_info& type) {
  static std::mutex mutex;
  static std::unordered_map<const std::type_info*, uint32_t> kinds;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, added] = kinds.emplace(&type, static_cast<uint32_t>(kinds.size() + 1));
  return it->second;
}

}  // namespace

Component* Object::Attach(std::unique_ptr<Component> c, const std::type_info& type) {
  c->object_ = this;
  c->kind_ = KindOf(typeid(*c));  // always: a copied component may carry another type's number
  if (!c->type_) c->type_ = Registry::Get().Find(std::type_index(type));
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (scene_) {
    scene_->Index(*raw);
    // A component added during play joins the frame phases at their end.
    scene_->AppendLive(*raw);
    if (active_in_hierarchy_) {
      raw->awoken_ = true;
      raw->Awake();
      scene_->EnableComponent(*raw);
    }
  }
  return raw;
}

Component* Object::AddComponent(std::unique_ptr<Component> component) {
  const std::type_info& t = typeid(*component);
  return Attach(std::move(component), t);
}

// ---- Component ----

Scene* Component::scene() const { return object_ ? object_->scene() : nullptr; }

bool Component::IsActiveAndEnabled() const { return enabled_ && object_ && object_->active_in_hierarchy(); }

bool Component::marked_for_destroy() const {
  return marked_ || destroy_pending_ || (object_ && object_->destroy_pending());
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Scene* s = scene();
  if (!s || !object_->active_in_hierarchy()) return;
  if (enabled) s->EnableComponent(*this);
  else s->DisableComponent(*this);
}

}  // namespace bm
