#pragma once
// What the acting blocks share: the body a block pushes (the nearest rigid body among its ancestors,
// which after assembly is the body of its group), lookups of components by their registered name (so
// a block finds a partner from a higher layer without naming its type), and the assembly step that
// hands every component of one kind under a creation to a callback.

#include <functional>
#include <string>
#include <string_view>

#include "model/creation.h"
#include "platform/scene/object.h"
#include "runtime/assembly_steps.h"

namespace bm {

class RigidBody;
class Component;
class Scene;

/// The nearest rigid body at or above `o`, or nullptr.
RigidBody* BodyAbove(const Object& o);
/// The first component of `o` whose registered type is `type`, or nullptr.
Component* ComponentOfType(const Object& o, std::string_view type);
/// The first component at or below `o` (depth-first) whose registered type is `type`, or nullptr.
Component* ComponentBelow(const Object& o, std::string_view type);
/// The first component in the scene (active or not) whose registered type is `type`, or nullptr.
Component* FindComponentOfType(const Scene& s, std::string_view type);
/// The first component of `o`, other than `except`, with a bool field `field`; nullptr if none.
Component* ComponentWithBoolField(const Object& o, std::string_view field, const Component* except);
/// Reads a bool field by name; false when the component has none.
bool ReadBoolField(const Component& c, std::string_view field);

/// Registers an assembly step that runs `fn` on every active `T` below the creation, depth-first.
template <class T>
void RegisterBlockStep(int order, std::string name, std::function<void(T&, creation&)> fn) {
  RegisterAssemblyStep(order, std::move(name), {&IsA<T>}, [fn](creation& c, const std::vector<Component*>& found) {
    for (Component* x : found)
      if (T* t = ComponentCast<T>(x); t && t->IsActiveAndEnabled()) fn(*t, c);
  });
}

}  // namespace bm
