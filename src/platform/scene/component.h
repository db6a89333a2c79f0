#pragma once
// Base class of every component. A component belongs to one object and receives the frame's hooks in
// scene order while it is enabled and its object is active in the hierarchy.

#include <cstdint>
#include <vector>

#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class Object;
class Scene;
class TypeInfo;
class Component;
namespace scene_internal {
template <class T>
T* CastWith(Component* c, std::vector<int32_t>& cache);
}
class Collider;   // platform/physics
class RigidBody;  // platform/physics

struct ContactPoint {
  Vec3 point;
  Vec3 normal;
  Collider* this_collider = nullptr;
  Collider* other_collider = nullptr;
};

/// What a collision-enter callback receives: seen from the receiving body.
struct Collision {
  Vec3 relative_velocity;
  std::vector<ContactPoint> contacts;
  Collider* collider = nullptr;    // the other collider
  RigidBody* rigidbody = nullptr;  // the other body, if any
  Object* object = nullptr;        // the other collider's object
};

class Component : public Tracked {
 public:
  ~Component() override = default;

  Object* object() const { return object_; }
  Scene* scene() const;
  const TypeInfo* type() const { return type_; }
  /// A dense number of the component's concrete type (0 until it is attached to an object): equal
  /// numbers mean equal types, so a lookup keyed by it can stand in for casts.
  uint32_t kind() const { return kind_; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  /// Enabled and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;
  /// Destroy() was called on it (or on its object); it goes at the end of the frame.
  bool marked_for_destroy() const;

  template <class T>
  T* GetComponent() const;

  // Hooks. Awake runs once when the component comes alive in a scene; Start once before its first
  // update; OnDestroy once at the end of the frame it was destroyed in.
  virtual void Awake() {}
  virtual void Start() {}
  // A component that does not override a per-frame hook is called once and then skipped by that phase
  // (the base hook marks it), so thousands of blocks without an Update cost nothing per frame.
  virtual void Update(float /*dt*/) { idle_hooks_ |= kIdleUpdate; }
  virtual void FixedUpdate(float /*dt*/) { idle_hooks_ |= kIdleFixedUpdate; }
  virtual void LateUpdate(float /*dt*/) { idle_hooks_ |= kIdleLateUpdate; }
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}

 protected:
  Component() = default;

 private:
  friend class Object;
  friend class Scene;
  template <class T>
  friend T* scene_internal::CastWith(Component* c, std::vector<int32_t>& cache);
  Object* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  uint32_t kind_ = 0;                // dense number of the concrete type, 0 until attached (ComponentCast)
  uint32_t type_slot_ = UINT32_MAX;  // place in its scene's list of its concrete type (Scene::by_kind_)
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_enabled_ = false;  // OnEnable delivered and OnDisable not yet
  enum : uint8_t { kIdleUpdate = 1, kIdleFixedUpdate = 2, kIdleLateUpdate = 4 };
  uint8_t idle_hooks_ = 0;  // per-frame hooks this component's type does not override
  bool destroy_pending_ = false;
  bool marked_ = false;
  /// Its scene's Scene::live_epoch_ when it went into the phase lists whose hook it may have
  /// (Scene::AddLive); a rebuild of the lists moves the scene's number on, unlisting all at once.
  uint32_t live_epoch_ = 0;
};

}  // namespace bm
