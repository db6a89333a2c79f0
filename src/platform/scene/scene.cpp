#include "platform/scene/scene.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "platform/scene/registry.h"

namespace bm {

namespace {
uint32_t NextLiveEpoch() {
  static uint32_t epoch = 0;
  if (++epoch == 0) epoch = 1;  // 0 is a component's "never listed"
  return epoch;
}
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)), live_epoch_(NextLiveEpoch()) {}

Scene::~Scene() {
  // Objects first (their components may still talk to services), then the services, newest first.
  for (auto& r : roots_) Destroy(r.get());
  FlushDestroyed();
  ReleaseRetired(SIZE_MAX);
  roots_.clear();
  for (auto it = service_order_.rbegin(); it != service_order_.rend(); ++it) services_.erase(*it);
}

Object* Scene::CreateObject(std::string name, Object* parent) {
  auto o = Object::CreateDetached(std::move(name));
  Object* raw = o.get();
  Adopt(std::move(o), parent);
  return raw;
}

Object* Scene::Adopt(std::unique_ptr<Object> tree, Object* parent) {
  Object* raw = tree.get();
  raw->parent_ = parent;
  if (parent) parent->children_.push_back(std::move(tree));
  else roots_.push_back(std::move(tree));
  raw->InvalidateWorld();
  bool parent_active = parent ? parent->active_in_hierarchy_ : true;
  raw->UpdateActiveInHierarchy(parent_active);
  // A tree made during play joins the frame phases at their end, without a walk of the whole scene
  // (a creation of a thousand blocks gains a block per tap). Any other change rebuilds the order.
  // Taken before the tree wakes: components its Awake hooks add join by themselves, once.
  if (!order_dirty_) CollectLive(*raw);
  EnterScene(*raw, parent_active);
  return raw;
}

void Scene::EnterScene(Object& tree, bool /*parent_active*/) {
  tree.ForEachInTree([this](Object& o) { o.scene_ = this; });
  IndexTree(tree);
  Activate(tree);
}

// Awake then OnEnable for every component that has just become live, in tree order.
void Scene::Activate(Object& root) {
  std::vector<Component*> woken;
  root.ForEachInTree([&](Object& o) {
    if (!o.active_in_hierarchy_) return;
    for (auto& c : o.components_) woken.push_back(c.get());
  });
  for (Component* c : woken) {
    if (c->awoken_ || c->destroy_pending_) continue;
    c->awoken_ = true;
    c->Awake();
  }
  for (Component* c : woken)
    if (c->enabled_ && c->object_->active_in_hierarchy_) EnableComponent(*c);
}

void Scene::Deactivate(Object& root) {
  root.ForEachInTree([&](Object& o) {
    for (auto& c : o.components_) DisableComponent(*c);
  });
}

void Scene::EnableComponent(Component& c) {
  if (c.live_enabled_ || c.destroy_pending_) return;
  // A component disabled (or under an inactive object) stays in the lists, skipped by its flags; one
  // that was never listed needs its place found.
  if (!order_dirty_ && NeedsListing(c)) MarkOrderDirty();
  c.live_enabled_ = true;
  if (!c.started_) pending_start_.push_back(&c);
  c.OnEnable();
}

void Scene::DisableComponent(Component& c) {
  if (!c.live_enabled_) return;
  c.live_enabled_ = false;
  c.OnDisable();
}

std::unique_ptr<Object> Scene::Detach(Object* o) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [o](auto& p) { return p.get() == o; });
  if (it == roots_.end()) return nullptr;
  std::unique_ptr<Object> self = std::move(*it);
  roots_.erase(it);
  return self;
}

// ---- copies ----

namespace {

void CopyNode(const Object& src, Object& dst, std::unordered_map<const Object*, Object*>& map,
              std::vector<std::pair<Component*, const Component*>>& comps) {
  map[&src] = &dst;
  dst.set_tag(src.tag());
  dst.set_layer(src.layer());
  dst.SetActive(src.active_self());
  dst.set_dont_destroy_on_load(src.dont_destroy_on_load());
  dst.SetLocalPosition(src.local_position());
  dst.SetLocalRotation(src.local_rotation());
  dst.SetLocalScale(src.local_scale());
  for (auto& c : src.components()) {
    if (!c->type() || !c->type()->factory) continue;  // unregistered components cannot be copied
    Component* raw = dst.AddComponent(c->type()->factory());
    raw->set_enabled(c->enabled());
    comps.emplace_back(raw, c.get());
  }
}

}  // namespace

