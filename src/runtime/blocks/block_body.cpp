/*
 * Finds what acting blocks need from the object tree: the rigid body above a block, and components
 * known only by registered type name or by a bool field. The name lookups build on one another,
 * from one object to its subtree to the roots of a scene. A lookup with no match gives nullptr.
 */
#include "runtime/blocks/block_body.h"

#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

RigidBody* BodyAbove(const Object& o) { return o.GetComponentInParent<RigidBody>(); }

Component* ComponentOfType(const Object& o, std::string_view type) {
  for (const auto& c : o.components())
    if (c && c->type() && c->type()->name == type) return c.get();
  return nullptr;
}

Component* ComponentBelow(const Object& o, std::string_view type) {
  if (Component* c = ComponentOfType(o, type)) return c;
  for (size_t i = 0; i < o.child_count(); ++i)
    if (Component* c = ComponentBelow(*o.child(i), type)) return c;
  return nullptr;
}

namespace {

const FieldInfo* BoolField(const Component& c, std::string_view field) {
  const TypeInfo* t = c.type();
  const FieldInfo* f = t ? t->FindField(field) : nullptr;
  // Comparing the codec's address proves that the field is a bool, which the cast in ReadBoolField
  // relies on; `self` must exist because it supplies the pointer that `access` takes.
  return f && f->codec == &codec::Bool() && t->self ? f : nullptr;
}
}  // namespace

Component* FindComponentOfType(const Scene& s, std::string_view type) {
  for (const auto& r : s.roots())
    if (Component* c = ComponentBelow(*r, type)) return c;
  return nullptr;
}

Component* ComponentWithBoolField(const Object& o, std::string_view field, const Component* except) {
  for (const auto& c : o.components())
    if (c && c.get() != except && BoolField(*c, field)) return c.get();
  return nullptr;
}

bool ReadBoolField(const Component& c, std::string_view field) {
  const FieldInfo* f = BoolField(c, field);
  if (!f) return false;
  auto& self = const_cast<Component&>(c);
  return *static_cast<bool*>(f->access(c.type()->self(&self)));
}

}  // namespace bm