std::unique_ptr<Object> Scene::Copy(const Object& original) {
  std::unordered_map<const Object*, Object*> map;
  std::vector<std::pair<Component*, const Component*>> comps;
  std::function<std::unique_ptr<Object>(const Object&, Object*)> copy = [&](const Object& src, Object* parent) {
    auto dst = Object::CreateDetached(src.name());
    dst->parent_ = parent;
    CopyNode(src, *dst, map, comps);
    for (auto& ch : src.children()) dst->children_.push_back(copy(*ch, dst.get()));
    return dst;
  };
  std::unique_ptr<Object> root = copy(original, nullptr);
  auto remap = [&map](Object* o) -> Object* {
    auto it = map.find(o);
    return it == map.end() ? o : it->second;
  };
  for (auto& [dst, src] : comps) CopyFields(*dst, *src, remap);
  return root;
}

Object* Scene::Instantiate(const Object& original, Object* parent) { return Adopt(Copy(original), parent); }

Object* Scene::Instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent) {
  // Placed before entering the scene so that Awake sees the final pose.
  std::unique_ptr<Object> copy = Copy(original);
  if (parent) {
    copy->local_position_ = parent->InverseTransformPoint(position);
    copy->local_rotation_ = (parent->rotation().Inverse() * rotation).Normalized();
  } else {
    copy->local_position_ = position;
    copy->local_rotation_ = rotation.Normalized();
  }
  return Adopt(std::move(copy), parent);
}

// ---- destruction ----

void Scene::Destroy(Object* object) {
  if (!object || object->destroy_pending_) return;
  object->ForEachInTree([](Object& o) { o.destroy_pending_ = true; });
  destroy_objects_.push_back(object);
}

void Scene::Destroy(Component* component) {
  if (!component || component->destroy_pending_ || component->marked_) return;
  component->marked_ = true;
  destroy_components_.push_back(component);
}

void Scene::FlushDestroyed() {
  // Trees destroyed in earlier frames give back their memory a slice at a time.
  constexpr size_t kReleasedPerFrame = 2048;
  if (!retired_.empty()) ReleaseRetired(kReleasedPerFrame);
  bool destroyed = false;
  // Destruction may queue more destruction (an OnDestroy hook removing a partner): repeat until quiet.
  while (!destroy_objects_.empty() || !destroy_components_.empty()) {
    auto comps = std::move(destroy_components_);
    destroy_components_.clear();
    for (auto& h : comps) {
      Component* c = h.Get();
      if (!c || c->destroy_pending_) continue;
      c->destroy_pending_ = true;
      DisableComponent(*c);
      if (c->awoken_) c->OnDestroy();
      Object* o = c->object_;
      auto& list = o->components_;
      auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
      if (it != list.end()) {
        Unindex(*c);
        // It is deleted here: out of the phase lists first (rebuilt ones never look at old entries).
        if (!order_dirty_ && c->live_epoch_ == live_epoch_) {
          if (phase_depth_ > 0) MarkOrderDirty();
          else
            for (auto& live : live_) std::erase(live, c);
        }
        list.erase(it);
      }
      destroyed = true;
    }

    auto objs = std::move(destroy_objects_);
    destroy_objects_.clear();
    Tracked::Untracker untrack;
    for (auto& h : objs) {
      Object* o = h.Get();
      if (!o) continue;
      RunDestroyHooks(*o);
      std::unique_ptr<Object> owned;
      if (o->parent_) {
        auto& list = o->parent_->children_;
        auto it = std::find_if(list.begin(), list.end(), [o](auto& p) { return p.get() == o; });
        if (it != list.end()) {
          owned = std::move(*it);
          list.erase(it);
        }
      } else {
        owned = Detach(o);
      }
      // Its components stay in the phase lists, skipped as destroyed, until DropDestroyedLive.
      live_dead_ = true;
      destroyed = true;
      if (owned) Retire(std::move(owned), untrack);
    }
  }
  // Destroyed trees are kept until a later flush: their components leave the lists before then.
  if (live_dead_) {
    if (order_dirty_) live_dead_ = false;
    else if (phase_depth_ > 0) MarkOrderDirty();
    else DropDestroyedLive();
  }
  if (destroyed) {
    pending_start_.erase(
        std::remove_if(pending_start_.begin(), pending_start_.end(), [](const Handle<Component>& h) { return !h; }),
        pending_start_.end());
  }
}

// OnDestroy children first, then the object itself.
void Scene::RunDestroyHooks(Object& o) {
  // A destroyed tree is cold in memory and its objects are scattered (a creation's anchors, thousands
  // of them): ask for the objects and their component lists a few siblings ahead.
  const size_t n = o.children_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 8 < n) __builtin_prefetch(o.children_[i + 8].get());
    if (i + 4 < n) PrefetchComponents(*o.children_[i + 4]);
    RunDestroyHooks(*o.children_[i]);
  }
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.destroy_pending_) continue;
    c.destroy_pending_ = true;
    DisableComponent(c);
    if (c.awoken_) c.OnDestroy();
  }
}

void Scene::Retire(std::unique_ptr<Object> tree, Tracked::Untracker& untrack) {
  // Depth-first with a stack of its own, in the order of ForEachInTree: a tree of thousands of small
  // branches (a creation's anchors) costs no call per object.
  size_t objects = 0;
  std::vector<Object*> stack{tree.get()};
  while (!stack.empty()) {
    Object& o = *stack.back();
    stack.pop_back();
    // The next objects to visit are at the top of the stack: ask for them ahead, as the hooks did.
    const size_t left = stack.size();
    if (left > 8) __builtin_prefetch(stack[left - 8]);
    if (left > 4) PrefetchComponents(*stack[left - 4]);
    ++objects;
    untrack(o);
    for (auto& c : o.components_) {
      Unindex(*c);
      untrack(*c);
    }
    for (auto it = o.children_.rbegin(); it != o.children_.rend(); ++it) stack.push_back(it->get());
  }
  retired_.emplace_back(std::move(tree), objects);
}

void Scene::ReleaseRetired(size_t most_objects) {
  // Oldest first. A tree bigger than what is left of the slice (a creation's anchors, gathered under
  // one object at assembly) gives back its last branches first; a branch is deleted whole.
  size_t done = 0, released = 0;
  while (done < retired_.size() && released < most_objects) {
    auto& [tree, objects] = retired_[done];
    auto& branches = tree->children_;
    while (objects > most_objects - released && !branches.empty() && released < most_objects) {
      size_t n = 0;
      branches.back()->ForEachInTree([&n](Object&) { ++n; });
      branches.pop_back();
      objects -= n;
      released += n;
    }
    if (released >= most_objects) break;
    released += objects;
    ++done;
  }
  if (done == retired_.size()) {
    auto trees = std::move(retired_);
    retired_.clear();
    return;  // `trees` goes here
  }
  retired_.erase(retired_.begin(), retired_.begin() + static_cast<long>(done));
}

// ---- lookup ----

void Scene::Index(Component& c) {
  if (c.type_slot_ != UINT32_MAX || c.kind_ == 0) return;
  if (c.kind_ >= by_kind_.size()) by_kind_.resize(c.kind_ + 1);
  auto& list = by_kind_[c.kind_];
  c.type_slot_ = static_cast<uint32_t>(list.size());
  list.push_back(&c);
}

void Scene::Unindex(Component& c) {
  if (c.type_slot_ == UINT32_MAX) return;
  auto& list = by_kind_[c.kind_];
  Component* last = list.back();
  list[c.type_slot_] = last;
  last->type_slot_ = c.type_slot_;
  list.pop_back();
  c.type_slot_ = UINT32_MAX;
}

void Scene::IndexTree(Object& tree) {
  tree.ForEachInTree([this](Object& o) {
    for (auto& c : o.components_) Index(*c);
  });
}

void Scene::UnindexTree(Object& tree) {
  tree.ForEachInTree([this](Object& o) {
    for (auto& c : o.components_) Unindex(*c);
  });
}

namespace {

/// The places of objects among their siblings, each list of siblings gone through once per sort: a
/// creation's blocks share one parent, and finding each block's place by a search of its own would
/// cost their number squared. Kept by handle slot with a stamp that is new for each sort, so nothing
/// is cleared between sorts.
class SiblingPlaces {
 public:
  SiblingPlaces() {
    if (++stamp_ == 0) {  // the stamps went round: start the marks afresh
      std::fill(marks_.begin(), marks_.end(), Mark{});
      stamp_ = 1;
    }
  }
  uint32_t Of(const Object* o, const std::vector<std::unique_ptr<Object>>& siblings) {
    if (const Mark* m = Find(o)) return m->place;
    for (size_t i = 0; i < siblings.size(); ++i) {
      uint32_t slot = siblings[i]->slot();
      if (slot >= marks_.size()) marks_.resize(std::max<size_t>(slot + 1, marks_.size() * 2));
      marks_[slot] = {stamp_, static_cast<uint32_t>(i)};
    }
    const Mark* m = Find(o);
    return m ? m->place : static_cast<uint32_t>(siblings.size());
  }

 private:
  struct Mark {
    uint32_t stamp = 0;
    uint32_t place = 0;
  };
  const Mark* Find(const Object* o) const {
    uint32_t slot = o->slot();
    return slot < marks_.size() && marks_[slot].stamp == stamp_ ? &marks_[slot] : nullptr;
  }
  static thread_local std::vector<Mark> marks_;
  static thread_local uint32_t stamp_;
};
thread_local std::vector<SiblingPlaces::Mark> SiblingPlaces::marks_;
thread_local uint32_t SiblingPlaces::stamp_ = 0;

}  // namespace

void Scene::SortInSceneOrder(std::vector<Component*>& list, bool unique) const {
  if (list.size() < 2) return;
  // Each component's key is its path from the roots: the object's place among its siblings at each
  // level (counted from 1), then 0 and the component's place on its object, so that an object's own
  // components come before its children's.
  SiblingPlaces places;
  // The keys lie end to end in one buffer; each entry names its stretch of it.
  struct Keyed {
    uint32_t begin, end;
    Component* c;
  };
  std::vector<uint32_t> keys;
  std::vector<Keyed> keyed;
  keyed.reserve(list.size());
  for (Component* c : list) {
    auto begin = static_cast<uint32_t>(keys.size());
    for (const Object* o = c->object_; o; o = o->parent_)
      keys.push_back(places.Of(o, o->parent_ ? o->parent_->children_ : roots_) + 1);
    std::reverse(keys.begin() + begin, keys.end());
    const auto& own = c->object_->components_;
    auto at = std::find_if(own.begin(), own.end(), [c](auto& p) { return p.get() == c; });
    keys.push_back(0);
    keys.push_back(static_cast<uint32_t>(at - own.begin()));
    keyed.push_back({begin, static_cast<uint32_t>(keys.size()), c});
  }
  std::sort(keyed.begin(), keyed.end(), [&keys](const Keyed& a, const Keyed& b) {
    return std::lexicographical_compare(keys.begin() + a.begin, keys.begin() + a.end, keys.begin() + b.begin,
                                        keys.begin() + b.end);
  });
  size_t n = 0;
  for (const Keyed& k : keyed)
    if (!unique || n == 0 || list[n - 1] != k.c) list[n++] = k.c;
  list.resize(n);
}

Object* Scene::Find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& r : roots_) {
    if (r->name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (Object* o = r->Find(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

Object* Scene::FindWithTag(std::string_view tag) const {
  Object* found = nullptr;
  for (auto& r : roots_) {
    r->ForEachInTree([&](Object& o) {
      if (!found && o.active_in_hierarchy() && o.tag() == tag) found = &o;
    });
    if (found) break;
  }
  return found;
}

// ---- phases ----

uint8_t Scene::IdleBit(int phase) {
  constexpr uint8_t bits[] = {Component::kIdleFixedUpdate, Component::kIdleUpdate, Component::kIdleLateUpdate};
  return bits[phase];
}

void Scene::AddLive(Component& c) {
  c.live_epoch_ = live_epoch_;
  if (!MayRunHook(c)) return;  // most blocks' parts
  for (int p = 0; p < kPhases; ++p)
    if (!(c.idle_hooks_ & IdleBit(p))) live_[p].push_back(&c);
}

bool Scene::MayRunHook(const Component& c) {
  constexpr uint8_t kIdleAll = Component::kIdleUpdate | Component::kIdleFixedUpdate | Component::kIdleLateUpdate;
  return (c.idle_hooks_ & kIdleAll) != kIdleAll;
}

bool Scene::NeedsListing(const Component& c) {
  const Scene* s = c.scene();
  return s && c.live_epoch_ != s->live_epoch_ && MayRunHook(c);
}

void Scene::NoteTreeMoving(Object& tree) {
  if (order_dirty_ || live_unsorted_) return;
  tree.ForEachInTree([this](Object& o) { NoteObjectMoving(o); });
}

void Scene::NoteObjectMoving(const Object& o) {
  if (order_dirty_ || live_unsorted_) return;
  for (auto& c : o.components_)
    if (c->live_epoch_ == live_epoch_ && MayRunHook(*c)) {
      live_unsorted_ = true;
      return;
    }
}

void Scene::DropDestroyedLive() {
  for (auto& list : live_)
    list.erase(std::remove_if(list.begin(), list.end(), [](Component* c) { return c->destroy_pending_; }), list.end());
  live_dead_ = false;
}

void Scene::CollectLive(Object& o) {
  if (!o.active_in_hierarchy_) return;
  for (auto& c : o.components_)
    if (c->enabled_) AddLive(*c);
  for (auto& ch : o.children_) CollectLive(*ch);
}

void Scene::SortLive() {
  for (auto& list : live_) SortInSceneOrder(list, true);
  live_unsorted_ = false;
}

void Scene::RefreshLive() {
  if (!order_dirty_) {
    if (live_unsorted_) SortLive();
    return;
  }
  live_unsorted_ = false;
  for (auto& list : live_) list.clear();
  live_epoch_ = NextLiveEpoch();
  live_dead_ = false;
  for (auto& r : roots_) CollectLive(*r);
  for (bool& idle : live_idle_) idle = false;
  order_dirty_ = false;
}

void Scene::RunStarts() {
  // Start may make new components; they start in the same pass.
  for (size_t i = 0; i < pending_start_.size(); ++i) {
    Component* c = pending_start_[i].Get();
    if (!c || c->started_ || c->destroy_pending_ || !c->IsActiveAndEnabled()) continue;
    c->started_ = true;
    c->Start();
  }
  pending_start_.erase(std::remove_if(pending_start_.begin(), pending_start_.end(),
                                      [](const Handle<Component>& h) {
                                        Component* c = h.Get();
                                        return !c || c->started_;
                                      }),
                       pending_start_.end());
}

void Scene::RunPhase(Phase phase, float dt) {
  RunStarts();
  RefreshLive();
  std::vector<Component*>& list = live_[phase];
  const uint8_t idle = IdleBit(phase);
  if (live_idle_[phase]) {
    list.erase(std::remove_if(list.begin(), list.end(), [idle](Component* c) { return c->idle_hooks_ & idle; }),
               list.end());
    live_idle_[phase] = false;
  }
  // By index, up to the count at the start: components added during the phase join the list at its
  // end (and run from the next phase on), which may move its storage.
  const size_t count = list.size();
  ++phase_depth_;
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (c->destroy_pending_ || !c->live_enabled_ || !c->started_) continue;
    switch (phase) {
      case kFixedPhase: c->FixedUpdate(dt); break;
      case kUpdatePhase: c->Update(dt); break;
      default: c->LateUpdate(dt); break;
    }
    if (c->idle_hooks_ & idle) live_idle_[phase] = true;
  }
  --phase_depth_;
}

void Scene::RunFixedUpdate(float dt) { RunPhase(kFixedPhase, dt); }
void Scene::RunUpdate(float dt) { RunPhase(kUpdatePhase, dt); }
void Scene::RunLateUpdate(float dt) { RunPhase(kLatePhase, dt); }

void Scene::MoveSurvivorsTo(Scene& next) {
  for (size_t i = 0; i < roots_.size();) {
    if (!roots_[i]->dont_destroy_on_load()) {
      ++i;
      continue;
    }
    std::unique_ptr<Object> o = std::move(roots_[i]);
    roots_.erase(roots_.begin() + static_cast<long>(i));
    UnindexTree(*o);
    o->ForEachInTree([&](Object& x) { x.scene_ = &next; });
    next.IndexTree(*o);
    next.roots_.push_back(std::move(o));
    next.MarkOrderDirty();
  }
  MarkOrderDirty();
}

}  // namespace bm
